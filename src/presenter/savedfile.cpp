#include "savedfile.h"

#include "savefilecommit.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    const auto fail = [&](const char *what) {
        qWarning() << what << path << file.errorString();
        if (reason)
            *reason = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail("Failed to open for writing:");
    if (file.write(bytes) != bytes.size() || !commitSaveFile(file))
        return fail("Failed to write:");
    return true;
}

bool saveJsonFile(const QString &path, const QJsonObject &object)
{
    return saveFileWhole(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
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
