#include "settingsfile.h"

#include "replacefile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

const QString kScratchPrefix = QStringLiteral("pellaris-settings-");
constexpr int kScratchTailLength = 6;

// In memory, where the copy's own sync (QSettings syncs what it writes) costs nothing: the user's
// runtime folder, else the shared memory folder (the scratch folder itself is the user's alone);
// without either, the temporary folder.
QString scratchTemplate()
{
    QString base = QDir::tempPath();
    for (const QString &folder : SettingsFile::scratchFolders()) {
        if (QFileInfo(folder).isDir() && QFileInfo(folder).isWritable()) {
            base = folder;
            break;
        }
    }
    return base + QLatin1Char('/') + kScratchPrefix + QString(kScratchTailLength, QLatin1Char('X'));
}

bool isScratchName(const QString &name)
{
    static const QRegularExpression scratch(QStringLiteral("\\A%1[A-Za-z0-9]{%2}\\z")
                                                .arg(QRegularExpression::escape(kScratchPrefix))
                                                .arg(kScratchTailLength));
    return scratch.match(name).hasMatch();
}

// Only what a save puts there: the copy, QSettings' lock and its own copy of the copy.
bool holdsOnlyFiles(const QDir &folder)
{
    const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                       | QDir::NoDotAndDotDot);
    return std::all_of(entries.cbegin(), entries.cend(),
                       [](const QFileInfo &entry) { return entry.isFile() && !entry.isSymLink(); });
}

} // namespace

SettingsFile &SettingsFile::instance()
{
    static SettingsFile file;
    return file;
}

QString SettingsFile::path()
{
    return QSettings().fileName();
}

QStringList SettingsFile::scratchFolders()
{
    QStringList folders;
    for (const QString &folder :
         {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm"), QDir::tempPath()}) {
        const QString clean = QDir::cleanPath(folder);
        if (!folder.isEmpty() && !folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

QStringList SettingsFile::removeLeftoverScratch(const QStringList &folders, const QDateTime &startedAt)
{
    QStringList removed;
    for (const QString &base : folders) {
        const QFileInfoList entries = QDir(base).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                                                               | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (!isScratchName(entry.fileName()) || entry.ownerId() != ::geteuid() || entry.lastModified() >= startedAt)
                continue;
            const QDir scratch(entry.filePath());
            // Not as a save leaves it: not the program's to empty.
            if (!holdsOnlyFiles(scratch))
                continue;
            bool emptied = true;
            for (const QString &name : scratch.entryList(QDir::Files | QDir::Hidden | QDir::System))
                emptied = QFile::remove(scratch.filePath(name)) && emptied;
            if (emptied && QDir(base).rmdir(entry.fileName()))
                removed.append(entry.filePath());
            else
                qWarning() << "Unable to remove the settings' scratch folder" << entry.filePath();
        }
    }
    return removed;
}

bool SettingsFile::save(const std::function<void(QSettings &)> &edit, QString *reason)
{
    const QString target = path();
    QString why;
    if (!write(target, edit, &why)) {
        if (reason)
            *reason = why;
        emit saveFailed(target, why);
        return false;
    }
    emit saveSucceeded(target);
    return true;
}

bool SettingsFile::write(const QString &target, const std::function<void(QSettings &)> &edit, QString *reason)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The lock QSettings itself takes for a write, so that two instances' saves do not cross.
    // One that cannot be made at all only means the save goes on without it; the save's own
    // steps then say what the disk refuses.
    QLockFile lock(target + QStringLiteral(".lock"));
    if (!lock.tryLock(2000) && lock.error() == QLockFile::LockFailedError) {
        *reason = tr("another program holds it");
        return false;
    }
    // Keys the program never writes (keys set by hand, other versions' keys) are in the copy too.
    QByteArray current;
    QFile file(target);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly) || (current = file.readAll(), file.error() != QFileDevice::NoError)) {
            *reason = file.errorString();
            return false;
        }
        file.close();
    }
    QByteArray bytes;
    if (!writeInScratch(target, current, edit, &bytes, reason))
        return false;
    const QFileInfo before(target);
    const bool hadOld = before.exists();
    const qint64 oldSize = before.size();
    const QDateTime beforeTime = before.lastModified();
    if (!replaceFileWhole(target, bytes, reason))
        return false;
    // QSettings takes a file of the size and time it read last for the same file, and the clock's
    // milliseconds do not part two quick saves: the new one is made to look newer.
    const QFileInfo after(target);
    if (hadOld && after.size() == oldSize && after.lastModified() <= beforeTime) {
        QFile replaced(target);
        if (replaced.open(QIODevice::ReadWrite))
            replaced.setFileTime(beforeTime.addMSecs(1), QFileDevice::FileModificationTime);
    }
    return true;
}

// The copy holds keys and passwords: its folder is private to the user, and gone, whatever the
// outcome, before the file is replaced.
bool SettingsFile::writeInScratch(const QString &target, const QByteArray &current,
                                  const std::function<void(QSettings &)> &edit, QByteArray *bytes, QString *reason)
{
    QTemporaryDir scratch(scratchTemplate());
    if (!scratch.isValid()) {
        *reason = scratch.errorString();
        return false;
    }
    const QString copyPath = scratch.filePath(QFileInfo(target).fileName());
    {
        QFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(current) != current.size() || !copy.flush()) {
            *reason = copy.errorString();
            return false;
        }
    }
    {
        QSettings copy(copyPath, QSettings::IniFormat);
        if (copy.status() != QSettings::NoError) {
            *reason = tr("what it holds does not read as settings");
            return false;
        }
        edit(copy);
        copy.sync();
        if (copy.status() != QSettings::NoError) {
            *reason = tr("the settings could not be put into words");
            return false;
        }
    }
    QFile written(copyPath);
    if (!written.open(QIODevice::ReadOnly) || (*bytes = written.readAll(), written.error() != QFileDevice::NoError)) {
        *reason = written.errorString();
        return false;
    }
    written.close();
    if (!scratch.remove())
        qWarning() << "Unable to remove the settings' scratch folder" << scratch.path();
    return true;
}
