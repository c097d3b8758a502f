#include "savedfile.h"

#include "savefilecommit.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    const auto fail = [&](const char *what) {
        // A write cut short by a full disk or a size limit leaves Qt's text at "Unknown error";
        // the system's own word says which.
        const int code = errno;
        const QString text = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString();
        qWarning() << what << path << text;
        if (reason)
            *reason = text;
        return false;
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fail("Failed to open for writing:");
    if (file.write(bytes) != bytes.size() || !commitSaveFile(file))
        return fail("Failed to write:");
    return true;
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
    if (source.error() != QFileDevice::NoError) {
        qWarning() << "Failed to read:" << from << source.errorString();
        return false;
    }
    return saveFileWhole(to, bytes);
}
