// The preference database as a whole: handed over as bytes, imported from and exported to files.
#include "channelmanager.h"

#include "channelmanagerstorage.h"
#include "savefilecommit.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSqlDatabase>

using namespace channelmanagerstorage;

// Reads the file on disk, not the open connection. A file that cannot be opened gives an empty
// array.
QByteArray ChannelManager::getPreferencesDatabaseAsBytes() const
{
    QFile file(m_preferencesDatabaseFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Deals with the preferences' journal first, then removes staged files: the one
// replacePreferencesDatabase names with kImportSuffix, and one beside each channel database passed
// in.
void ChannelManager::settleInterruptedWrites(const QStringList &channelDatabases) const
{
    if (m_preferencesDatabaseFilePath.isEmpty())
        return;
    settleDatabaseJournal(m_preferencesDatabaseFilePath);
    QStringList staged{m_preferencesDatabaseFilePath + kImportSuffix};
    for (const QString &path : channelDatabases)
        staged.append(path + kIncomingSuffix);
    removeStagedFiles(m_preferencesDatabaseFilePath, staged);
}

bool ChannelManager::replacePreferencesDatabase(const QByteArray &data, QString *reason)
{
    // The lock object lives until the method returns, so it spans both staging and commit.
    const std::unique_ptr<QLockFile> lock = holdImportLock(m_preferencesDatabaseFilePath);
    QString staged;
    // The data is staged and checked while the old database is still in use; rejected data leaves
    // the file and its connection as they were.
    if (!stageDatabaseFile(m_preferencesDatabaseFilePath, kImportSuffix, data, &isUsablePreferencesDatabase, &staged,
                           reason))
        return false;
    // Closed only once a usable replacement is ready, and before the commit, so that the
    // connection does not hold the file being replaced.
    closeChannelDatabase();
    return commitStagedFile(staged, m_preferencesDatabaseFilePath, reason);
}

// The result is dropped here; a failure reaches the user through userErrorMessage.
void ChannelManager::setPreferencesDatabaseFromBytes(QByteArray data)
{
    loadPreferencesFromDatabaseData(data);
}

bool ChannelManager::loadPreferencesFromDatabaseData(QByteArray fileData)
{
    QString reason;
    const bool replaced = replacePreferencesDatabase(fileData, &reason);
    if (!replaced) {
        emit userErrorMessage(tr("Unable to load preferences into %1: %2.").arg(m_preferencesDatabaseFilePath, reason));
        // A rename that failed has closed the connection already: the old file, still in place, comes back.
        if (!QSqlDatabase::contains(QSqlDatabase::defaultConnection))
            loadFixedChannelsFromDatabaseFile();
        return false;
    }
    // The replacement closed the connection, so the channels are loaded again from the new file.
    loadFixedChannelsFromDatabaseFile();
    return true;
}

bool ChannelManager::readPreferencesFromFile(QUrl filepath)
{
    QFile file(filepath.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        emit userErrorMessage(tr("Unable to read preferences from %1: %2.").arg(file.fileName(), file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would be passed on as the preferences.
    if (file.error() != QFileDevice::NoError) {
        emit userErrorMessage(tr("Unable to read preferences from %1: %2.").arg(file.fileName(), file.errorString()));
        return false;
    }
    return loadPreferencesFromDatabaseData(data);
}

bool ChannelManager::writePreferencesToFile(QUrl filepath)
{
    const QString path = filepath.toLocalFile();
    QFile database(m_preferencesDatabaseFilePath);
    QByteArray data;
    // The comma expression runs only after a successful open, so a failed open and a failed read
    // share one message.
    if (!database.open(QIODevice::ReadOnly) || (data = database.readAll(), database.error() != QFileDevice::NoError)) {
        emit userErrorMessage(tr("Unable to export preferences to %1: %2 cannot be read: %3.")
                                  .arg(path, m_preferencesDatabaseFilePath, database.errorString()));
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file until the commit. A short write stops before it, so an
    // earlier export at that path survives.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !commitSaveFile(file)) {
        emit userErrorMessage(tr("Unable to export preferences to %1: %2.").arg(path, file.errorString()));
        return false;
    }
    return true;
}
