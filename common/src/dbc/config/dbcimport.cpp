#include "dbcimport.h"

#include "channelmanager.h"
#include "dbccodec.h"
#include "dbcparser.h"
#include "outsidetext.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#undef signals // DbcMessage::signals; nothing here declares Qt signals

namespace {

QString text(const std::string &fileText)
{
    return QString::fromStdString(utf8FromOutsideText(fileText));
}

std::optional<DbcDatabase> loadLogged(const QString &path)
{
    DbcParseError error;
    std::optional<DbcDatabase> database = loadDbcForImport(path, error);
    if (!database) {
        qWarning() << "Cannot parse DBC file:" << path << "line:" << error.line
                   << "error:" << QString::fromStdString(utf8FromOutsideText(error.message));
    }
    return database;
}

api::UserEnum userEnumFromSignal(const DbcSignal &signal)
{
    api::UserEnum userEnum;
    userEnum.set_name(utf8FromOutsideText(signal.name));
    for (const DbcValueDescription &description : signal.valueDescriptions) {
        api::EnumValue *value = userEnum.add_values();
        value->set_value(std::int32_t(std::uint32_t(description.value)));
        value->set_name(utf8FromOutsideText(description.description));
    }
    return userEnum;
}

const QRegularExpression &channelTagPattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(QStringLiteral("kavori_id\\s*=\\s*(\\d+)"),
                                      QRegularExpression::CaseInsensitiveOption);
        expression.optimize();
        return expression;
    }();
    return pattern;
}

api::CanRxConfig rxConfigFromTxConfig(const api::CanTxConfig &tx)
{
    api::CanRxConfig rx;
    rx.set_canid(tx.canid());
    rx.set_name(tx.name());
    rx.set_hasmultiplexor(tx.hasmultiplexor());
    *rx.mutable_signalconfigs() = tx.signalconfigs();
    rx.set_groupname_obsolete(tx.groupname_obsolete());
    return rx;
}

template<typename Group, typename AddConfig>
std::shared_ptr<Group> groupFromDbc(const QString &path, ChannelManagerCommon *channelManager, const QString &groupName,
                                    AddConfig addConfig)
{
    auto group = std::make_shared<Group>();
    group->set_name((groupName.isEmpty() ? groupNameFromPath(path) : groupName).toStdString());
    const std::vector<api::CanTxConfig> configs = txConfigsFromDbc(path, channelManager);
    if (configs.empty()) {
        qWarning() << "Failed to parse DBC file:" << path;
        return nullptr;
    }
    for (const api::CanTxConfig &config : configs)
        addConfig(*group, config);
    return group;
}

} // namespace

bool isIndependentSignalsMessage(const DbcMessage &message)
{
    return message.id == 0 && message.isExtended && message.size == 0 && message.name == "VECTOR__INDEPENDENT_SIG_MSG";
}

api::UserEnums userEnumsFromDbc(const QString &path, std::uint32_t firstId)
{
    api::UserEnums enums;
    const std::optional<DbcDatabase> database = loadLogged(path);
    if (!database)
        return enums;
    // By name to place: ids follow the file, never the order of a hash with a per-process seed.
    QHash<QString, int> placeOfName;
    for (const DbcMessage &message : database->messages) {
        for (const DbcSignal &signal : message.signals) {
            if (signal.valueDescriptions.empty())
                continue;
            const QString name = text(signal.name);
            const auto place = placeOfName.constFind(name);
            if (place != placeOfName.cend()) {
                *enums.mutable_enums(*place) = userEnumFromSignal(signal);
            } else {
                placeOfName.insert(name, enums.enums_size());
                *enums.add_enums() = userEnumFromSignal(signal);
            }
        }
    }
    std::uint32_t id = firstId;
    for (api::UserEnum &userEnum : *enums.mutable_enums()) {
        userEnum.set_id(id++);
        qInfo() << "Extracted enum:" << QString::fromStdString(userEnum.name()) << "with" << userEnum.values_size()
                << "values (ID:" << userEnum.id() << ")";
    }
    return enums;
}

std::shared_ptr<api::CanRxMessageGroup> rxMessageGroupFromDbc(const QString &path, ChannelManagerCommon *channelManager,
                                                              const QString &groupName)
{
    return groupFromDbc<api::CanRxMessageGroup>(path, channelManager, groupName,
                                                [](api::CanRxMessageGroup &group, const api::CanTxConfig &config) {
                                                    *group.add_configs() = rxConfigFromTxConfig(config);
                                                });
}

std::shared_ptr<api::CanTxMessageGroup> txMessageGroupFromDbc(const QString &path, ChannelManagerCommon *channelManager,
                                                              const QString &groupName)
{
    return groupFromDbc<api::CanTxMessageGroup>(
        path, channelManager, groupName, [](api::CanTxMessageGroup &group, const api::CanTxConfig &config) {
            *group.add_configs() = config;
            qInfo() << "Added TX config:" << QString::fromStdString(config.name()) << "Length:" << config.length();
        });
}

std::vector<api::CanTxConfig> txConfigsFromDbc(const QString &path, ChannelManagerCommon *channelManager)
{
    std::vector<api::CanTxConfig> configs;
    const std::optional<DbcDatabase> database = loadLogged(path);
    if (!database)
        return configs;
    configs.reserve(database->messages.size());
    for (const DbcMessage &message : database->messages) {
        if (isIndependentSignalsMessage(message)) {
            qInfo() << "Skipped the message of independent signals:" << text(message.name);
            continue;
        }
        configs.push_back(txConfigFromDbcMessage(message, channelManager));
    }
    return configs;
}

api::CanTxConfig txConfigFromDbcMessage(const DbcMessage &message, ChannelManagerCommon *channelManager)
{
    api::CanTxConfig config;
    config.set_canid(std::int32_t(message.id));
    config.set_name(utf8FromOutsideText(message.name));
    config.set_length(message.size);
    config.set_extendedid(message.isExtended);
    config.set_hasmultiplexor(hasMultiplexor(message));
    config.set_triggertype(api::Periodic50Hz);
    for (const DbcSignal &signal : message.signals)
        signalConfigFromDbcSignal(*config.add_signalconfigs(), signal, channelManager);
    return config;
}

void signalConfigFromDbcSignal(api::SignalConfig &config, const DbcSignal &signal, ChannelManagerCommon *channelManager)
{
    config.set_bitstart(configBitStart(signal));
    config.set_length(std::int32_t(signal.length));
    config.set_endianness(signal.byteOrder == DbcByteOrder::Motorola ? api::BigEndian : api::LittleEndian);
    config.set_issigned(signal.isSigned);
    config.set_factor(signal.factor);
    config.set_offset(signal.offset);
    config.set_multiplexor(signal.multiplexKind == DbcMultiplexKind::Multiplexor);
    if (signal.multiplexKind == DbcMultiplexKind::Multiplexed) {
        config.set_multiplexed(true);
        config.set_multiplexing(std::int32_t(signal.multiplexValue));
    }
    if (signal.isFloat) {
        // A 64-bit field holds a double: read as a single it gives wrong values.
        const bool isDouble = signal.length == 64;
        config.set_length(isDouble ? 64 : 32);
        config.set_issigned(false);
        config.set_datatype(isDouble ? api::Float64Data : api::Float32Data);
    } else {
        config.set_datatype(api::IntegerData);
    }
    if (const KavoriId::Raw id = resolveSignalChannel(signal, channelManager); id != 0) {
        config.set_channelid(id);
        config.clear_dbcsignalname();
    } else {
        config.set_dbcsignalname(utf8FromOutsideText(signal.name));
        config.set_dbcunits(utf8FromOutsideText(signal.unit));
    }
}

std::int32_t configBitStart(const DbcSignal &signal)
{
    if (signal.byteOrder != DbcByteOrder::Motorola)
        return std::int32_t(signal.startBit);
    return std::int32_t(motorolaLsbFromStartBit(signal.startBit, signal.length));
}

KavoriId::Raw resolveSignalChannel(const DbcSignal &signal, ChannelManagerCommon *channelManager)
{
    qInfo() << "Resolver";
    auto *channels = qobject_cast<ChannelManager *>(channelManager);
    if (!channels)
        return 0;
    const QString name = text(signal.name);
    if (const std::uint32_t tag = parseChannelTag(signal); tag != 0) {
        if (const KavoriId::Raw id = channels->resolveChannelIdFromDbcTag(tag); id != 0) {
            qInfo() << "Resolved channel ID for signal" << name << "from DBC tag" << tag << "to" << id;
            return id;
        }
        qInfo() << "Failed to resolve channel ID for signal" << name << "from DBC tag" << tag;
    } else {
        qInfo() << "No kavori_id tag found in comment for signal" << name;
    }
    return channels->findChannelIdByVariableName(name);
}

std::uint32_t parseChannelTag(const DbcSignal &signal)
{
    if (signal.comment.empty()) {
        qInfo() << "No comment found for signal, cannot parse kavori_id";
        return 0;
    }
    const QString comment = text(signal.comment);
    const QRegularExpressionMatch match = channelTagPattern().match(comment);
    if (!match.hasMatch()) {
        qInfo() << "No kavori_id tag found in comment via regex:" << comment;
        return 0;
    }
    bool ok = false;
    const uint tag = match.capturedView(1).toUInt(&ok);
    return ok ? tag : 0;
}

std::optional<DbcDatabase> loadDbcForImport(const QString &path, DbcParseError &error)
{
    const QUrl url(path, QUrl::TolerantMode);
    const QString localPath = url.isLocalFile() ? url.toLocalFile() : path;
    error = DbcParseError();
    return parseDbcFile(localPath.toUtf8().toStdString(), false, &error);
}

QString groupNameFromPath(const QString &path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}
