#pragma once

#include "channelmanagercommon.h"
#include "channelproperties.h"
#include "channelrecord.h"
#include "logchanneldatabasesnapshot.h"
#include "unitconversion.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSqlQueryModel>
#include <QString>
#include <QStringListModel>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTemporaryDir;

namespace api {
class Channels;
class EnumAssociations;
class UserEnums;
} // namespace api

// The channel catalogue of the GUI thread: the fixed channels of the shared channel database
// "channels.db", the user channels of the client configuration, the user's preferences from
// "channels-prefs.db" (attached to the same default SQL connection as "prefs"), enumeration texts
// and the legacy id tables. The channel list models that show the records are told about changes
// through the *Reset and fixedChannelRecordChanged signals; they read the record lists in place.
class ChannelManager : public ChannelManagerCommon
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QStringListModel *allUnits READ allUnits NOTIFY allUnitsChanged)
    Q_PROPERTY(QSqlQueryModel *queryResult READ queryResult NOTIFY queryResultChanged)
    Q_PROPERTY(QString sqlError READ sqlError NOTIFY sqlErrorChanged)

public:
    using EnumValueNames = QMap<uint, QMap<int, QString>>;

    explicit ChannelManager(QString tablePrefix = QString(), QString language = QStringLiteral("en"),
                            QObject *parent = nullptr);
    ~ChannelManager() override;

    static QString supportedLanguage(const QString &locale);
    // The current id that a legacy upgrade row names: parameter, instance and the version bit.
    static KavoriId::Raw currentIdFromParameter(uint parameterId, uint instanceId);
    static double lowpassTimeConstant(double frequencyHz);

    bool ready() const { return m_ready; }
    // Why the last load refused the channel database file (it does not open, or its catalogue does
    // not read); empty when it loaded or there was no file.
    QString catalogueRefusal() const { return m_catalogueRefusal; }
    QStringListModel *allUnits() const { return m_allUnits; }
    QSqlQueryModel *queryResult() const { return m_queryResult; }
    QString sqlError() const { return m_sqlError; }
    QString language() const { return m_language; }
    void setLanguage(const QString &locale);

    QString channelsDatabaseFilePath() const { return m_channelsDatabaseFilePath; }
    QString preferencesDatabaseFilePath() const { return m_preferencesDatabaseFilePath; }

    // Database connection and preferences.
    bool setupDatabase();
    void loadUnitTables();
    void resolveChannelUnits(QList<ChannelRecord> &records) const;
    void overrideChannelUnits(uint baseId, const QString &unitSymbol);
    void overrideUnitsByName(const QString &oldUnitName, const QString &newUnitName);
    void setDecimalPlacesOverride(uint baseId, int places);
    void clearDecimalPlacesOverride(uint baseId);
    void setLowpassFilterOverride(uint baseId, double hz);
    void clearLowpassFilterOverride(uint baseId);
    void clearAllLowpassFilterOverrides();
    void setChannelExportEnabled(uint channelId, bool enabled);
    void reloadExportEnabledChannels();
    void reloadDecimalPlacesOverrides();
    void reloadLowpassFilterOverrides();
    double channelLowpassFrequencyHz(KavoriId id) const;
    double channelLowpassTimeConstant(KavoriId id) const;

    QByteArray getPreferencesDatabaseAsBytes() const override;

    // Catalogue.
    const ChannelRecord *findChannel(KavoriId::Raw id) const;
    LogChannelDatabaseSnapshot channelDatabaseSnapshot() const;
    static QList<ChannelRecord> channelRecordsFromProtobuf(const api::Channels &channels);
    static ChannelRecord channelRecordFromProperties(KavoriId::Raw id, const ChannelProperties &properties);
    static void closeChannelDatabase();
    // Loads the driver the channel databases are opened with, through a private connection that
    // is removed again, so that the catalogue's first load finds it loaded. Safe on any thread.
    static void loadDatabaseDriver();
    // At start-up, before the first load: the preference database is opened once so that SQLite
    // settles a journal a killed write left, and the copies interrupted imports staged beside it
    // and beside each of channelDatabases go, unless an import of another instance holds them.
    void settleInterruptedWrites(const QStringList &channelDatabases) const;
    QMap<int, QString> legacyEnumFallback(KavoriId::Raw id) const;
    bool isNeverStale(KavoriId::Raw id) const;
    QByteArray readChannelsDatabaseFile() const;

    const QList<ChannelRecord> &fixedChannelRecords() const { return m_fixedChannelRecords; }
    const QList<ChannelRecord> &userChannelRecords() const { return m_userChannelRecords; }
    const QSet<uint> &exportEnabledChannels() const { return m_exportEnabledChannels; }
    const QMap<KavoriId::Raw, KavoriId::Raw> &legacyIdUpgrades() const { return m_legacyIdUpgrades; }
    const UnitConversion &unitConversion() const { return m_unitConversion; }

    // The channel questions, answered from the records as the last load and preference change left them.
    Q_INVOKABLE QString name(KavoriId::Raw id) override;
    Q_INVOKABLE QString variableName(KavoriId::Raw id) override;
    Q_INVOKABLE QString displayValue(KavoriId::Raw id, QVariant value, bool convertUnits = true) override;
    Q_INVOKABLE QString units(KavoriId::Raw id) override;
    Q_INVOKABLE int decPlaces(KavoriId::Raw id) override;
    Q_INVOKABLE double value(KavoriId::Raw id, double rawValue) override;
    Q_INVOKABLE double rawValue(KavoriId::Raw id, double value) override;
    Q_INVOKABLE AccessLevel::Level accessLevel(KavoriId::Raw id) override;
    Q_INVOKABLE bool exportEnabled(KavoriId::Raw id) override;

    Q_INVOKABLE QStringList availableUnits(KavoriId::Raw id) const;
    Q_INVOKABLE int unitsIdFromName(QString unitName) const;
    Q_INVOKABLE QString unitNameFromId(int unitsId) const;
    Q_INVOKABLE QString unitsForDisplay(KavoriId::Raw id, int forceUnitsId) const;
    Q_INVOKABLE int decPlacesForDisplay(KavoriId::Raw id, int forceUnitsId) const;
    Q_INVOKABLE double convertFromPreferred(KavoriId::Raw id, double preferredValue, int forceUnitsId) const;
    Q_INVOKABLE QString enumName(uint32_t enumId);
    Q_INVOKABLE QVariantList enumValuesForChannel(KavoriId::Raw channelId) const;
    Q_INVOKABLE bool channelHasEnumValues(KavoriId::Raw channelId) const;
    Q_INVOKABLE KavoriId::Raw findChannelIdByVariableName(QString variableName);
    Q_INVOKABLE KavoriId::Raw resolveChannelIdFromDbcTag(uint tag);
    Q_INVOKABLE uint dbcKavoriIdForChannel(KavoriId::Raw channelId) const;

    // The conversion from a channel's stored unit to the unit it is shown in, or to forceUnitsId.
    std::optional<ConversionFactors> displayUnitConversion(KavoriId::Raw id, int forceUnitsId = 0) const;
    // The text of value's integer in texts, else "Unknown: " and the value.
    static QString enumDisplayText(const QVariant &value, const QMap<int, QString> &texts);

    // Enumerations.
    void loadFixedEnums();
    void setEnumAssociations(const std::shared_ptr<api::EnumAssociations> &associations);
    QList<std::pair<ChannelProperties, KavoriId::Raw>> userChannelProperties() const;
    const EnumValueNames &fixedEnumValueNames() const { return m_fixedEnumValueNames; }
    const QMap<uint, QString> &fixedEnumNames() const { return m_fixedEnumNames; }
    const EnumValueNames &fixedEnumShortNames() const { return m_fixedEnumShortNames; }
    const EnumValueNames &userEnumValueNames() const { return m_userEnumValueNames; }
    const QMap<uint, QString> &userEnumNames() const { return m_userEnumNames; }
    const EnumValueNames &userEnumShortNames() const { return m_userEnumShortNames; }
    const QMap<uint, uint> &enumAssociations() const { return m_enumAssociations; }

public slots:
    void setChannelsDatabaseFilePath(QString filePath);
    void setPreferencesDatabaseFilePath(QString filePath);
    // False when the payload is refused or cannot replace the file in use, which then stays.
    bool loadFixedChannelsFromDatabaseData(QByteArray fileData);
    // Each is false, with the file and the reason told through userErrorMessage, when it fails.
    bool loadPreferencesFromDatabaseData(QByteArray fileData);
    void loadFixedChannelsFromDatabaseFile();
    void setUserChannelsFromProtobuf(std::shared_ptr<api::Channels> channels);
    void setUserEnumsFromProtobuf(std::shared_ptr<api::UserEnums> userEnums);
    bool readPreferencesFromFile(QUrl filepath);
    bool writePreferencesToFile(QUrl filepath);
    void setPreferencesDatabaseFromBytes(QByteArray data) override;
    // Runs a statement typed into the debugging console on a read-only connection to the
    // catalogue with a copy of the preferences attached as "prefs".
    void sqlQuery(QString query);

    void addChannelsFromDatabaseProperties(const ChannelIdToProperties &properties);
    void addChannelsFromLogProperties(const ChannelIdToProperties &properties);

signals:
    void readyChanged(bool ready);
    void allUnitsChanged(QStringListModel *allUnits);
    void queryResultChanged(QSqlQueryModel *queryResult);
    void sqlErrorChanged(QString sqlError);
    void userErrorMessage(QString error);

    // For the list models over the records and enumerations.
    void fixedChannelRecordsReset();
    void fixedChannelRecordChanged(int row);
    void userChannelRecordsReset();
    void fixedEnumsReset();
    void userEnumsReset();

private:
    bool writePreference(const QString &sql, const QVariantMap &bindings);
    QList<ChannelRecord> readFixedChannels();
    void loadLegacyEnumFallbacks();
    void loadLegacyIdUpgrades();
    void setReady(bool ready);
    QString catalogueTable() const;
    // Shows a record in its preferred unit when a conversion to it exists, else in its base unit.
    void applyDisplayUnits(ChannelRecord &record) const;
    // Rows of every fixed record per id: duplicated ids all take a preference.
    QHash<KavoriId::Raw, QList<int>> fixedRowsById() const;
    // Runs a query of (qualified_id, value) rows and applies each value to the fixed records of
    // that id; apply tells whether the stored preference changed, which changedSignal announces.
    void applyPreferenceRows(const QString &sql, const QVariantMap &bindings,
                             const std::function<bool(ChannelRecord &, const QVariant &)> &apply,
                             void (ChannelManagerCommon::*changedSignal)(KavoriId));
    void appendChannelsFromProperties(const ChannelIdToProperties &properties, bool fromLogs);
    // Rebuilds the id-to-row index of the fixed records after the list changed as a whole.
    void indexFixedChannelRecords();
    // Checks that data is a usable preference database before it replaces the current one;
    // false with the reason when it is not, or when it cannot take the old one's place.
    bool replacePreferencesDatabase(const QByteArray &data, QString *reason);
    // The value-name map of an enumeration key: the user maps when bit 20 is set, else the fixed.
    const QMap<int, QString> *enumValueNames(uint key) const;
    // Opens the console's own connection afresh; false with the reason in error.
    bool openConsoleConnection(QString *error);

    bool m_ready = false;
    QStringListModel *m_allUnits = nullptr;
    QSqlQueryModel *m_queryResult = nullptr;
    QString m_sqlError;
    std::unique_ptr<QTemporaryDir> m_consoleFolder;
    QString m_tablePrefix;
    UnitConversion m_unitConversion;

    EnumValueNames m_fixedEnumValueNames;
    QMap<uint, QString> m_fixedEnumNames;
    EnumValueNames m_fixedEnumShortNames;
    EnumValueNames m_userEnumValueNames;
    QMap<uint, QString> m_userEnumNames;
    EnumValueNames m_userEnumShortNames;
    QMap<uint, uint> m_enumAssociations;

    QList<ChannelRecord> m_fixedChannelRecords;
    QHash<KavoriId, int> m_fixedChannelIndex;
    // The fixed records that only the open logs describe.
    QSet<KavoriId> m_logChannelIds;
    QList<ChannelRecord> m_userChannelRecords;
    QHash<KavoriId, int> m_userChannelIndex;
    QString m_channelsDatabaseFilePath;
    QString m_catalogueRefusal;
    QString m_preferencesDatabaseFilePath;
    QSet<uint> m_exportEnabledChannels;
    QMap<KavoriId::Raw, KavoriId::Raw> m_legacyIdUpgrades;
    QMap<KavoriId::Raw, QMap<int, QString>> m_legacyEnumFallbacks;
    QString m_language;
};

// The channel manager of the QML context the object lives in; null when there is none.
ChannelManagerCommon *channelManagerFromQmlContext(QObject *object);

// The shared channel database: "$PROGRAMDATA/Kavori/Pellaris/channels.db" when PROGRAMDATA is set
// and the file exists, else the system data folders, else "channels.db" beside the executable.
QString channelsDatabasePath();
// Every channel database the program may use, best first: the system's data folders, then the one
// beside the program. A refused one gives way to the next.
QStringList channelsDatabaseCandidates();
