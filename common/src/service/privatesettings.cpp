#include "privatesettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString failure(const QString &path)
{
    return QCoreApplication::translate("PrivateSettings", "%1: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString makeSettingsPrivate()
{
    const QString file = QSettings().fileName();
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray folderPath = QFile::encodeName(folder);
    if (::mkdir(folderPath.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return failure(folder);
    struct stat info = {};
    if (::stat(folderPath.constData(), &info) != 0)
        return failure(folder);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(folderPath.constData(), info.st_mode & S_IRWXU) != 0)
        return failure(folder);

    // Opened without truncation: an existing store keeps its content.
    const QByteArray filePath = QFile::encodeName(file);
    const int fd = ::open(filePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return failure(file);
    QString result;
    if (::fstat(fd, &info) != 0
        || ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, info.st_mode & (S_IRUSR | S_IWUSR)) != 0))
        result = failure(file);
    ::close(fd);
    return result;
}
