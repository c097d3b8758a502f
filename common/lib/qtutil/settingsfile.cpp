#include "settingsfile.h"

#include "replacefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

// In memory, where the copy's own sync (QSettings syncs what it writes) costs nothing: the user's
// runtime folder, else the shared memory folder (the scratch folder itself is the user's alone);
// without either, the temporary folder.
QString scratchTemplate()
{
    QString base = QDir::tempPath();
    for (const QString &folder : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm")}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && QFileInfo(folder).isWritable()) {
            base = folder;
            break;
        }
    }
    return base + QStringLiteral("/pellaris-settings-XXXXXX");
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
    // Private to the user: the file holds keys and passwords.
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
    QByteArray bytes;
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
    if (!written.open(QIODevice::ReadOnly) || (bytes = written.readAll(), written.error() != QFileDevice::NoError)) {
        *reason = written.errorString();
        return false;
    }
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
