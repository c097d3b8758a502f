#pragma once

// A CAN message group of the configuration written as a DBC file. Signals that drive a channel go
// out under the channel's variable name and units, tagged "kavori_id=N" in their comment so that
// the import binds them to the same channel again.

#include "dbcdatabase.h"

#include <QSet>
#include <QString>

#include <cstdint>

class ChannelManagerCommon;

namespace api {
class CanRxConfig;
class CanRxMessageGroup;
class CanTxConfig;
class CanTxMessageGroup;
class SignalConfig;
} // namespace api

// True when the whole file was written. url must be a file URL; the file is replaced whole, so a
// failed export leaves an earlier file as it was.
bool exportToDbc(const api::CanRxMessageGroup &group, const QString &url, ChannelManagerCommon *channelManager);
bool exportToDbc(const api::CanTxMessageGroup &group, const QString &url, ChannelManagerCommon *channelManager);

// Steps before the file: the database as the group gives it, before sanitiseDbcDatabase.
DbcDatabase dbcDatabaseFromGroup(const api::CanRxMessageGroup &group, ChannelManagerCommon *channelManager);
DbcDatabase dbcDatabaseFromGroup(const api::CanTxMessageGroup &group, ChannelManagerCommon *channelManager);

// The node list in ascending order, ending with "Vector__XXX" unless a name is that already.
DbcDatabase makeDbcDatabase(const QSet<QString> &nodeNames);
DbcMessage toDbcMessage(const api::CanRxConfig &config, ChannelManagerCommon *channelManager);
DbcMessage toDbcMessage(const api::CanTxConfig &config, ChannelManagerCommon *channelManager);
DbcSignal toDbcSignal(const api::SignalConfig &config, std::uint32_t messageId, ChannelManagerCommon *channelManager);
// The configuration keeps a signal by its least significant bit; DBC places Motorola by its most.
std::uint32_t dbcStartBit(const api::SignalConfig &config);

// Makes the database one that DBC readers, ours among them, read back as it stands: quotes and
// line breaks out of quoted texts, names made identifiers, unique within their message.
void sanitiseDbcDatabase(DbcDatabase &database);
bool saveDbcFile(const DbcDatabase &database, const QString &url);
