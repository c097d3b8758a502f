#include "savedfile.h"

#include "savefilecommit.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

bool saveFileWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Failed to open for writing:" << path << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !commitSaveFile(file)) {
        qWarning() << "Failed to write:" << path << file.errorString();
        return false;
    }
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
