#pragma once

#include "backendservice.grpc.pb.h"
#include "datastreams.h"

#include <grpcpp/grpcpp.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDebug>
#include <QObject>
#include <QThread>

#include <chrono>
#include <memory>
#include <string>

// One connection to a device backend, made and owned by a product's client class.
struct BackendConnection
{
    BackendConnection() = default;
    BackendConnection(const BackendConnection &) = delete;
    BackendConnection &operator=(const BackendConnection &) = delete;
    ~BackendConnection() { stopDataStreams(); }

    // Stops the streams and releases them with their thread. The streams object is deleted on its
    // own thread as that thread finishes; a thread still running past the wait is never destroyed
    // but deletes itself once it ends (through the event loop of the thread that called this).
    void stopDataStreams(std::chrono::milliseconds wait = std::chrono::milliseconds(3500));

    DataStreams *dataStreams = nullptr;
    QThread *dataStreamThread = nullptr;
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<api::BackendServiceCommon::Stub> stub;
};

// Base of a client of the device backend: exchanges the preference bytes and turns the data
// streams' batch count into a live data rate. A derived class makes the connection.
class CommunicationsCommon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float liveDataRateHz READ liveDataRateHz NOTIFY liveDataRateHzChanged)
    Q_PROPERTY(bool forceLocalhostConnection READ forceLocalhostConnection WRITE set_forceLocalhostConnection NOTIFY
                   forceLocalhostConnectionChanged)

public:
    explicit CommunicationsCommon(QObject *parent = nullptr);

    float liveDataRateHz() const { return m_liveDataRateHz; }
    bool forceLocalhostConnection() const { return m_forceLocalhostConnection; }
    bool set_liveDataRateHz(float liveDataRateHz);

    virtual BackendConnection *backendConnection() = 0;

signals:
    void liveDataRateHzChanged(float liveDataRateHz);
    void forceLocalhostConnectionChanged(bool forceLocalhostConnection);
    void preferencesDownloaded(const QByteArray &data);

public slots:
    bool set_forceLocalhostConnection(bool forceLocalhostConnection);
    void downloadPreferences();
    void uploadPreferences(const QByteArray &data);

protected slots:
    void updateDataRate();

protected:
    template<typename Request, typename Response>
    bool callUnaryRpc(api::BackendServiceCommon::Stub *stub,
                      grpc::Status (api::BackendServiceCommon::Stub::*method)(grpc::ClientContext *, const Request &,
                                                                              Response *),
                      const Request &request, Response *response, const char *methodName);

    QDeadlineTimer deadlineTimer{0, Qt::CoarseTimer};

private:
    float m_liveDataRateHz = 0;
    bool m_forceLocalhostConnection = false;
    qint64 m_lastLiveValueBatchCount = 0;
};

template<typename Request, typename Response>
bool CommunicationsCommon::callUnaryRpc(api::BackendServiceCommon::Stub *stub,
                                        grpc::Status (api::BackendServiceCommon::Stub::*method)(grpc::ClientContext *,
                                                                                                const Request &,
                                                                                                Response *),
                                        const Request &request, Response *response, const char *methodName)
{
    Q_ASSERT(thread() == QThread::currentThread());
    BackendConnection *connection = backendConnection();
    if (connection == nullptr || stub == nullptr)
        return false;
    if (!connection->channel || connection->channel->GetState(true) != GRPC_CHANNEL_READY) {
        // The channel goes on connecting; a later call may find it ready.
        qInfo().noquote() << methodName << "rpc not sent: channel not ready";
        return false;
    }
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    const grpc::Status status = (stub->*method)(&context, request, response);
    if (!status.ok()) {
        qInfo() << QString::fromLatin1(methodName).append(QLatin1String(" rpc failed."))
                << status.error_message().c_str() << static_cast<int>(status.error_code())
                << status.error_details().c_str();
        return false;
    }
    return true;
}
