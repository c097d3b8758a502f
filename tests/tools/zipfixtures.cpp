/*
 * Builds zip archives on disk through libzip, or in memory by running the same writer on a
 * temporary path and reading the file back. A separate step patches the method number in finished
 * archive bytes without recompressing anything, so the number can differ from how the data was
 * really packed.
 */
#include "zipfixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zip.h>

bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries, const QByteArray &password)
{
    if (entries.isEmpty()) {
        QFile file(path);
        // Signature plus 18 zero bytes make the 22-byte end record: zero entries, no comment.
        QByteArray endRecord("PK\x05\x06", 4);
        endRecord.append(QByteArray(18, '\0'));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(endRecord) == endRecord.size();
    }
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const ZipFixtureEntry &entry : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip reads it in zip_close, so
        // `entries` must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.name.toUtf8().constData(), source, 0) : -1;
        if (index < 0
            || zip_set_file_compression(archive, zip_uint64_t(index), entry.method, zip_uint32_t(entry.level)) != 0
            || (entry.encryption != 0
                && zip_file_set_encryption(archive, zip_uint64_t(index), quint16(entry.encryption),
                                           password.constData())
                    != 0)) {
            // A successful zip_file_add hands the source to the archive, so it is freed here only
            // when adding failed.
            if (index < 0 && source)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

QByteArray zipFixtureBytes(const QList<ZipFixtureEntry> &entries, const QByteArray &password)
{
    // libzip finishes archives in files: this one lives in a private folder until it is read back.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    if (!dir.isValid() || !writeZipFixture(path, entries, password))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withZipMethod(QByteArray archive, quint16 method)
{
    // The method follows signature (4), version (2) and flags (2), hence 8; central headers hold a
    // second version field, hence 10.
    const struct
    {
        QByteArray signature;
        int offset;
    } headers[] = {{QByteArray("PK\x03\x04", 4), 8}, {QByteArray("PK\x01\x02", 4), 10}};
    for (const auto &header : headers) {
        for (qsizetype at = archive.indexOf(header.signature); at >= 0;
             at = archive.indexOf(header.signature, at + 4)) {
            if (at + header.offset + 2 <= archive.size())
                qToLittleEndian(method, archive.data() + at + header.offset);
        }
    }
    return archive;
}
