/*
 * Forces written data, and the folder entry that names it, out of the system's caches.
 */
#include "filesync.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool syncFileToDisk(int descriptor)
{
    int result = 0;
    do {
        // A signal can interrupt fsync before it finishes, so EINTR means trying again rather than
        // failing.
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void syncFolderOf(const QString &path)
{
    // For /a/b.txt this is /a; a relative path resolves against the working directory.
    const QString folder = QFileInfo(path).absolutePath();
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int code = errno;
    if (descriptor < 0 || !syncFileToDisk(descriptor))
        qWarning() << "Unable to sync folder" << folder << std::strerror(descriptor < 0 ? code : errno);
    if (descriptor >= 0)
        ::close(descriptor);
}
