/*
 * Puts a DataStreams object on a fresh QThread and turns its signals into text lines that a test
 * can compare in order. Results cross over as queued events, so lines and batches grow only while
 * the test's thread processes events. Constructing the rig starts the thread, but the object's run
 * slot waits until the rig's run is called.
 */
#pragma once

// A data-streams object on its own thread, as an owner sets it up, with every signal collected on
// the test's thread as one line of text.

#include "communicationscommon.h"
#include "datastreams.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

class StreamCollector : public QObject
{
    Q_OBJECT

public:
    QStringList lines;
    QList<LiveValueBatch> batches;

public slots:
    void live(quint64 timestamp, const LiveValueBatch &values)
    {
        batches.append(values);
        QStringList parts;
        // The id prints in hexadecimal without padding, so 26 becomes 1a.
        for (const auto &[id, value] : values)
            parts.append(QStringLiteral("%1=%2:%3")
                             .arg(id.raw(), 0, 16)
                             .arg(QString::fromLatin1(value.typeName()), value.toString()));
        lines.append(QStringLiteral("live %1 [%2]").arg(timestamp).arg(parts.join(QLatin1Char(','))));
    }
    void can(const QString &device, int address, const QList<uint> &data)
    {
        QStringList bytes;
        for (uint byte : data)
            bytes.append(QString::number(byte, 16));
        lines.append(QStringLiteral("can %1 %2 [%3]").arg(device).arg(address).arg(bytes.join(QLatin1Char(','))));
    }
    void notification(const QString &type, const QString &message)
    {
        // The two-argument arg fills both places in one pass, so a %2 inside the type text is not
        // replaced by the message.
        lines.append(QStringLiteral("note %1 %2").arg(type, message));
    }
    void serial(const QByteArray &data)
    {
        lines.append(QStringLiteral("serial %1").arg(QString::fromLatin1(data.toHex())));
    }
};

struct StreamsRig
{
    explicit StreamsRig(const std::string &target,
                        std::chrono::milliseconds eventWait = std::chrono::milliseconds(3000))
    {
        connection.dataStreams = new DataStreams(QString::fromStdString(target));
        connection.dataStreamThread = new QThread;
        streams = connection.dataStreams;
        thread = connection.dataStreamThread;
        // Set while the object still belongs to the calling thread and before the new thread runs.
        streams->setEventWait(eventWait);
        streams->moveToThread(thread);
        QObject::connect(streams, &DataStreams::liveValuesReceived, &collector, &StreamCollector::live,
                         Qt::QueuedConnection);
        QObject::connect(streams, &DataStreams::canMessageReceived, &collector, &StreamCollector::can,
                         Qt::QueuedConnection);
        QObject::connect(streams, &DataStreams::notificationReceived, &collector, &StreamCollector::notification,
                         Qt::QueuedConnection);
        QObject::connect(streams, &DataStreams::serialRxReceived, &collector, &StreamCollector::serial,
                         Qt::QueuedConnection);
        thread->start();
    }

    // Queued, so it returns at once and the slot runs on the stream thread, where the object now
    // lives.
    void run() { QMetaObject::invokeMethod(streams, "run", Qt::QueuedConnection); }

    BackendConnection connection;
    // A QPointer turns null when its object is deleted, whoever deletes it.
    QPointer<DataStreams> streams;
    QPointer<QThread> thread;
    StreamCollector collector;
};
