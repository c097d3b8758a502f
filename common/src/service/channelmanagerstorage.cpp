#include "channelmanagerstorage.h"

#include "filesync.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace channelmanagerstorage {

namespace {

// Runs check on a private connection to a scratch in-memory database and removes it afterwards,
// so that validating a file never touches the default connection.
template<typename Check>
bool withScratchConnection(const QString &name, Check check)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ok = db.open() && check(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool passesQuickCheck(QSqlQuery &query, const QString &schema)
{
    return runStatement(query, QStringLiteral("PRAGMA %1.quick_check").arg(schema)) && query.next()
        && query.value(0).toString() == QLatin1String("ok");
}

} // namespace

void loadDatabaseDriver()
{
    // A build without it says so at the catalogue's own connection, once.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return;
    withScratchConnection(QStringLiteral("channel-driver-load"), [](QSqlDatabase &) { return true; });
}

bool isUsablePreferencesDatabase(const QString &path)
{
    return withScratchConnection(QStringLiteral("channel-preferences-check"), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!runStatement(query, QStringLiteral("ATTACH DATABASE :path AS prefs"), {{QStringLiteral(":path"), path}})
            || !passesQuickCheck(query, prefsSchema))
            return false;
        for (const QString &statement : preferenceTableStatements + preferenceTableProbes) {
            if (!runStatement(query, statement))
                return false;
        }
        query.finish();
        return runStatement(query, QStringLiteral("DETACH DATABASE prefs"));
    });
}

bool isUsableChannelDatabase(const QString &path)
{
    return withScratchConnection(QStringLiteral("channel-database-check"), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        const bool ok = runStatement(query, QStringLiteral("ATTACH DATABASE :path AS incoming"),
                                     {{QStringLiteral(":path"), path}})
            && passesQuickCheck(query, QStringLiteral("incoming"))
            && runStatement(query, QStringLiteral("SELECT count(*) FROM incoming.sqlite_master"));
        query.finish();
        runStatement(query, QStringLiteral("DETACH DATABASE incoming"));
        return ok;
    });
}

bool runStatement(QSqlQuery &query, const QString &sql, const QVariantMap &bindings)
{
    if (!query.prepare(sql))
        return false;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    return query.exec();
}

bool runPreferenceWrite(const QString &sql, const QVariantMap &bindings, QString *reason)
{
    QSqlQuery query(QSqlDatabase::database());
    if (runStatement(query, sql, bindings))
        return true;
    qInfo() << query.lastError();
    *reason = query.lastError().databaseText();
    if (reason->isEmpty())
        *reason = query.lastError().text();
    return false;
}

bool stageDatabaseFile(const QString &target, const QString &suffix, const QByteArray &data,
                       bool (*isUsable)(const QString &), QString *stagedPath, QString *reason)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    *stagedPath = target + suffix;
    QFile::remove(*stagedPath);
    QFile file(*stagedPath);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush()
        && syncFileToDisk(file.handle());
    if (!written) {
        *reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                       : QString::fromLocal8Bit(std::strerror(errno));
        qWarning() << "Unable to write" << *stagedPath << *reason;
        file.close();
        QFile::remove(*stagedPath);
        return false;
    }
    file.close();
    if (!isUsable(*stagedPath)) {
        *reason = QCoreApplication::translate("ChannelManager", "it is not a usable database");
        qWarning() << "Refusing database that is not usable:" << target;
        QFile::remove(*stagedPath);
        return false;
    }
    return true;
}

// Replaces target by the staged file in one step.
bool commitStagedFile(const QString &stagedPath, const QString &target, QString *reason)
{
    // A journal of the replaced database would be rolled back into the new one: SQLite settles it
    // first, and while another program writes the database it is not replaced.
    if (!settleDatabaseJournal(target)) {
        *reason = QCoreApplication::translate("ChannelManager", "another program is writing %1")
                      .arg(QFileInfo(target).fileName());
        qWarning() << "Unable to replace" << target << *reason;
        QFile::remove(stagedPath);
        return false;
    }
    if (std::rename(QFile::encodeName(stagedPath).constData(), QFile::encodeName(target).constData()) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        qWarning() << "Unable to replace" << target << *reason;
        QFile::remove(stagedPath);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    syncFolderOf(target);
    return true;
}

std::unique_ptr<QLockFile> importLock(const QString &preferencesPath)
{
    auto lock = std::make_unique<QLockFile>(preferencesPath + QStringLiteral(".lock"));
    // An import takes a moment; a lock held longer belongs to an instance that is gone.
    lock->setStaleLockTime(60000);
    return lock;
}

std::unique_ptr<QLockFile> holdImportLock(const QString &preferencesPath)
{
    if (preferencesPath.isEmpty())
        return nullptr;
    QDir().mkpath(QFileInfo(preferencesPath).absolutePath());
    std::unique_ptr<QLockFile> lock = importLock(preferencesPath);
    // An import goes on without it rather than not at all.
    if (!lock->tryLock(10000))
        qWarning() << "The import lock could not be taken:" << lock->fileName();
    return lock;
}

bool settleDatabaseJournal(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(path) || !QFileInfo::exists(journal))
        return true;
    const QString name = QStringLiteral("channel-journal-settle");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // The first read rolls a hot journal back; leaving the persistent journal mode for the
            // deleting one removes a journal that is not hot, under the database's write lock.
            runStatement(query, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            query.finish();
            runStatement(query, QStringLiteral("PRAGMA journal_mode=PERSIST"));
            query.finish();
            runStatement(query, QStringLiteral("PRAGMA journal_mode=DELETE"));
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return !QFileInfo::exists(journal);
}

void removeStagedFiles(const QString &preferencesPath, const QStringList &stagedPaths)
{
    const std::unique_ptr<QLockFile> lock = importLock(preferencesPath);
    if (!lock->tryLock(0))
        return;
    for (const QString &path : stagedPaths) {
        if (QFileInfo(path).isFile() && QFile::remove(path))
            qInfo() << "Removed what an interrupted import left:" << path;
    }
}

} // namespace channelmanagerstorage
