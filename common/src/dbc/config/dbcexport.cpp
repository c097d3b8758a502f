#include "dbcexport.h"

#include "channelmanager.h"
#include "dbccodec.h"
#include "dbcimport.h"
#include "dbcwriter.h"
#include "messages.pb.h"
#include "savefilecommit.h"

#include <QByteArray>
#include <QDebug>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#undef signals // DbcMessage::signals; nothing here declares Qt signals

namespace {

const QString placeholderNode = QStringLiteral("Vector__XXX");

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

template<typename Config>
DbcMessage messageHead(const Config &config)
{
    DbcMessage message;
    message.id = std::uint32_t(config.canid());
    message.name = config.name();
    message.transmitter = config.name().empty() ? utf8(placeholderNode) : config.name();
    return message;
}

void appendSignals(DbcMessage &message, const google::protobuf::RepeatedPtrField<api::SignalConfig> &configs,
                   ChannelManagerCommon *channelManager)
{
    message.signals.reserve(std::size_t(configs.size()));
    for (const api::SignalConfig &config : configs)
        message.signals.push_back(toDbcSignal(config, message.id, channelManager));
}

// Inside DBC quotes a quote ends the text and a line break ends the line, taking the lines after
// it along: a comment would swallow the tags and value types that follow.
std::string quotedTextSafe(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            out.push_back('\'');
        } else if (c == '\r' || c == '\n') {
            out.push_back(' ');
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isIdentifierCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// A DBC name is one word of [A-Za-z0-9_] that does not begin with a digit. A blank would split it
// and a word after a blank may read as a multiplexer mark ("Oil mix" as switch value "ix").
std::string identifier(const std::string &text)
{
    const QString trimmed = QString::fromStdString(text).trimmed();
    QString out;
    out.reserve(trimmed.size() + 1);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        out.append(isIdentifierCharacter(c) ? c : QChar(u'_'));
        if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate())
            ++i;
    }
    if (!out.isEmpty() && out.front().isDigit())
        out.prepend(u'_');
    return utf8(out);
}

// Comments and value types attach to the first signal of a name in a message, so a repeated name
// gets the first free "_2", "_3"…; names taken by later signals count as taken.
void makeSignalNamesUnique(DbcMessage &message)
{
    std::set<std::string> taken;
    for (const DbcSignal &signal : message.signals)
        taken.insert(signal.name);
    std::set<std::string> seen;
    for (DbcSignal &signal : message.signals) {
        if (seen.insert(signal.name).second)
            continue;
        for (int n = 2;; ++n) {
            std::string candidate = signal.name + '_' + std::to_string(n);
            if (taken.insert(candidate).second) {
                signal.name = std::move(candidate);
                break;
            }
        }
        seen.insert(signal.name);
    }
}

template<typename Group>
DbcDatabase databaseFromGroup(const Group &group, ChannelManagerCommon *channelManager)
{
    QSet<QString> nodeNames;
    std::vector<DbcMessage> messages;
    for (const auto &config : group.configs()) {
        DbcMessage message = toDbcMessage(config, channelManager);
        QString node = QString::fromStdString(config.name()).trimmed();
        // Readers skip the pseudo-message of the independent signals: a message that would read as
        // it goes out, and is sent, under its id.
        DbcMessage asRead = message;
        asRead.name = identifier(message.name);
        if (isIndependentSignalsMessage(asRead)) {
            message.name = message.transmitter = "MSG_" + std::to_string(message.id);
            node = QString::fromStdString(message.name);
        }
        if (!node.isEmpty())
            nodeNames.insert(node);
        messages.push_back(std::move(message));
    }
    DbcDatabase database = makeDbcDatabase(nodeNames);
    database.comment = group.note();
    database.messages = std::move(messages);
    return database;
}

template<typename Group>
bool exportGroup(const Group &group, const QString &url, ChannelManagerCommon *channelManager)
{
    DbcDatabase database = databaseFromGroup(group, channelManager);
    sanitiseDbcDatabase(database);
    return saveDbcFile(database, url);
}

} // namespace

bool exportToDbc(const api::CanRxMessageGroup &group, const QString &url, ChannelManagerCommon *channelManager)
{
    return exportGroup(group, url, channelManager);
}

bool exportToDbc(const api::CanTxMessageGroup &group, const QString &url, ChannelManagerCommon *channelManager)
{
    return exportGroup(group, url, channelManager);
}

DbcDatabase dbcDatabaseFromGroup(const api::CanRxMessageGroup &group, ChannelManagerCommon *channelManager)
{
    return databaseFromGroup(group, channelManager);
}

DbcDatabase dbcDatabaseFromGroup(const api::CanTxMessageGroup &group, ChannelManagerCommon *channelManager)
{
    return databaseFromGroup(group, channelManager);
}

DbcDatabase makeDbcDatabase(const QSet<QString> &nodeNames)
{
    QStringList names(nodeNames.cbegin(), nodeNames.cend());
    std::sort(names.begin(), names.end());
    if (!names.contains(placeholderNode))
        names.append(placeholderNode);
    DbcDatabase database;
    for (const QString &name : std::as_const(names))
        database.nodes.push_back(utf8(name));
    return database;
}

DbcMessage toDbcMessage(const api::CanRxConfig &config, ChannelManagerCommon *channelManager)
{
    DbcMessage message = messageHead(config);
    message.size = 8;
    appendSignals(message, config.signalconfigs(), channelManager);
    return message;
}

DbcMessage toDbcMessage(const api::CanTxConfig &config, ChannelManagerCommon *channelManager)
{
    DbcMessage message = messageHead(config);
    message.isExtended = config.extendedid();
    message.size = std::uint8_t(config.length() & 0xFF);
    appendSignals(message, config.signalconfigs(), channelManager);
    return message;
}

DbcSignal toDbcSignal(const api::SignalConfig &config, std::uint32_t messageId, ChannelManagerCommon *channelManager)
{
    // Channel 0 is no channel, though a catalogue may hold a row under it: asked for its names,
    // an unbound signal would lose its own DBC name and unit.
    ChannelManagerCommon *const manager = config.channelid() != 0 ? channelManager : nullptr;
    DbcSignal signal;

    QString name = manager ? manager->variableName(config.channelid()) : QString();
    if (name.isEmpty())
        name = QString::fromStdString(config.dbcsignalname());
    if (name.isEmpty())
        name = QStringLiteral("SIG_%1_%2").arg(messageId).arg(config.bitstart());
    signal.name = utf8(name);

    const QString units = manager ? manager->units(config.channelid()) : QString();
    signal.unit = units.isEmpty() ? config.dbcunits() : utf8(units);

    if (config.multiplexor()) {
        signal.multiplexKind = DbcMultiplexKind::Multiplexor;
    } else if (config.multiplexed()) {
        signal.multiplexKind = DbcMultiplexKind::Multiplexed;
        signal.multiplexValue = std::uint32_t(config.multiplexing());
    }
    signal.startBit = dbcStartBit(config);
    signal.length = std::uint32_t(config.length());
    signal.byteOrder = config.endianness() == api::BigEndian ? DbcByteOrder::Motorola : DbcByteOrder::Intel;
    signal.isSigned = config.issigned();
    signal.factor = config.factor();
    signal.offset = config.offset();
    signal.receivers = {utf8(placeholderNode)};
    if (auto *channels = qobject_cast<ChannelManager *>(manager))
        signal.comment = "kavori_id=" + std::to_string(channels->dbcKavoriIdForChannel(config.channelid()));
    signal.isFloat = config.datatype() == api::Float32Data || config.datatype() == api::Float64Data;
    return signal;
}

std::uint32_t dbcStartBit(const api::SignalConfig &config)
{
    const auto bitStart = std::uint32_t(config.bitstart());
    if (config.endianness() != api::BigEndian)
        return bitStart;
    return std::uint32_t(motorolaStartBitFromLsb(bitStart, std::uint32_t(config.length())));
}

void sanitiseDbcDatabase(DbcDatabase &database)
{
    database.comment = quotedTextSafe(database.comment);
    // Names that became one are listed once.
    std::vector<std::string> nodes;
    for (const std::string &node : database.nodes) {
        std::string name = identifier(node);
        if (!name.empty() && std::find(nodes.begin(), nodes.end(), name) == nodes.end())
            nodes.push_back(std::move(name));
    }
    // Names made identifiers may sort otherwise ("Oil mix" before "OilZ", "Oil_mix" after it): the
    // list is ascending again, so that the file of an imported export is the file it came from.
    const bool placeholderLast = !nodes.empty() && nodes.back() == utf8(placeholderNode);
    std::sort(nodes.begin(), placeholderLast ? std::prev(nodes.end()) : nodes.end());
    database.nodes = std::move(nodes);

    for (DbcMessage &message : database.messages) {
        message.name = identifier(message.name);
        // A nameless BO_ line does not parse; the transmitter stays the placeholder it was given.
        if (message.name.empty())
            message.name = "MSG_" + std::to_string(message.id);
        message.transmitter = identifier(message.transmitter);
        if (message.transmitter.empty())
            message.transmitter = utf8(placeholderNode);
        message.comment = quotedTextSafe(message.comment);
        for (DbcSignal &signal : message.signals) {
            signal.name = identifier(signal.name);
            if (signal.name.empty())
                signal.name = "SIG_" + std::to_string(message.id) + '_' + std::to_string(signal.startBit);
            signal.unit = quotedTextSafe(signal.unit);
            signal.comment = quotedTextSafe(signal.comment);
        }
        makeSignalNamesUnique(message);
    }
}

bool saveDbcFile(const DbcDatabase &database, const QString &url)
{
    const QUrl target(url, QUrl::TolerantMode);
    const QString path = target.isLocalFile() ? target.toLocalFile() : QString();
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "Failed to open file for writing:" << url;
        return false;
    }
    const QByteArray text = QByteArray::fromStdString(writeDbcText(database));
    if (file.write(text) != text.size() || !commitSaveFile(file)) {
        file.cancelWriting();
        qWarning() << "Failed to write DBC file:" << url;
        return false;
    }
    return true;
}
