#include "communicationscommon.h"

#include "propertysetter.h"

#include <QPointer>

void BackendConnection::stopDataStreams(std::chrono::milliseconds wait)
{
    if (dataStreams == nullptr || dataStreamThread == nullptr)
        return;
    QPointer<DataStreams> streams = dataStreams;
    QThread *thread = dataStreamThread;
    dataStreams = nullptr;
    dataStreamThread = nullptr;

    // Worker objects die on their own thread: the thread's finish runs the deferred deletion.
    QObject::connect(thread, &QThread::finished, streams.data(), &QObject::deleteLater, Qt::DirectConnection);
    // shutdown() is built for a call from any thread; a queued call would wait for the run to end.
    streams->shutdown();
    thread->quit();
    if (!thread->wait(QDeadlineTimer(wait, Qt::CoarseTimer))) {
        qInfo("Data stream thread did not exit in time");
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return;
    }
    // A thread that never ran emitted no finish: nothing else will delete its object.
    delete streams.data();
    delete thread;
}

CommunicationsCommon::CommunicationsCommon(QObject *parent) : QObject(parent)
{
    DataStreams::registerMetaTypes();
}

bool CommunicationsCommon::set_liveDataRateHz(float liveDataRateHz)
{
    return assignAndNotify(this, m_liveDataRateHz, liveDataRateHz, &CommunicationsCommon::liveDataRateHzChanged);
}

bool CommunicationsCommon::set_forceLocalhostConnection(bool forceLocalhostConnection)
{
    return assignAndNotify(this, m_forceLocalhostConnection, forceLocalhostConnection,
                           &CommunicationsCommon::forceLocalhostConnectionChanged);
}

void CommunicationsCommon::downloadPreferences()
{
    BackendConnection *connection = backendConnection();
    if (connection == nullptr)
        return;
    const google::protobuf::Empty request;
    api::FileData response;
    if (!callUnaryRpc(connection->stub.get(), &api::BackendServiceCommon::Stub::DownloadPreferences, request, &response,
                      "DownloadPreferences"))
        return;
    const std::string &data = response.data();
    emit preferencesDownloaded(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
}

void CommunicationsCommon::uploadPreferences(const QByteArray &data)
{
    BackendConnection *connection = backendConnection();
    if (connection == nullptr)
        return;
    qInfo("Uploading preferences...");
    api::FileData request;
    request.set_data(data.constData(), static_cast<size_t>(data.size()));
    google::protobuf::Empty response;
    callUnaryRpc(connection->stub.get(), &api::BackendServiceCommon::Stub::UploadPreferences, request, &response,
                 "UploadPreferences");
}

void CommunicationsCommon::updateDataRate()
{
    BackendConnection *connection = backendConnection();
    if (connection == nullptr || connection->dataStreams == nullptr)
        return;
    const qint64 count = connection->dataStreams->liveValueBatchCount();
    // A new streams object counts from 0 again: its count is the batches since it began.
    const qint64 batches = count < m_lastLiveValueBatchCount ? count : count - m_lastLiveValueBatchCount;
    set_liveDataRateHz(static_cast<float>(batches));
    m_lastLiveValueBatchCount = count;
}
