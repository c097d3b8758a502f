#pragma once

// An in-process device backend for tests and benchmarks: the generated service on 127.0.0.1 with
// each stream scripted by the test. Streams that the script leaves open stay open until the
// client cancels or the backend stops, so a run sees a quiet but live link.

#include "backendservice.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class TestBackend : public api::BackendServiceCommon::Service
{
public:
    template<class T>
    using Script = std::function<void(grpc::ServerContext *, grpc::ServerWriter<T> *, TestBackend &)>;

    Script<api::SignalValues> liveScript;
    Script<api::CANRxMsgGroup> canScript;
    Script<api::Notification> notificationScript;
    Script<api::Rs232Payload> serialScript;
    bool serveSerial = true;

    std::function<grpc::Status(const api::FileData &)> onUploadPreferences;
    std::function<grpc::Status(api::FileData *)> onDownloadPreferences;

    ~TestBackend() override { stop(); }

    // Listens on 127.0.0.1, on the given port or (0) one the system picks; false when it cannot.
    bool start(int port = 0)
    {
        m_stopping = false;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(this);
        // The client pings every 500 ms, with or without calls: a quiet test must not earn a GOAWAY.
        builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
        builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 100);
        builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
        m_server = builder.BuildAndStart();
        return m_server != nullptr && m_port > 0;
    }

    void stop()
    {
        m_stopping = true;
        if (m_server) {
            m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
            m_server->Wait();
            m_server.reset();
        }
    }

    int port() const { return m_port; }
    std::string target() const { return "127.0.0.1:" + std::to_string(m_port); }
    bool stopping() const { return m_stopping; }
    int openStreams() const { return m_openStreams; }

    // Holds a stream open until the client goes or the backend stops.
    void holdOpen(grpc::ServerContext *context)
    {
        while (!context->IsCancelled() && !m_stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    grpc::Status LiveValueStream(grpc::ServerContext *context, const google::protobuf::Empty *,
                                 grpc::ServerWriter<api::SignalValues> *writer) override
    {
        return serve(context, writer, liveScript);
    }
    grpc::Status CanMsgRxStream(grpc::ServerContext *context, const google::protobuf::Empty *,
                                grpc::ServerWriter<api::CANRxMsgGroup> *writer) override
    {
        return serve(context, writer, canScript);
    }
    grpc::Status NotificationStream(grpc::ServerContext *context, const google::protobuf::Empty *,
                                    grpc::ServerWriter<api::Notification> *writer) override
    {
        return serve(context, writer, notificationScript);
    }
    grpc::Status Rs232RxStream(grpc::ServerContext *context, const google::protobuf::Empty *request,
                               grpc::ServerWriter<api::Rs232Payload> *writer) override
    {
        if (!serveSerial)
            return api::BackendServiceCommon::Service::Rs232RxStream(context, request, writer);
        return serve(context, writer, serialScript);
    }
    grpc::Status DownloadPreferences(grpc::ServerContext *, const google::protobuf::Empty *,
                                     api::FileData *response) override
    {
        return onDownloadPreferences ? onDownloadPreferences(response) : grpc::Status::OK;
    }
    grpc::Status UploadPreferences(grpc::ServerContext *, const api::FileData *request,
                                   google::protobuf::Empty *) override
    {
        return onUploadPreferences ? onUploadPreferences(*request) : grpc::Status::OK;
    }

private:
    template<class T>
    grpc::Status serve(grpc::ServerContext *context, grpc::ServerWriter<T> *writer, const Script<T> &script)
    {
        ++m_openStreams;
        if (script)
            script(context, writer, *this);
        holdOpen(context);
        --m_openStreams;
        return grpc::Status::OK;
    }

    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_openStreams{0};
};
