// DBC files into the configuration: any bytes as the file a tuner imports, as user enumerations
// and as a receive and a transmit group, by the import functions and by the configuration's own
// command. A group that imports exports, and that file, imported and exported again, is the same
// bytes.
#include "fuzzsupport.h"

#include "configurationcommand.h"
#include "configurationpresenter.h"
#include "dbcexport.h"
#include "dbcimport.h"
#include "stubchannelmanager.h"

#include "messages.pb.h"

#include <QUrl>

namespace {

using Cmd = ConfigurationCommand::Cmd;

QString scratch(const char *name)
{
    return FuzzSupport::scratchRoot() + QLatin1Char('/') + QLatin1String(name);
}

QString url(const char *name)
{
    return QUrl::fromLocalFile(scratch(name)).toString();
}

// Exported, imported and exported again: the second file is the first.
template<typename Group, typename Import>
void roundTrip(const Group &group, ChannelManagerCommon *channels, Import import)
{
    if (!exportToDbc(group, url("first.dbc"), channels))
        return;
    const std::shared_ptr<Group> again = import(scratch("first.dbc"), channels, QStringLiteral("fuzz"));
    FuzzSupport::require(again != nullptr, "an exported group imports");
    FuzzSupport::require(exportToDbc(*again, url("second.dbc"), channels), "a reimported group exports");
    FuzzSupport::require(FuzzSupport::readFile(scratch("first.dbc")) == FuzzSupport::readFile(scratch("second.dbc")),
                         "an exported group imports and exports as the same bytes");
}

void intoConfiguration(const QString &file)
{
    ConfigurationPresenter bus(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    auto config = std::make_shared<api::CanBus>();
    config->add_receivegroups()->set_name("engine");
    config->add_transmitgroups()->set_name("dash");
    bus.setBinaryConfiguration(config);
    bus.modify(Cmd::DBCImport, QStringLiteral("receiveGroups"), file);
    bus.modify(Cmd::DBCImport, QStringLiteral("transmitGroups"), file);
    const auto &mounted = dynamic_cast<const api::CanBus &>(*bus.configuration());
    FuzzSupport::require(mounted.receivegroups_size() <= 2 && mounted.transmitgroups_size() <= 2,
                         "an import adds one group at most");

    ConfigurationPresenter enums(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    auto existing = std::make_shared<api::UserEnums>();
    existing->add_enums()->set_id(7);
    enums.setBinaryConfiguration(existing);
    enums.modify(Cmd::DBCImport, QStringLiteral("enums"), file);
    const auto &imported = dynamic_cast<const api::UserEnums &>(*enums.configuration());
    for (int i = 1; i < imported.enums_size(); ++i)
        FuzzSupport::require(imported.enums(i).id() == std::uint32_t(7 + i),
                             "imported enumerations follow the last id");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = FuzzSupport::writeScratch(data, size, ".dbc");
    StubChannelManager channels;
    (void)userEnumsFromDbc(file, 1);
    if (const auto rx = rxMessageGroupFromDbc(file, &channels, QString()))
        roundTrip(*rx, &channels, rxMessageGroupFromDbc);
    if (const auto tx = txMessageGroupFromDbc(file, &channels, QString()))
        roundTrip(*tx, &channels, txMessageGroupFromDbc);
    intoConfiguration(file);
    return 0;
}
