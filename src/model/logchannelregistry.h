/*
 * Holds the channel tables that worker code reads: id lists grouped by where a channel comes from,
 * the properties behind the ids, and the unit conversions and enum texts that go with them.
 * Snapshots come in through the apply slots, log headers and logged ids come in under the log's
 * path, and user and maths channels come in as pairs of properties and id. Private helpers
 * recompute the derived lists, and a change signal per property carries the new value.
 * LogDataModel and its helpers then look up user channels, names and id upgrades here.
 */
#pragma once

#include "channelmanagercommon.h"
#include "channelproperties.h"
#include "channelunitconversion.h"
#include "kavoriid.h"
#include "logchanneldatabasesnapshot.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class LogFile;

namespace api {
// Not the same type as the unqualified ChannelProperties that the registry stores.
// channelPropertiesFromMessage turns this one into the stored one, so the api:: prefix matters in
// every signature that uses it.
class ChannelProperties;
class LogFileHeader;
} // namespace api

// Per open log, keyed by its full path and file name.
using FullPathAndFileNameToIdList = QMap<QString, QList<KavoriId>>;
using ChannelPropertiesAndId = std::pair<ChannelProperties, KavoriId>;

// The worker thread's authority on which channels exist and what they are. It merges the channel
// database snapshot, unit preferences, user channels, the headers of the open logs and the maths
// outputs, and answers the channel questions for worker code from that merge. Everything reaches
// it as values: the GUI thread invokes its apply slots by name, worker objects call it directly.
class LogChannelRegistry : public ChannelManagerCommon
{
    Q_OBJECT
    Q_PROPERTY(QList<KavoriId> allIds READ allIds NOTIFY allIdsChanged)
    Q_PROPERTY(QList<KavoriId> databaseIds READ databaseIds NOTIFY databaseIdsChanged)
    Q_PROPERTY(QList<KavoriId> selectedLogLoggedIds READ selectedLogLoggedIds NOTIFY selectedLogLoggedIdsChanged)
    Q_PROPERTY(FullPathAndFileNameToIdList allLogsLoggedlIds READ allLogsLoggedlIds NOTIFY allLogsLoggedlIdsChanged)
    Q_PROPERTY(QList<KavoriId> atLeastOneLogLoggedIds READ atLeastOneLogLoggedIds NOTIFY atLeastOneLogLoggedIdsChanged)
    Q_PROPERTY(
        QList<KavoriId> selectedLogSpecificlIds READ selectedLogSpecificlIds NOTIFY selectedLogSpecificlIdsChanged)
    Q_PROPERTY(
        FullPathAndFileNameToIdList allLogsSpecificlIds READ allLogsSpecificlIds NOTIFY allLogsSpecificlIdsChanged)
    Q_PROPERTY(QList<KavoriId> userIds READ userIds NOTIFY userIdsChanged)
    Q_PROPERTY(QList<KavoriId> mathOutputIds READ mathOutputIds NOTIFY mathOutputIdsChanged)
    Q_PROPERTY(QList<KavoriId> hardCodedIds READ hardCodedIds NOTIFY hardCodedIdsChanged)
    Q_PROPERTY(QList<KavoriId> channelsWithAvailableDataInSelectedLog READ channelsWithAvailableDataInSelectedLog NOTIFY
                   channelsWithAvailableDataInSelectedLogChanged)
    Q_PROPERTY(QList<KavoriId> channelsWithAvailableDataInAtLeastOneLog READ channelsWithAvailableDataInAtLeastOneLog
                   NOTIFY channelsWithAvailableDataInAtLeastOneLogChanged)
    Q_PROPERTY(ChannelIdToProperties channelProperties READ channelProperties NOTIFY channelPropertiesChanged)
    Q_PROPERTY(QStringList units READ units NOTIFY unitsChanged)
    Q_PROPERTY(QSet<KavoriId> enumChannels READ enumChannels NOTIFY enumChannelsChanged)
    Q_PROPERTY(EnumIntToText enumIntToText READ enumIntToText NOTIFY enumIntToTextChanged)

public:
    // The two constants differ only in bits 16 to 23, which are 0x01 here and 0x02 in the next
    // one; the low sixteen bits are 0x0A91 in both.
    static constexpr KavoriId::Raw firstHardCodedId = 0x01010A91;
    static constexpr KavoriId::Raw secondHardCodedId = 0x01020A91;

    explicit LogChannelRegistry(QObject *parent = nullptr);

    // True when "KAVORI_ONLY_FILE_CHANNELS" is set and not empty: start-up then hands the registry
    // no channel database, and every channel of a log is named from the log's header.
    static bool onlyFileChannels();

    // These getters return references to the live members. Code that loops over one while calling
    // something that changes the registry should take a copy first, which Qt's implicit sharing
    // makes cheap.
    const QList<KavoriId> &allIds() const { return m_allIds; }
    const QList<KavoriId> &databaseIds() const { return m_databaseIds; }
    const QList<KavoriId> &selectedLogLoggedIds() const { return m_selectedLogLoggedIds; }
    // The spelling with the extra "l" is shared by the property, its signal and the member.
    // Lookups of a property by name use that exact string, so a rename has to change all of them
    // together.
    const FullPathAndFileNameToIdList &allLogsLoggedlIds() const { return m_allLogsLoggedlIds; }
    const QList<KavoriId> &atLeastOneLogLoggedIds() const { return m_atLeastOneLogLoggedIds; }
    const QList<KavoriId> &selectedLogSpecificlIds() const { return m_selectedLogSpecificlIds; }
    const FullPathAndFileNameToIdList &allLogsSpecificlIds() const { return m_allLogsSpecificlIds; }
    // LogDataModel tests membership in this list to decide whether a speed or trigger channel is
    // loaded at full fidelity as a user channel or taken from the log.
    const QList<KavoriId> &userIds() const { return m_userIds; }
    const QList<KavoriId> &mathOutputIds() const { return m_mathOutputIds; }
    const QList<KavoriId> &hardCodedIds() const { return m_hardCodedIds; }
    const QList<KavoriId> &channelsWithAvailableDataInSelectedLog() const { return m_availableInSelectedLog; }
    const QList<KavoriId> &channelsWithAvailableDataInAtLeastOneLog() const { return m_availableInAtLeastOneLog; }
    const ChannelIdToProperties &channelProperties() const { return m_channelProperties; }
    const QStringList &units() const { return m_units; }
    const QSet<KavoriId> &enumChannels() const { return m_enumChannels; }
    const EnumIntToText &enumIntToText() const { return m_enumIntToText; }

    // Of the properties declared here, only units, enumChannels, enumIntToText and allIds have a
    // public setter. The other lists change through the operations and slots below.
    bool set_units(const QStringList &units);
    bool set_enumChannels(const QSet<KavoriId> &enumChannels);
    bool set_enumIntToText(const EnumIntToText &enumIntToText);
    bool set_allIds(const QList<KavoriId> &allIds);

    // Worker-side operations, called directly on the worker thread.
    void setLogFileHeader(LogFile *logFile, QString path);
    // Works from plain values, so a log can be registered from its header, ids and path without a
    // LogFile object.
    void setLogFileHeader(const api::LogFileHeader &header, const QList<KavoriId> &loggedIds, const QString &path);
    // Taking the path by value keeps the key alive even when the caller passes a string that lives
    // in an entry this call erases.
    void removeLog(QString path);
    void setSelectedLogPath(QString path);
    void setMathOutputChannels(const QList<ChannelPropertiesAndId> &outputs);
    bool isUserChannel(KavoriId id) const;
    bool hasUnitConversions() const;
    bool hasUnitConversion(KavoriId id) const;
    std::optional<ConversionFactors> unitConversion(KavoriId id) const;
    // The key is the old raw id and the value its replacement. LogDataModel copies the pairs in
    // that direction into its opener's translation table.
    QMap<KavoriId::Raw, KavoriId::Raw> legacyIdUpgrades() const { return m_legacyIdUpgrades; }
    static KavoriId hardCodedChannelId(int kind);
    static bool isHardCodedChannel(KavoriId id);

    KavoriId addUserChannel(const ChannelProperties &properties);
    KavoriId nextUserChannelId();
    void setLastUserChannelId(KavoriId id);
    void setUserChannels(const QList<ChannelPropertiesAndId> &channels);
    void mergeUserChannels(const QList<ChannelPropertiesAndId> &channels);
    void removeUserChannel(KavoriId id);
    void updateUserChannelProperties(KavoriId id, const ChannelProperties &properties);

    std::set<std::string> variableNames() const;
    QList<KavoriId> channelIdsForVariableNames(const std::vector<std::string> &names) const;
    QString describeChannel(KavoriId id) const;

    static QString makeChannelVariableName(QString name);
    // Static, so a message can be converted without a registry instance and before any channel is
    // registered.
    static ChannelProperties channelPropertiesFromMessage(const api::ChannelProperties &message);

    // Registry order: ids of the current numbering (version bit set) first, each group ascending.
    static bool registryOrder(KavoriId a, KavoriId b);

    // The registry keeps no preference database.
    QByteArray getPreferencesDatabaseAsBytes() const override { return {}; }
    void setPreferencesDatabaseFromBytes(QByteArray) override { }

public slots:
    // A call by name is resolved at run time: after a rename it still compiles but no longer finds
    // the slot. For a queued call Qt must also be able to copy the argument, so the snapshot type
    // has to be known to the meta-object system.
    void applyChannelDatabaseSnapshot(LogChannelDatabaseSnapshot snapshot);
    // Takes the same type as the slot above, so the compiler can't notice when the two are mixed
    // up.
    void applyUnitPreferenceSnapshot(LogChannelDatabaseSnapshot snapshot);
    // The channels arrive serialized, which leaves the parsing to the registry's side of the call.
    void applyUserChannelsSnapshot(QByteArray serializedChannels);

    QString name(KavoriId::Raw id) override;
    QString variableName(KavoriId::Raw id) override;
    // A default argument follows the static type of the caller's pointer: a call through
    // ChannelManagerCommon uses the default declared there, not this one.
    QString displayValue(KavoriId::Raw id, QVariant value, bool convertUnits = true) override;
    // Overloads the units() getter, which returns the whole list of units. Taking the address of
    // either one needs an explicit choice of overload.
    QString units(KavoriId::Raw id) override;
    int decPlaces(KavoriId::Raw id) override;
    // This takes a raw reading, while rawValue() takes a converted value and goes the other way.
    // Both accept and return double, so a swapped call compiles without complaint.
    double value(KavoriId::Raw id, double rawValue) override;
    double rawValue(KavoriId::Raw id, double value) override;
    AccessLevel::Level accessLevel(KavoriId::Raw id) override;
    bool exportEnabled(KavoriId::Raw id) override;

signals:
    // Over a queued connection the receiver gets the list as it stood at the emit, which can be
    // older than what the getter returns by the time its slot runs.
    void allIdsChanged(const QList<KavoriId> &allIds);
    void databaseIdsChanged(const QList<KavoriId> &databaseIds);
    void selectedLogLoggedIdsChanged(const QList<KavoriId> &selectedLogLoggedIds);
    void allLogsLoggedlIdsChanged(const FullPathAndFileNameToIdList &allLogsLoggedlIds);
    void atLeastOneLogLoggedIdsChanged(const QList<KavoriId> &atLeastOneLogLoggedIds);
    void selectedLogSpecificlIdsChanged(const QList<KavoriId> &selectedLogSpecificlIds);
    void allLogsSpecificlIdsChanged(const FullPathAndFileNameToIdList &allLogsSpecificlIds);
    void userIdsChanged(const QList<KavoriId> &userIds);
    void mathOutputIdsChanged(const QList<KavoriId> &mathOutputIds);
    void hardCodedIdsChanged(const QList<KavoriId> &hardCodedIds);
    void channelsWithAvailableDataInSelectedLogChanged(const QList<KavoriId> &channelsWithAvailableDataInSelectedLog);
    void
    channelsWithAvailableDataInAtLeastOneLogChanged(const QList<KavoriId> &channelsWithAvailableDataInAtLeastOneLog);
    void channelPropertiesChanged(const ChannelIdToProperties &channelProperties);
    void unitsChanged(const QStringList &units);
    void enumChannelsChanged(const QSet<KavoriId> &enumChannels);
    void enumIntToTextChanged(const EnumIntToText &enumIntToText);
    // The only signal here with neither an argument nor a property, so a receiver has to read the
    // state it needs through the getters.
    void channelsRefreshedFromFile();

private:
    void recomputeDerivedIds();
    void refreshAvailableDataIds();
    void refreshSelectedLogSpecificIds();
    QSet<KavoriId> refreshAllIds();
    void dropPropertiesOfRemovedIds(const QSet<KavoriId> &removed);
    void rebuildVariableNameIndex();
    ChannelIdToProperties logOnlyChannelProperties(const api::LogFileHeader &header) const;
    void inheritLegacyConversions();
    // Keeps lastUserChannelId at the user id of the greatest base identifier.
    void noteUserChannelId(KavoriId id);
    // Appends user ids and their properties; true when userIds grew.
    bool addUserChannels(const QList<ChannelPropertiesAndId> &channels);
    // Serves both per-log maps, which share one type. Returning a copy keeps the result valid when
    // the map changes afterwards.
    QList<KavoriId> selectedLogEntry(const FullPathAndFileNameToIdList &lists) const;
    // The entry still belongs to the registry. Don't keep the pointer across a change to the
    // properties, since the container may move or drop what it points to.
    const ChannelProperties *findProperties(KavoriId::Raw id) const;
    void emitChannelProperties();

    QList<KavoriId> m_allIds;
    QList<KavoriId> m_databaseIds;
    QList<KavoriId> m_selectedLogLoggedIds;
    FullPathAndFileNameToIdList m_allLogsLoggedlIds;
    QList<KavoriId> m_atLeastOneLogLoggedIds;
    QList<KavoriId> m_selectedLogSpecificlIds;
    FullPathAndFileNameToIdList m_allLogsSpecificlIds;
    QList<KavoriId> m_userIds;
    QList<KavoriId> m_mathOutputIds;
    QList<KavoriId> m_hardCodedIds;
    QList<KavoriId> m_availableInSelectedLog;
    QList<KavoriId> m_availableInAtLeastOneLog;
    // LogDataModel takes the current channel names from this map and treats an id that isn't in it
    // as having no known name.
    ChannelIdToProperties m_channelProperties;
    QStringList m_units;
    QSet<KavoriId> m_enumChannels;
    EnumIntToText m_enumIntToText;

    // Zero until a user channel id has been noted.
    KavoriId::Raw m_lastUserChannelId = 0;
    // A QMap holds one id per key, so two channels with the same variable name can't both be found
    // through this index.
    QMap<QString, KavoriId> m_variableNameIndex;
    QString m_selectedLogPath;
    QMap<KavoriId::Raw, KavoriId::Raw> m_legacyIdUpgrades;
    ChannelIdToUnitConversion m_unitConversions;
};
