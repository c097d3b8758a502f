/*
 * Reads and writes a protobuf message as the entire content of a file. Both directions work on a
 * separate buffer or message first, so a failure does not leave a partial result with the caller.
 */
#include "clientconfigurationfile.h"

#include "savedfile.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <google/protobuf/message.h>

bool loadClientConfiguration(const QString &path, std::shared_ptr<google::protobuf::Message> message)
{
    if (!message)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, so only the error state tells a broken read from a
    // complete one.
    if (file.error() != QFileDevice::NoError)
        return false;
    // A parse that fails part way leaves a half-filled message; only a whole one is taken.
    std::unique_ptr<google::protobuf::Message> fresh(message->New());
    if (!fresh->ParseFromArray(bytes.constData(), int(bytes.size())))
        return false;
    // Swap needs two messages of the same type, which New() ensures. The object itself stays, so
    // other holders of the pointer see the new content.
    message->GetReflection()->Swap(message.get(), fresh.get());
    return true;
}

bool saveClientConfiguration(const QString &path, std::shared_ptr<google::protobuf::Message> message, QString *reason)
{
    if (!message)
        return false;
    std::string bytes;
    if (!message->SerializeToString(&bytes)) {
        qInfo() << "Failed to serialize client configuration" << path;
        return false;
    }
    QString why;
    // Only a failure here fills `reason`; a null message or failed serialization returns false
    // without touching it.
    if (!saveFileWhole(path, QByteArray(bytes.data(), qsizetype(bytes.size())), &why)) {
        qInfo() << "Failed to open file for writing" << path << why;
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}
