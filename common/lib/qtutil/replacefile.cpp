#include "replacefile.h"

#include "filesync.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCopyMark = QStringLiteral(".pellaris-save-");
constexpr int kCopyTailLength = 6;

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString randomTail()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tail;
    for (int i = 0; i < kCopyTailLength; ++i)
        tail.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]));
    return tail;
}

// The file a save replaces: a link's target, so that the link stays what the user made it.
QString replacedPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? path : target;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A disk that takes nothing more says nothing of why; a full one is the usual cause.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

QString saveCopyTemplate(const QString &fileName)
{
    return QLatin1Char('.') + fileName + kCopyMark + QString(kCopyTailLength, QLatin1Char('X'));
}

bool isSaveCopyName(const QString &fileName, const QString &savedName)
{
    static const QRegularExpression copy(QStringLiteral("\\A\\.(.+)%1[A-Za-z0-9]{%2}\\z")
                                             .arg(QRegularExpression::escape(kCopyMark))
                                             .arg(kCopyTailLength));
    const QRegularExpressionMatch match = copy.match(fileName);
    return match.hasMatch() && (savedName.isEmpty() || match.captured(1) == savedName);
}

bool replaceFileWhole(const QString &path, const QByteArray &bytes, QString *reason, ReplaceStep *failedStep)
{
    const QString target = replacedPath(path);
    const QFileInfo targetInfo(target);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old = {};
    const bool hadOld = ::stat(targetName.constData(), &old) == 0;
    // A new file is made as any other would be, the user's umask applying.
    const mode_t mode = hadOld ? (old.st_mode & 07777) : mode_t(0666);

    QString copyTemplate = saveCopyTemplate(targetInfo.fileName());
    copyTemplate.chop(kCopyTailLength);
    QByteArray copyName;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        copyName = QFile::encodeName(targetInfo.absolutePath() + QLatin1Char('/') + copyTemplate + randomTail());
        descriptor = ::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    const auto fail = [&](ReplaceStep step, bool removeCopy) {
        const int code = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        if (removeCopy)
            ::unlink(copyName.constData());
        if (reason)
            *reason = systemReason(code);
        if (failedStep)
            *failedStep = step;
        errno = code;
        return false;
    };
    if (descriptor < 0)
        return fail(ReplaceStep::Open, false);
    // A file the user made read-only is not replaced behind their back.
    if (hadOld && ::access(targetName.constData(), W_OK) != 0)
        return fail(ReplaceStep::Open, true);
    // The mode asked for at creation lost what the umask takes; the old file's is kept whole.
    if (hadOld && ::fchmod(descriptor, mode) != 0)
        return fail(ReplaceStep::Open, true);
    if (!writeAll(descriptor, bytes))
        return fail(ReplaceStep::Write, true);
    if (!syncFileToDisk(descriptor))
        return fail(ReplaceStep::Sync, true);
    // A file system that writes back late reports at the close what it could not keep.
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0)
        return fail(ReplaceStep::Sync, true);
    if (std::rename(copyName.constData(), targetName.constData()) != 0)
        return fail(ReplaceStep::Rename, true);
    syncFolderOf(target);
    return true;
}
