/*
 * Receives four backend streams over gRPC on one thread and turns their messages into Qt signals.
 * run() connects, opens the streams on a shared completion queue and loops: an event carries the
 * tag of its stream, and handleEvent() converts the message, starts the next read and emits. The
 * loop ends on a shutdown request, a timeout or the failure of any stream but the serial one;
 * exitSequence() then cancels and drains what is left. shutdown() may come from another thread, so
 * m_queueMutex guards the queue and the start of reads.
 */
#include "datastreams.h"

#include <grpcpp/grpcpp.h>

#include <QDebug>
#include <QMetaType>

#include <pthread.h>

namespace {

// Carries a stream's number in the pointer value itself: tag 2 becomes address 2. It is never
// dereferenced, and run() casts it back.
void *tagPointer(int tag)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(tag));
}

const char *streamName(int tag)
{
    switch (tag) {
    case 1:
        return "LiveValueStream";
    case 2:
        return "CanMsgRxStream";
    case 3:
        return "NotificationStream";
    case 4:
        return "Rs232RxStream";
    default:
        return "unknown stream";
    }
}

} // namespace

// One message per stream, so that a read can be outstanding on each of them at once without
// sharing memory.
struct DataStreams::Buffers
{
    api::SignalValues live;
    api::CANRxMsgGroup can;
    api::Notification notification;
    api::Rs232Payload serial;
};

DataStreams::DataStreams(QString target, QObject *parent) : QObject(parent), m_target(std::move(target)) { }

DataStreams::~DataStreams()
{
    // Readers before contexts, highest tag first, then stub, channel and any queue left.
    m_serialReader.reset();
    m_notificationReader.reset();
    m_canReader.reset();
    m_liveReader.reset();
    for (int i = 3; i >= 0; --i)
        m_contexts[static_cast<size_t>(i)].reset();
    m_stub.reset();
    m_channel.reset();
    std::lock_guard lock(m_queueMutex);
    m_queue.reset();
}

void DataStreams::registerMetaTypes()
{
    qRegisterMetaType<KavoriId>();
    qRegisterMetaType<LiveValueBatch>();
    qRegisterMetaType<QList<uint>>();
}

void DataStreams::run()
{
    // Linux keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), "Data Stream RX");
    Q_ASSERT_X(!m_running, "DataStreams::run", "!running");
    registerMetaTypes();

    grpc::ChannelArguments arguments;
    // Raises gRPC's 4 MB default to 20,971,520 bytes. A larger message fails its read, which ends
    // the run unless it came on the serial stream.
    arguments.SetMaxReceiveMessageSize(20 * 1024 * 1024);
    arguments.SetInt("grpc.min_reconnect_backoff_ms", 500);
    arguments.SetInt("grpc.max_reconnect_backoff_ms", 1000);
    // A ping after 500 ms and another 500 ms to answer it mean that a dead link shows after about
    // a second.
    arguments.SetInt("grpc.keepalive_time_ms", 500);
    arguments.SetInt("grpc.keepalive_timeout_ms", 500);
    arguments.SetInt("grpc.keepalive_permit_without_calls", 1);
    m_stub.reset();
    m_channel = grpc::CreateCustomChannel(m_target.toStdString(), grpc::InsecureChannelCredentials(), arguments);
    m_stub = api::BackendServiceCommon::NewStub(m_channel);

    m_running.exchange(true);
    m_shutdownRequested.exchange(false);
    m_waitFailed.exchange(false);

    // The outcome does not matter: a backend that is not there shows itself as failed streams.
    const auto readyDeadline = std::chrono::system_clock::now() + std::chrono::milliseconds(500);
    // GetState(true) also makes an idle channel start connecting. The steps from idle through
    // connecting to ready share the one 500 ms deadline.
    for (;;) {
        const grpc_connectivity_state state = m_channel->GetState(true);
        if (state == GRPC_CHANNEL_READY || !m_channel->WaitForStateChange(state, readyDeadline))
            break;
    }

    {
        std::lock_guard lock(m_queueMutex);
        m_queue = std::make_unique<grpc::CompletionQueue>();
        m_queueShutDown = false;
    }
    qInfo("Data Stream Start");

    // gRPC writes into these while reads are outstanding, so they have to outlive them:
    // exitSequence() drains the queue before run() returns.
    Buffers buffers;
    const google::protobuf::Empty request;
    m_started.fill(false);
    {
        std::lock_guard lock(m_queueMutex);
        for (int tag = LiveTag; tag <= SerialTag; ++tag) {
            auto &context = m_contexts[static_cast<size_t>(tag - 1)];
            context = std::make_unique<grpc::ClientContext>();
            // Catches a shutdown() that came after the queue was made but before this lock was
            // taken. No call may be started on a queue that is shut down, and the loop below then
            // ends before it uses a reader.
            if (m_shutdownRequested)
                continue;
            grpc::CompletionQueue *queue = m_queue.get();
            switch (tag) {
            case LiveTag:
                m_liveReader = m_stub->AsyncLiveValueStream(context.get(), request, queue, tagPointer(tag));
                break;
            case CanTag:
                m_canReader = m_stub->AsyncCanMsgRxStream(context.get(), request, queue, tagPointer(tag));
                break;
            case NotificationTag:
                m_notificationReader = m_stub->AsyncNotificationStream(context.get(), request, queue, tagPointer(tag));
                break;
            case SerialTag:
                m_serialReader = m_stub->AsyncRs232RxStream(context.get(), request, queue, tagPointer(tag));
                break;
            }
        }
    }

    for (;;) {
        if (m_shutdownRequested)
            break;
        m_batch.clear();
        void *tagValue = nullptr;
        bool ok = false;
        const auto status = m_queue->AsyncNext(&tagValue, &ok, std::chrono::system_clock::now() + m_eventWait);
        const int tag = static_cast<int>(reinterpret_cast<intptr_t>(tagValue));
        if (ok) {
            if (status == grpc::CompletionQueue::SHUTDOWN) {
                qInfo("Data Stream Shutdown");
                m_running.exchange(false);
                break;
            }
            if (status == grpc::CompletionQueue::GOT_EVENT) {
                handleEvent(tag, buffers);
                continue;
            }
            qInfo("Data Stream Timeout");
            m_running.exchange(false);
            m_waitFailed.exchange(true);
            break;
        }
        // The serial stream is optional: its failure drops only its own reader and context, the
        // reader first because it uses the context, and the other streams go on.
        if (tag == SerialTag) {
            qInfo("Rs232RxStream not supported by device, serial console disabled");
            m_serialReader.reset();
            m_contexts[SerialTag - 1].reset();
            continue;
        }
        // A timeout gets here too: AsyncNext then leaves the tag null and ok false, so there is no
        // stream to name and the run ends.
        if (status == grpc::CompletionQueue::GOT_EVENT)
            qWarning("%s ended: the backend closed it, the link broke or a message could not be read", streamName(tag));
        qInfo("Data stream shutdown before waiting for next event");
        m_running.exchange(false);
        m_waitFailed.exchange(true);
        break;
    }
    exitSequence();
}

void DataStreams::exitSequence()
{
    qInfo("Data Stream Exit Start");
    {
        std::lock_guard lock(m_queueMutex);
        shutdownQueueLocked();
    }
    m_running.exchange(false);
    // Cancelling makes pending reads come back with ok false; without it the drain below could
    // wait on a quiet stream for ever.
    for (auto &context : m_contexts) {
        if (context)
            context->TryCancel();
    }
    // Every operation still outstanding comes back before the queue may go.
    void *tag = nullptr;
    bool ok = false;
    while (m_queue->Next(&tag, &ok)) {
    }
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.reset();
    }
    m_liveReader.reset();
    m_canReader.reset();
    m_notificationReader.reset();
    m_serialReader.reset();
    for (auto &context : m_contexts)
        context.reset();
    qInfo("Data Stream Exit End");
}

// The caller must hold m_queueMutex. The flag lets both shutdown() and exitSequence() ask while
// the queue is shut down just once.
void DataStreams::shutdownQueueLocked()
{
    if (m_queue && !m_queueShutDown) {
        m_queue->Shutdown();
        m_queueShutDown = true;
    }
}

// Returns without waiting for the run to end. The loop notices at its next event or when
// m_eventWait runs out, and cancels the calls from its own thread.
void DataStreams::shutdown()
{
    std::lock_guard lock(m_queueMutex);
    m_shutdownRequested.exchange(true);
    shutdownQueueLocked();
}

// Test and read share one lock so that shutdown() cannot slip in between, since gRPC forbids new
// operations on a queue that is shut down. After a refusal the loop ends at its next check.
bool DataStreams::startRead(int tag, Buffers &buffers)
{
    std::lock_guard lock(m_queueMutex);
    if (m_shutdownRequested || m_queueShutDown)
        return false;
    switch (tag) {
    case LiveTag:
        m_liveReader->Read(&buffers.live, tagPointer(tag));
        break;
    case CanTag:
        m_canReader->Read(&buffers.can, tagPointer(tag));
        break;
    case NotificationTag:
        m_notificationReader->Read(&buffers.notification, tagPointer(tag));
        break;
    case SerialTag:
        m_serialReader->Read(&buffers.serial, tagPointer(tag));
        break;
    default:
        return false;
    }
    return true;
}

void DataStreams::handleEvent(int tag, Buffers &buffers)
{
    if (tag < LiveTag || tag > SerialTag)
        return;
    if (tag == SerialTag && !m_serialReader)
        return;
    // The first event of a tag reports that the call was opened, later ones a received message.
    // Tags count from 1, the array from 0.
    bool &started = m_started[static_cast<size_t>(tag - 1)];
    if (!started) {
        // The call has started; its buffer holds no message yet.
        started = true;
        startRead(tag, buffers);
        return;
    }

    // gRPC owns the buffer again once the next read is started: convert it first.
    switch (tag) {
    case LiveTag: {
        const api::SignalValues &message = buffers.live;
        m_batch.reserve(message.livevalue_size());
        for (const api::SignalValue &value : message.livevalue()) {
            const KavoriId id(value.channelid());
            if (id.isString())
                m_batch.append({id, QVariant(QString::fromStdString(value.valuestr()))});
            else
                m_batch.append({id, QVariant(value.value())});
        }
        const quint64 timestamp = message.timestamp();
        startRead(tag, buffers);
        emit liveValuesReceived(timestamp, m_batch);
        // Counts messages, not values: a batch of 50 channels adds 1. The live data rate is worked
        // out from this.
        m_liveValueBatchCount.fetch_add(1);
        break;
    }
    case CanTag: {
        struct Frame
        {
            QString device;
            int address;
            QList<uint> data;
        };
        QList<Frame> frames;
        frames.reserve(buffers.can.msgs_size());
        for (const api::CANRxMsg &element : buffers.can.msgs()) {
            const api::CANBusMsg &frame = element.msg();
            QList<uint> bytes;
            bytes.reserve(static_cast<qsizetype>(frame.data().size()));
            // Reading as unsigned char keeps bytes above 127 positive: 0xFF is appended as 255,
            // not as a sign-extended -1.
            for (unsigned char byte : frame.data())
                bytes.append(byte);
            frames.append({QString::fromStdString(frame.device()), static_cast<int>(frame.id()), bytes});
        }
        startRead(tag, buffers);
        for (const Frame &frame : frames)
            emit canMessageReceived(frame.device, frame.address, frame.data);
        break;
    }
    case NotificationTag: {
        const QString type = QString::number(static_cast<int>(buffers.notification.type()));
        const QString message = QString::fromStdString(buffers.notification.message());
        startRead(tag, buffers);
        emit notificationReceived(type, message);
        break;
    }
    case SerialTag: {
        QByteArray bytes;
        bytes.reserve(buffers.serial.data_size());
        // Only the low byte of each 32-bit element is kept: 0x141 gives 0x41.
        for (uint32_t element : buffers.serial.data())
            bytes.append(static_cast<char>(element & 0xFFu));
        startRead(tag, buffers);
        emit serialRxReceived(bytes);
        break;
    }
    }
}
