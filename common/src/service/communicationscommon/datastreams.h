#pragma once

#include "backendservice.grpc.pb.h"
#include "kavoriid.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

using LiveValueBatch = QList<std::pair<KavoriId, QVariant>>;

// Receives the backend's four server streams on one completion queue in a thread of its own and
// re-emits every message as a Qt signal. The owner moves it to a dedicated thread, invokes run()
// there and stops it with a direct shutdown() call from any thread.
class DataStreams : public QObject
{
    Q_OBJECT

public:
    explicit DataStreams(QString target, QObject *parent = nullptr);
    ~DataStreams() override;

    qint64 liveValueBatchCount() const { return m_liveValueBatchCount.load(); }
    bool running() const { return m_running.load(); }
    bool waitFailed() const { return m_waitFailed.load(); }

    // How long the event loop waits for the next event before it ends the run: the only liveness
    // check of a quiet link, and the bound of a stop that finds nothing arriving.
    void setEventWait(std::chrono::milliseconds wait) { m_eventWait = wait; }

    static void registerMetaTypes();

public slots:
    void run();
    void shutdown();

signals:
    void liveValuesReceived(quint64 monotonicTimestampMs, const LiveValueBatch &values);
    void canMessageReceived(const QString &device, int address, const QList<uint> &data);
    void notificationReceived(const QString &type, const QString &message);
    void serialRxReceived(const QByteArray &data);

private:
    enum StreamTag {
        LiveTag = 1,
        CanTag = 2,
        NotificationTag = 3,
        SerialTag = 4
    };

    struct Buffers;

    void handleEvent(int tag, Buffers &buffers);
    // Starts the stream's next read unless a shutdown has been asked for; gRPC aborts on an
    // operation started on a queue that is shut down.
    bool startRead(int tag, Buffers &buffers);
    void shutdownQueueLocked();
    void exitSequence();

    std::atomic<qint64> m_liveValueBatchCount{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_waitFailed{false};
    QString m_target;
    std::atomic<bool> m_shutdownRequested{false};
    std::chrono::milliseconds m_eventWait{3000};

    // One mutex over the queue, its shut-down state, the shutdown request and every call or read
    // started on the queue: shutdown() from another thread can then never slip between the
    // check of the request and the start of an operation.
    std::mutex m_queueMutex;
    std::unique_ptr<grpc::CompletionQueue> m_queue;
    bool m_queueShutDown = false;

    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<api::BackendServiceCommon::Stub> m_stub;
    std::array<std::unique_ptr<grpc::ClientContext>, 4> m_contexts;
    std::unique_ptr<grpc::ClientAsyncReader<api::SignalValues>> m_liveReader;
    std::unique_ptr<grpc::ClientAsyncReader<api::CANRxMsgGroup>> m_canReader;
    std::unique_ptr<grpc::ClientAsyncReader<api::Notification>> m_notificationReader;
    std::unique_ptr<grpc::ClientAsyncReader<api::Rs232Payload>> m_serialReader;
    // A stream's first event only says that its call has started: nothing is converted for it.
    std::array<bool, 4> m_started{};
    LiveValueBatch m_batch;
};

Q_DECLARE_METATYPE(LiveValueBatch)
