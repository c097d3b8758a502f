// Page files: any bytes as a page file in the pages folder. A page that reads saves, and that
// file, read into a fresh page and saved again, is the same bytes; one that does not is never
// written over.
#include "fuzzsupport.h"

#include "pagepresenter.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const QString path = FuzzSupport::freshFolder(QStringLiteral("pages")) + QStringLiteral("/Input.klp");
    FuzzSupport::writeFile(path, bytes);
    QByteArray first;
    {
        PagePresenter page(nullptr, path);
        if (!page.saveToDisk()) {
            FuzzSupport::require(FuzzSupport::readFile(path) == bytes, "a page that does not read is left as it was");
            return 0;
        }
        first = FuzzSupport::readFile(path);
    }
    PagePresenter again(nullptr, path);
    FuzzSupport::require(again.rootPlot() != nullptr, "a saved page reads");
    FuzzSupport::require(again.saveToDisk(), "a read page saves");
    FuzzSupport::require(FuzzSupport::readFile(path) == first, "a saved page reads and saves as the same bytes");
    return 0;
}
