/*
 * Funnels raw bytes, JSON objects and file copies into one whole-file replacement, so logging and
 * failure reasons are handled in a single place.
 */
#include "savedfile.h"

#include "replacefile.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *reason)
{
    QString why;
    if (replaceFileWhole(path, bytes, &why))
        return true;
    qWarning() << "Failed to write:" << path << why;
    if (reason)
        *reason = why;
    return false;
}

bool saveJsonFile(const QString &path, const QJsonObject &object, QString *reason)
{
    return saveFileWhole(path, QJsonDocument(object).toJson(QJsonDocument::Indented), reason);
}

bool copyFileWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open for reading:" << from << source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    // readAll() returns whatever it got before an error, so without this check a partly read
    // source would replace a complete target.
    if (source.error() != QFileDevice::NoError) {
        qWarning() << "Failed to read:" << from << source.errorString();
        return false;
    }
    return saveFileWhole(to, bytes);
}
