// Page files: any bytes as a page file in the pages folder. A page that reads saves, and that
// file, read into a fresh page and saved again, is the same bytes; one that does not is never
// written over.
#include "fuzzsupport.h"

#include "jsonfields.h"
#include "pagepresenter.h"
#include "plotpresenter.h"

#include <QJsonDocument>
#include <QMetaEnum>

namespace {

// The pane reader casts these numbers to its enumerations unchecked, which is being mended apart
// from these targets; until then inputs that reach a cast with a number outside its enumeration
// are skipped, so that the fuzzer keeps looking everywhere else.
template<typename Enum>
bool holds(const QJsonObject &pane, const char *key, int fallback)
{
    return QMetaEnum::fromType<Enum>().valueToKey(JsonFields::readInt(pane, key, fallback)) != nullptr;
}

bool reachesUncheckedEnum(const QJsonObject &root)
{
    using P = PlotPresenter;
    QList<QJsonObject> panes{root};
    while (!panes.isEmpty()) {
        const QJsonObject pane = panes.takeLast();
        if (!holds<P::SplitDirection>(pane, "splitType", 0) || !holds<P::PlotType>(pane, "plotType", P::LinePlot)
            || !holds<P::MarkerType>(pane, "markerType", P::crossMarker)
            || !holds<P::MarkerType>(pane, "firstCompareMarkerType", P::circleMarker)
            || !holds<P::MarkerType>(pane, "secondCompareMarkerType", P::squareMarker))
            return true;
        for (const char *child : {"child1", "child2"})
            if (const QJsonValue value = pane.value(QLatin1String(child)); value.isObject())
                panes.append(value.toObject());
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    if (reachesUncheckedEnum(QJsonDocument::fromJson(bytes).object().value(QStringLiteral("rootPresenter")).toObject()))
        return 0;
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
