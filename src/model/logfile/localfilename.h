#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QFile;
class QFileDevice;

// A file name is bytes, and the program carries it as text. A name in UTF-8 is that text; each
// byte that is not part of a UTF-8 sequence becomes the single code unit U+DC80 plus the byte, a
// half surrogate that no UTF-8 text decodes to, so the text encodes back to the very same bytes.
// Qt's own file name conversion turns such bytes into U+FFFD, which names another file.
QString decodeLocalFileName(QByteArrayView bytes);
// The bytes of a name from decodeLocalFileName; any other text as UTF-8.
QByteArray encodeLocalFileName(QStringView name);
// True when name holds bytes that Qt's file classes would look for under another name.
bool holdsRawBytes(QStringView name);

// What the file system says of a name, read with its own bytes.
struct LocalFileStatus
{
    bool exists = false;
    bool isFile = false;
    bool isDir = false;
    qint64 size = 0;
};
LocalFileStatus localFileStatus(const QString &name);

// Opens file for reading under name, its own bytes included; the file's name is set only when
// Qt's conversion carries it. On failure `why` gets the system's reason.
bool openLocalFileForReading(QFile &file, const QString &name, QString *why = nullptr);
// A name under which file, open for reading, can be opened once more by a reader of its own: its
// file name, or for a file opened by its bytes the system's name of its open descriptor. Empty
// when it has neither.
QString reopenableName(const QFileDevice &file);
