// "client.bin" through its keeper: any bytes as the file at start-up. One that does not read is
// kept aside whole and the configuration starts empty; whatever is mounted saves, and that file,
// read by a fresh keeper and saved again, is the same bytes.
#include "fuzzsupport.h"

#include "clientconfigurationkeeper.h"
#include "configurationpresenter.h"

#include "messages_pellaris.pb.h"

#include <QFileInfo>

namespace {

// Starts a keeper on the file as the program does, then saves what it mounted.
QByteArray mountAndSave(const QString &path)
{
    ConfigurationPresenter presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    ClientConfigurationKeeper keeper(&presenter, path);
    keeper.loadAndMount();
    FuzzSupport::require(presenter.clientConfiguration() != nullptr, "a configuration is mounted");
    keeper.saveClientConfigAndSchedulePush(presenter.clientConfiguration());
    FuzzSupport::require(keeper.flush(), "the mounted configuration saves");
    return FuzzSupport::readFile(path);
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
    const QString folder = FuzzSupport::freshFolder(QStringLiteral("client"));
    const QString path = folder + QStringLiteral("/client.bin");
    FuzzSupport::writeFile(path, bytes);
    api::PellarisClientConfig parsed;
    const bool reads = parsed.ParseFromArray(bytes.constData(), int(bytes.size()));

    const QByteArray first = mountAndSave(path);
    const QString damaged = path + QStringLiteral(".damaged");
    FuzzSupport::require(QFileInfo::exists(damaged) != reads, "only a file that does not read is kept aside");
    if (!reads)
        FuzzSupport::require(FuzzSupport::readFile(damaged) == bytes, "the damaged file is kept whole");
    FuzzSupport::require(mountAndSave(path) == first, "a saved configuration reads and saves as the same bytes");
    return 0;
}
