#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives written through libzip (deflate through zlib, as an archiver does) for the zipped
// CSV tests, fuzz seeds and synthetic logs, each entry with its own compression and encryption.
struct ZipFixtureEntry
{
    QString name;
    QByteArray data;
    int method = 8; // ZIP_CM_DEFLATE
    int encryption = 0x0103; // ZIP_EM_AES_256; 0 for none
    int level = 0; // 1..9 for deflate and bzip2; 0 takes libzip's default
};

// False when libzip could not write the archive (an archive without entries is written by
// hand, as libzip writes nothing for it).
bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries, const QByteArray &password);
// The archive's bytes, or empty when it could not be written.
QByteArray zipFixtureBytes(const QList<ZipFixtureEntry> &entries, const QByteArray &password);
// Replaces the compression method in every local and central header, as another tool would
// have written it.
QByteArray withZipMethod(QByteArray archive, quint16 method);
