#include "localfilename.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kRawByteBase = 0xDC00;

// The length of the UTF-8 sequence starting at bytes[at], or 0 when none starts there: a lead
// byte with its continuation bytes, no overlong form, no surrogate, nothing past U+10FFFF.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    const uchar lead = byte(at);
    const auto continuation = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const uchar second = byte(at + 1);
        const bool inRange = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second < 0xA0 : true;
        return continuation(at + 1) && inRange && continuation(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const uchar second = byte(at + 1);
        const bool inRange = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second < 0x90 : true;
        return continuation(at + 1) && inRange && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
    }
    return 0;
}

bool isRawByte(QStringView name, qsizetype i)
{
    const char16_t unit = name[i].unicode();
    return unit >= kRawByteBase + 0x80 && unit <= kRawByteBase + 0xFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

} // namespace

QString decodeLocalFileName(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size()) {
            const qsizetype length = sequenceLength(bytes, end);
            if (length == 0)
                break;
            end += length;
        }
        name += QString::fromUtf8(bytes.sliced(at, end - at));
        if (end < bytes.size())
            name += QChar(char16_t(kRawByteBase + uchar(bytes[end++])));
        at = end;
    }
    return name;
}

QByteArray encodeLocalFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isRawByte(name, i))
            continue;
        bytes += name.sliced(at, i - at).toUtf8();
        bytes += char(name[i].unicode() - kRawByteBase);
        at = i + 1;
    }
    bytes += name.sliced(at).toUtf8();
    return bytes;
}

bool holdsRawBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isRawByte(name, i))
            return true;
    }
    return false;
}

LocalFileStatus localFileStatus(const QString &name)
{
    struct stat info = {};
    if (name.isEmpty() || ::stat(encodeLocalFileName(name).constData(), &info) != 0)
        return {};
    return {true, S_ISREG(info.st_mode), S_ISDIR(info.st_mode), qint64(info.st_size)};
}

bool openLocalFileForReading(QFile &file, const QString &name, QString *why)
{
    if (!holdsRawBytes(name)) {
        file.setFileName(name);
        if (file.open(QIODevice::ReadOnly))
            return true;
        if (why)
            *why = file.errorString();
        return false;
    }
    int fd = -1;
    do
        fd = ::open(encodeLocalFileName(name).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (why)
        *why = fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    if (fd >= 0)
        ::close(fd);
    return false;
}

QString reopenableName(const QFileDevice &file)
{
    if (!file.fileName().isEmpty())
        return file.fileName();
    const int fd = file.handle();
    return fd >= 0 ? QStringLiteral("/proc/self/fd/") + QString::number(fd) : QString();
}
