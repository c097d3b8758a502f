// Unit preference files ("*.kpref"): any bytes loaded as the preferences of a channel manager over
// a small catalogue in a data folder of the process's own, since loading one replaces
// "channels-prefs.db". A refused file leaves the preferences as they were and the manager ready;
// one that loads saves, and that file loads and saves again as the same bytes.
#include "fuzzsupport.h"

#include "channelmanager.h"
#include "src/service/support/channelsfixture.h"

#include <QUrl>

#include <memory>

namespace {

std::unique_ptr<ChannelManager> manager;

QUrl scratch(const char *name)
{
    return QUrl::fromLocalFile(FuzzSupport::scratchRoot() + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    const QString folder = FuzzSupport::freshFolder(QStringLiteral("channels"));
    const QString channels = folder + QStringLiteral("/channels.db");
    if (!ChannelsFixture::write(channels))
        std::abort();
    manager = std::make_unique<ChannelManager>(QStringLiteral("display_"), QStringLiteral("en"));
    manager->setChannelsDatabaseFilePath(channels);
    manager->setPreferencesDatabaseFilePath(folder + QStringLiteral("/channels-prefs.db"));
    manager->loadFixedChannelsFromDatabaseFile();
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    std::atexit([] { manager.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::writeScratch(data, size, ".kpref");
    const QByteArray before = manager->getPreferencesDatabaseAsBytes();
    if (!manager->readPreferencesFromFile(scratch("input.kpref"))) {
        FuzzSupport::require(manager->getPreferencesDatabaseAsBytes() == before, "a refused file changes nothing");
        FuzzSupport::require(manager->ready(), "the channels stay loaded");
        return 0;
    }
    FuzzSupport::require(manager->ready(), "loaded preferences leave the channels loaded");
    FuzzSupport::require(manager->writePreferencesToFile(scratch("first.kpref")), "loaded preferences save");
    const QByteArray first = FuzzSupport::readFile(scratch("first.kpref").toLocalFile());
    FuzzSupport::require(manager->readPreferencesFromFile(scratch("first.kpref")), "saved preferences load");
    FuzzSupport::require(manager->writePreferencesToFile(scratch("second.kpref")), "reloaded preferences save");
    FuzzSupport::require(FuzzSupport::readFile(scratch("second.kpref").toLocalFile()) == first,
                         "saved preferences load and save as the same bytes");
    return 0;
}
