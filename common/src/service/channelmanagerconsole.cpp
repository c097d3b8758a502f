// The debugging console: typed statements on a read-only connection of their own.
#include "channelmanager.h"

#include "channelmanagerstorage.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>

using namespace channelmanagerstorage;

bool ChannelManager::openConsoleConnection(QString *error)
{
    QSqlDatabase::removeDatabase(consoleConnection);
    // Typed statements never reach the databases in use: the catalogue and a fresh copy of the
    // preferences are both opened read-only, so a write fails with the database's own error.
    m_consoleFolder = std::make_unique<QTemporaryDir>();
    const QString prefsCopy = m_consoleFolder->filePath(QStringLiteral("channels-prefs.db"));
    if (!m_consoleFolder->isValid()
        || (QFileInfo::exists(m_preferencesDatabaseFilePath)
            && !QFile::copy(m_preferencesDatabaseFilePath, prefsCopy))) {
        *error = tr("Unable to copy the preferences for the query.");
        return false;
    }
    if (!QFileInfo::exists(m_channelsDatabaseFilePath)) {
        *error = tr("The channel database does not exist.");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), consoleConnection);
    db.setDatabaseName(m_channelsDatabaseFilePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery attach(db);
    if (!runStatement(attach, QStringLiteral("ATTACH DATABASE :path AS prefs"),
                      {{QStringLiteral(":path"), prefsCopy}})) {
        *error = attach.lastError().text();
        return false;
    }
    return true;
}

void ChannelManager::sqlQuery(QString query)
{
    m_queryResult->clear();
    QString error;
    if (openConsoleConnection(&error)) {
        m_queryResult->setQuery(query, QSqlDatabase::database(consoleConnection, false));
        const QSqlError lastError = m_queryResult->lastError();
        error = lastError.isValid() ? lastError.text() : QStringLiteral("OK");
        if (lastError.isValid())
            m_queryResult->clear();
    }
    if (error == m_sqlError)
        return;
    m_sqlError = error;
    emit sqlErrorChanged(m_sqlError);
}
