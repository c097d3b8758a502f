#pragma once

// A DBC file read into new pieces of the configuration: user enumerations from its value
// descriptions, or one receive or transmit group from its messages. Signals are bound to channels
// by the "kavori_id=N" tag the export writes into their comments, else by their name taken as a
// channel variable name; an unbound signal keeps its DBC name and unit. Texts that are not UTF-8
// are read as Windows-1252. Nothing of a failed import escapes: a null group or empty list.

#include "dbcdatabase.h"
#include "kavoriid.h"
#include "messages.pb.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ChannelManagerCommon;

// Ids rise from firstId in the order the enumerations first appear in the file; a later signal of
// the same name replaces the values in place.
api::UserEnums userEnumsFromDbc(const QString &path, std::uint32_t firstId);
// groupName empty: the file's name up to its first ".".
std::shared_ptr<api::CanRxMessageGroup> rxMessageGroupFromDbc(const QString &path, ChannelManagerCommon *channelManager,
                                                              const QString &groupName);
std::shared_ptr<api::CanTxMessageGroup> txMessageGroupFromDbc(const QString &path, ChannelManagerCommon *channelManager,
                                                              const QString &groupName);

std::vector<api::CanTxConfig> txConfigsFromDbc(const QString &path, ChannelManagerCommon *channelManager);
api::CanTxConfig txConfigFromDbcMessage(const DbcMessage &message, ChannelManagerCommon *channelManager);
void signalConfigFromDbcSignal(api::SignalConfig &config, const DbcSignal &signal,
                               ChannelManagerCommon *channelManager);
// The least significant bit in DBC bit numbering, as the configuration keeps every signal.
std::int32_t configBitStart(const DbcSignal &signal);
KavoriId::Raw resolveSignalChannel(const DbcSignal &signal, ChannelManagerCommon *channelManager);
// 0 when the comment holds no tag, or one too long for 32 bits.
std::uint32_t parseChannelTag(const DbcSignal &signal);
// Tools put signals that belong to no message under the pseudo-message
// "VECTOR__INDEPENDENT_SIG_MSG", id 0xC0000000 (read as extended id 0) and no payload; its value
// descriptions are real, its "message" is not.
bool isIndependentSignalsMessage(const DbcMessage &message);
// path: a local path or a file URL.
std::optional<DbcDatabase> loadDbcForImport(const QString &path, DbcParseError &error);
QString groupNameFromPath(const QString &path);
