#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives written through libzip for the zipped CSV tests, each entry with its own
// compression and encryption.
struct ZipFixtureEntry
{
    QString name;
    QByteArray data;
    int method = 8;          // ZIP_CM_DEFLATE
    int encryption = 0x0103; // ZIP_EM_AES_256; 0 for none
};

// False when libzip could not write the archive (an archive without entries is written by
// hand, as libzip writes nothing for it).
bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries, const QByteArray &password);
// Replaces the compression method in every local and central header, as another tool would
// have written it.
QByteArray withZipMethod(QByteArray archive, quint16 method);
