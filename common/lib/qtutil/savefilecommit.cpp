#include "savefilecommit.h"

#include "filesync.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

// The error text is the device's own to set; this reaches it from outside without a copy of the
// file class.
struct ErrorText : QSaveFile
{
    using QSaveFile::setErrorString;
};

} // namespace

bool commitSaveFile(QSaveFile &file)
{
    if (!file.isOpen() || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    // Qt 6.4's commit syncs as well, but renames whatever the sync answers: a file the disk did
    // not take would replace the old one. Synced here first, the commit's own sync finds nothing
    // left to write.
    if (!syncFileToDisk(file.handle())) {
        const int code = errno;
        (file.*&ErrorText::setErrorString)(QString::fromLocal8Bit(std::strerror(code)));
        errno = code;
        return false;
    }
    if (!file.commit())
        return false;
    syncFolderOf(file.fileName());
    return true;
}
