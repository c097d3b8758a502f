// The channel manager itself: its folders and language, the default connection to the catalogue
// with the preferences attached, and look-ups by id.
#include "channelmanager.h"

#include "channelmanagerstorage.h"
#include "propertysetter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTemporaryDir>

namespace {

const QStringList supportedLanguages{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("es"),
                                     QStringLiteral("zh"), QStringLiteral("fr"), QStringLiteral("de")};

constexpr double twoPi = 6.283185307179586;

} // namespace

using namespace channelmanagerstorage;

ChannelManager::ChannelManager(QString tablePrefix, QString language, QObject *parent) : ChannelManagerCommon(parent)
{
    // The snapshot travels to the worker by name. Its registration runs at program load from a
    // static initialiser in this static library, which the linker keeps only when the object file
    // is referenced: asking for it here keeps it wherever the manager is linked.
    if (!channelTypesRegistered())
        qWarning() << "ChannelManager: the channel value types are not registered";
    m_allUnits = new QStringListModel(this);
    m_queryResult = new QSqlQueryModel(this);

    // The prefix names tables inside SQL text, so it may only hold identifier characters.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]*$"));
    if (identifier.match(tablePrefix).hasMatch()) {
        m_tablePrefix = tablePrefix;
    } else {
        qWarning() << "ChannelManager: ignoring table prefix that is not an identifier:" << tablePrefix;
    }
    m_language = supportedLanguage(language);

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_channelsDatabaseFilePath = QStringLiteral("%1/device/channels.db").arg(dataFolder);
    m_preferencesDatabaseFilePath = QStringLiteral("%1/channels-prefs.db").arg(dataFolder);
    QDir().mkpath(dataFolder + QStringLiteral("/device"));
}

ChannelManager::~ChannelManager()
{
    // The result model holds a query on the console connection, which must go first.
    m_queryResult->clear();
    QSqlDatabase::removeDatabase(consoleConnection);
}

QString ChannelManager::supportedLanguage(const QString &locale)
{
    for (const QString &code : supportedLanguages) {
        if (locale.contains(code))
            return code;
    }
    return QStringLiteral("en");
}

KavoriId::Raw ChannelManager::currentIdFromParameter(uint parameterId, uint instanceId)
{
    return (parameterId & 0xFFFFu) | ((instanceId & 0xFFu) << 16) | (1u << 24);
}

double ChannelManager::lowpassTimeConstant(double frequencyHz)
{
    return frequencyHz == 0 ? 0.0 : 1.0 / (frequencyHz * twoPi);
}

void ChannelManager::setLanguage(const QString &locale)
{
    const QString language = supportedLanguage(locale);
    if (language == m_language)
        return;
    m_language = language;
    loadFixedChannelsFromDatabaseFile();
}

void ChannelManager::setChannelsDatabaseFilePath(QString filePath)
{
    m_channelsDatabaseFilePath = filePath;
}

void ChannelManager::setPreferencesDatabaseFilePath(QString filePath)
{
    m_preferencesDatabaseFilePath = filePath;
}

QString ChannelManager::catalogueTable() const
{
    return m_tablePrefix + QStringLiteral("base");
}

void ChannelManager::setReady(bool ready)
{
    assignAndNotify(this, m_ready, ready, &ChannelManager::readyChanged);
}

void ChannelManager::closeChannelDatabase()
{
    if (!QSqlDatabase::contains(QSqlDatabase::defaultConnection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

void ChannelManager::loadDatabaseDriver()
{
    channelmanagerstorage::loadDatabaseDriver();
}

bool ChannelManager::setupDatabase()
{
    closeChannelDatabase();
    // Opening a missing file would create an empty catalogue that later starts take for the real
    // one. Without it, channel names come from the logs.
    if (!QFileInfo::exists(m_channelsDatabaseFilePath)) {
        qInfo() << "No channel database at" << m_channelsDatabaseFilePath << "- channel names come from the logs";
        return false;
    }
    qInfo() << "Setting up database" << m_channelsDatabaseFilePath;
    // Read-write: the preferences attached to this connection are written through it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(m_channelsDatabaseFilePath);
    if (!db.open()) {
        qInfo() << "Failed to open database : " << m_channelsDatabaseFilePath;
        return false;
    }

    // SQLite creates a missing preference file, but not the folder it lives in.
    QDir().mkpath(QFileInfo(m_preferencesDatabaseFilePath).absolutePath());
    QSqlQuery query(db);
    if (!runStatement(query, QStringLiteral("ATTACH DATABASE :path AS prefs"),
                      {{QStringLiteral(":path"), m_preferencesDatabaseFilePath}})) {
        qInfo() << "Prefs attach failed" << query.lastQuery() << query.lastError();
        return false;
    }
    // In one transaction: a first start creates the tables with one write through to the disk
    // rather than one per table, which a busy disk makes slow.
    if (!db.transaction()) {
        qInfo() << "Prefs transaction failed" << db.lastError();
        return false;
    }
    for (const QString &statement : preferenceTableStatements) {
        if (!runStatement(query, statement)) {
            qInfo() << "Prefs create table failed" << statement << query.lastError();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        qInfo() << "Prefs create tables failed" << db.lastError();
        return false;
    }
    return true;
}

void ChannelManager::loadUnitTables()
{
    if (QFileInfo::exists(m_channelsDatabaseFilePath))
        m_unitConversion.load(QSqlDatabase::database());
}

const ChannelRecord *ChannelManager::findChannel(KavoriId::Raw id) const
{
    const bool user = KavoriId(id).isUser();
    const QHash<KavoriId, int> &index = user ? m_userChannelIndex : m_fixedChannelIndex;
    const QList<ChannelRecord> &records = user ? m_userChannelRecords : m_fixedChannelRecords;
    const auto it = index.constFind(KavoriId(id));
    if (it == index.cend() || it.value() < 0 || it.value() >= records.size())
        return nullptr;
    return &records.at(it.value());
}

QMap<int, QString> ChannelManager::legacyEnumFallback(KavoriId::Raw id) const
{
    return m_legacyEnumFallbacks.value(id);
}

bool ChannelManager::isNeverStale(KavoriId::Raw id) const
{
    const ChannelRecord *record = findChannel(id);
    return record && record->neverStale;
}

ChannelManagerCommon *channelManagerFromQmlContext(QObject *object)
{
    const QQmlContext *context = QQmlEngine::contextForObject(object);
    if (!context)
        return nullptr;
    return qobject_cast<ChannelManagerCommon *>(
        context->contextProperty(QStringLiteral("channelManager")).value<QObject *>());
}

QStringList channelsDatabaseCandidates()
{
    const QString relative = QStringLiteral("Kavori/Pellaris/channels.db");
    QStringList candidates;
    const QString programData = qEnvironmentVariable("PROGRAMDATA");
    if (!programData.isEmpty()) {
        const QString path = QDir::fromNativeSeparators(programData) + QLatin1Char('/') + relative;
        if (QFileInfo::exists(path))
            candidates.append(path);
    }
    candidates += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, relative);
    candidates.append(QCoreApplication::applicationDirPath() + QStringLiteral("/channels.db"));
    candidates.removeDuplicates();
    return candidates;
}

QString channelsDatabasePath()
{
    return channelsDatabaseCandidates().constFirst();
}
