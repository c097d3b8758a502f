/*
 * Pins down the api.BackendServiceCommon interface from two sides. The descriptor tests compare
 * the method list linked into the program with a fixed table of positions, names, message types
 * and streaming flags. The wire tests start a real gRPC server on the loopback interface and call
 * it, either by a bare path string or through the generated stub, and look at the status that
 * comes back. PathBackend supplies the two handlers that the path calls need, and LocalServer ties
 * a service, a server and a client channel together for the length of one test.
 */
#include "testbackend.h"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <google/protobuf/descriptor.h>

#include <QtTest>

// The service as the generated code and the wire see it.
class TestBackendService : public QObject
{
    Q_OBJECT

private slots:
    void methodTable_data();
    void methodTable();
    void methodCount();
    void genericCallOnExactPath_data();
    void genericCallOnExactPath();
    void bareServerBaseAnswersUnimplemented();
};

// One row for each method, in descriptor order, which is the order of declaration in the service
// definition. A method put in the middle shifts the index of those after it, so their rows fail as
// well; one added at the end needs a new row here and a higher number in methodCount. Message
// types are full names with their package, without a leading dot.
void TestBackendService::methodTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("clientStreaming");
    QTest::addColumn<bool>("serverStreaming");
    QTest::newRow("ProgramFactorySettings") << 0 << "ProgramFactorySettings"
                                            << "api.FactorySettings"
                                            << "google.protobuf.Empty" << false << false;
    QTest::newRow("GetFactorySettings") << 1 << "GetFactorySettings"
                                        << "google.protobuf.Empty"
                                        << "api.FactorySettings" << false << false;
    QTest::newRow("GetVersion") << 2 << "GetVersion"
                                << "google.protobuf.Empty"
                                << "api.VersionValue" << false << false;
    QTest::newRow("ListFiles") << 3 << "ListFiles"
                               << "google.protobuf.Empty"
                               << "api.FileInfos" << false << false;
    QTest::newRow("UploadFiles") << 4 << "UploadFiles"
                                 << "api.FileDatas"
                                 << "google.protobuf.Empty" << false << false;
    QTest::newRow("DownloadFiles") << 5 << "DownloadFiles"
                                   << "api.FileNames"
                                   << "api.FileDatas" << false << false;
    QTest::newRow("DownloadScreenshot") << 6 << "DownloadScreenshot"
                                        << "google.protobuf.Empty"
                                        << "api.FileData" << false << false;
    QTest::newRow("DownloadChannelDatabase") << 7 << "DownloadChannelDatabase"
                                             << "google.protobuf.Empty"
                                             << "api.FileData" << false << false;
    QTest::newRow("UploadChannelDatabase") << 8 << "UploadChannelDatabase"
                                           << "api.FileData"
                                           << "google.protobuf.Empty" << false << false;
    QTest::newRow("DownloadPreferences") << 9 << "DownloadPreferences"
                                         << "google.protobuf.Empty"
                                         << "api.FileData" << false << false;
    QTest::newRow("UploadPreferences") << 10 << "UploadPreferences"
                                       << "api.FileData"
                                       << "google.protobuf.Empty" << false << false;
    QTest::newRow("RemoveFiles") << 11 << "RemoveFiles"
                                 << "api.FileNames"
                                 << "google.protobuf.Empty" << false << false;
    QTest::newRow("PutActiveScreen") << 12 << "PutActiveScreen"
                                     << "api.ActiveScreen"
                                     << "google.protobuf.Empty" << false << false;
    QTest::newRow("PutStaticScreen") << 13 << "PutStaticScreen"
                                     << "api.StaticScreen"
                                     << "google.protobuf.Empty" << false << false;
    // The first of four methods that stream from server to client; the others are
    // NotificationStream, CanMsgRxStream and Rs232RxStream.
    QTest::newRow("LiveValueStream") << 14 << "LiveValueStream"
                                     << "google.protobuf.Empty"
                                     << "api.SignalValues" << false << true;
    // The only row with client streaming: the caller sends many SignalValues and gets a single
    // Empty at the end. No row sets both flags.
    QTest::newRow("InjectChannelValues") << 15 << "InjectChannelValues"
                                         << "api.SignalValues"
                                         << "google.protobuf.Empty" << true << false;
    QTest::newRow("NotificationStream") << 16 << "NotificationStream"
                                        << "google.protobuf.Empty"
                                        << "api.Notification" << false << true;
    QTest::newRow("PutNotification") << 17 << "PutNotification"
                                     << "api.Notification"
                                     << "google.protobuf.Empty" << false << false;
    QTest::newRow("GetNotifications") << 18 << "GetNotifications"
                                      << "google.protobuf.Empty"
                                      << "api.Notifications" << false << false;
    QTest::newRow("ClearNotifications") << 19 << "ClearNotifications"
                                        << "google.protobuf.Empty"
                                        << "google.protobuf.Empty" << false << false;
    QTest::newRow("BroadcastEvent") << 20 << "BroadcastEvent"
                                    << "api.EventWithValue"
                                    << "google.protobuf.Empty" << false << false;
    QTest::newRow("CanMsgRxStream") << 21 << "CanMsgRxStream"
                                    << "google.protobuf.Empty"
                                    << "api.CANRxMsgGroup" << false << true;
    QTest::newRow("CanMsgTx") << 22 << "CanMsgTx"
                              << "api.CANBusMsg"
                              << "google.protobuf.Empty" << false << false;
    QTest::newRow("CanMsgRxInject") << 23 << "CanMsgRxInject"
                                    << "api.CANBusMsg"
                                    << "google.protobuf.Empty" << false << false;
    QTest::newRow("CanMsgRx") << 24 << "CanMsgRx"
                              << "api.Index"
                              << "api.CANRxMsg" << false << false;
    QTest::newRow("GetInternalAnalog") << 25 << "GetInternalAnalog"
                                       << "api.InternalAnalog"
                                       << "api.InternalAnalog" << false << false;
    QTest::newRow("SendReceiveEcho") << 26 << "SendReceiveEcho"
                                     << "api.DevEchoMessage"
                                     << "api.AsciiMessage" << false << false;
    QTest::newRow("SetTime") << 27 << "SetTime"
                             << "api.DateTime"
                             << "google.protobuf.Empty" << false << false;
    QTest::newRow("GetTime") << 28 << "GetTime"
                             << "google.protobuf.Empty"
                             << "api.DateTime" << false << false;
    QTest::newRow("SetTimeZone") << 29 << "SetTimeZone"
                                 << "api.TimeZone"
                                 << "google.protobuf.Empty" << false << false;
    QTest::newRow("GetTimeZone") << 30 << "GetTimeZone"
                                 << "google.protobuf.Empty"
                                 << "api.TimeZone" << false << false;
    QTest::newRow("ListTimeZones") << 31 << "ListTimeZones"
                                   << "google.protobuf.Empty"
                                   << "api.TimeZones" << false << false;
    QTest::newRow("SendAnalogSettings") << 32 << "SendAnalogSettings"
                                        << "api.AnalogSettings"
                                        << "google.protobuf.Empty" << false << false;
    QTest::newRow("RunTest") << 33 << "RunTest"
                             << "api.TestCommand"
                             << "api.TestResult" << false << false;
    QTest::newRow("LastRuntimeChannelValues") << 34 << "LastRuntimeChannelValues"
                                              << "google.protobuf.Empty"
                                              << "api.SignalValues" << false << false;
    // Request and response are the same message type, which lets PathBackend copy the name from
    // one to the other. The capitals in USB are part of the method's name, and
    // genericCallOnExactPath depends on them.
    QTest::newRow("ReadFileFromUSBDrive") << 35 << "ReadFileFromUSBDrive"
                                          << "api.FileData"
                                          << "api.FileData" << false << false;
    QTest::newRow("LinRequestData") << 36 << "LinRequestData"
                                    << "api.LinSlave"
                                    << "api.LinPayload" << false << false;
    QTest::newRow("Rs232SendLine") << 37 << "Rs232SendLine"
                                   << "api.Rs232Payload"
                                   << "google.protobuf.Empty" << false << false;
    QTest::newRow("Rs232ReadLastLine") << 38 << "Rs232ReadLastLine"
                                       << "google.protobuf.Empty"
                                       << "api.Rs232Payload" << false << false;
    QTest::newRow("Rs232RxStream") << 39 << "Rs232RxStream"
                                   << "google.protobuf.Empty"
                                   << "api.Rs232Payload" << false << true;
    QTest::newRow("LEDOverride") << 40 << "LEDOverride"
                                 << "api.Leds"
                                 << "google.protobuf.Empty" << false << false;
    QTest::newRow("Reboot") << 41 << "Reboot"
                            << "google.protobuf.Empty"
                            << "google.protobuf.Empty" << false << false;
    QTest::newRow("ListModules") << 42 << "ListModules"
                                 << "google.protobuf.Empty"
                                 << "api.ModuleList" << false << false;
    // Answers with the wrapper type BoolValue where many other commands return Empty, so the reply
    // itself carries a true or false besides the call's status.
    QTest::newRow("SetModuleEnabled") << 43 << "SetModuleEnabled"
                                      << "api.ModuleStateRequest"
                                      << "google.protobuf.BoolValue" << false << false;
    QTest::newRow("ListReplayLogs") << 44 << "ListReplayLogs"
                                    << "google.protobuf.Empty"
                                    << "api.FileInfos" << false << false;
    QTest::newRow("GetLogChannels") << 45 << "GetLogChannels"
                                    << "google.protobuf.StringValue"
                                    << "api.LogChannelIds" << false << false;
    QTest::newRow("StartLogReplay") << 46 << "StartLogReplay"
                                    << "api.LogReplayRequest"
                                    << "google.protobuf.BoolValue" << false << false;
    QTest::newRow("StopLogReplay") << 47 << "StopLogReplay"
                                   << "google.protobuf.Empty"
                                   << "google.protobuf.Empty" << false << false;
    QTest::newRow("GetLogReplayStatus") << 48 << "GetLogReplayStatus"
                                        << "google.protobuf.Empty"
                                        << "api.LogReplayStatus" << false << false;
    QTest::newRow("UploadReplayLog") << 49 << "UploadReplayLog"
                                     << "api.FileData"
                                     << "google.protobuf.BoolValue" << false << false;
    // The last index is 50, one below the count of 51, since indexes start at 0.
    QTest::newRow("RemoveReplayLog") << 50 << "RemoveReplayLog"
                                     << "google.protobuf.StringValue"
                                     << "google.protobuf.BoolValue" << false << false;
}

void TestBackendService::methodTable()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, request);
    QFETCH(QString, response);
    QFETCH(bool, clientStreaming);
    QFETCH(bool, serverStreaming);
    // The generated pool holds the descriptors of the message and service code linked into the
    // program. The lookup wants the full name with the package in front and gives a null pointer
    // when there is no such service.
    const auto *service = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
        "api.BackendServiceCommon");
    QVERIFY(service != nullptr);
    // Checked before the lookup by index, because method() expects an index within 0 to
    // method_count() - 1. QVERIFY leaves the function when it fails, so the line after it is not
    // reached with a bad one.
    QVERIFY(index < service->method_count());
    const google::protobuf::MethodDescriptor *method = service->method(index);
    QCOMPARE(QString::fromStdString(method->name()), name);
    QCOMPARE(QString::fromStdString(method->input_type()->full_name()), request);
    QCOMPARE(QString::fromStdString(method->output_type()->full_name()), response);
    QCOMPARE(method->client_streaming(), clientStreaming);
    QCOMPARE(method->server_streaming(), serverStreaming);
}

// Complements the table: its rows look only at the indexes they name, so a method added at the end
// would pass them all and is noticed only here.
void TestBackendService::methodCount()
{
    const auto *service = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
        "api.BackendServiceCommon");
    QVERIFY(service != nullptr);
    QCOMPARE(service->method_count(), 51);
}

namespace {

// Overrides just two methods. The rest stay with the generated base class, which answers them with
// UNIMPLEMENTED.
class PathBackend : public api::BackendServiceCommon::Service
{
public:
    grpc::Status LEDOverride(grpc::ServerContext *, const api::Leds *, google::protobuf::Empty *) override
    {
        ++ledCalls;
        return grpc::Status::OK;
    }
    grpc::Status ReadFileFromUSBDrive(grpc::ServerContext *, const api::FileData *request,
                                      api::FileData *response) override
    {
        // The echoed name shows that the request was parsed and reached this handler, and the
        // fixed data shows that the answer was made here.
        response->set_name(request->name());
        response->set_data("usb");
        return grpc::Status::OK;
    }
    // Atomic because gRPC runs the handlers on threads of its own while the test reads the count
    // from the main thread.
    std::atomic<int> ledCalls{0};
};

// A server on a free local port with a channel to it. The service is only pointed to, not owned,
// so it must be declared before the LocalServer in a test and thereby outlive it.
struct LocalServer
{
    explicit LocalServer(grpc::Service *service)
    {
        grpc::ServerBuilder builder;
        // Port 0 asks the system for any free port, so tests running side by side do not collide.
        // The number chosen is written to port during BuildAndStart, not by this call.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(service);
        server = builder.BuildAndStart();
        // Has to follow BuildAndStart, as port is still 0 until then and the address would lead
        // nowhere.
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
    }
    // The deadline is the present moment, so calls still open are cancelled at once instead of
    // being waited for.
    ~LocalServer() { server->Shutdown(std::chrono::system_clock::now()); }
    int port = 0;
    std::unique_ptr<grpc::Server> server;
    std::shared_ptr<grpc::Channel> channel;
};

// One unary call by path alone, with no generated stub between: what a backend of another make sees.
grpc::Status genericCall(const std::shared_ptr<grpc::Channel> &channel, const std::string &path,
                         const google::protobuf::Message &request, grpc::ByteBuffer *response)
{
    // The generic stub knows nothing of the service: it sends the bytes it is given to the path it
    // is given.
    grpc::GenericStub stub(channel);
    grpc::CompletionQueue queue;
    grpc::ClientContext context;
    // A limit of five seconds, so a server that does not answer ends the call with an error status
    // and the wait on the queue below comes to an end.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    grpc::ByteBuffer sent;
    bool own = false;
    // Turns the message into raw bytes here, since the generic stub does not do it. The last
    // argument only reports who owns the buffer and is not used further.
    grpc::SerializationTraits<google::protobuf::Message>::Serialize(request, &sent, &own);
    auto call = stub.PrepareUnaryCall(&context, path, sent, &queue);
    // PrepareUnaryCall only sets the call up; nothing goes out before this.
    call->StartCall();
    grpc::Status status;
    // Asks for the response and the status together. Both are written in the background, so they
    // must stay alive until the queue returns the tag. With a single operation pending, the value
    // 1 is a mere marker and is not compared afterwards.
    call->Finish(response, &status, reinterpret_cast<void *>(1));
    void *tag = nullptr;
    bool ok = false;
    // Blocks until Finish has completed; only then may status and response be read.
    queue.Next(&tag, &ok);
    queue.Shutdown();
    // A completion queue must be shut down and emptied before it is destroyed, so this takes out
    // whatever is left until Next returns false.
    while (queue.Next(&tag, &ok)) {
    }
    return status;
}

} // namespace

// A gRPC path is a slash, the full service name, a slash and the method name, and it is matched
// letter by letter. The two refused rows differ from the served ones only in case: Led for LED,
// and Usb for USB.
void TestBackendService::genericCallOnExactPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("served");
    QTest::newRow("LEDOverride") << "/api.BackendServiceCommon/LEDOverride" << true;
    QTest::newRow("ReadFileFromUSBDrive") << "/api.BackendServiceCommon/ReadFileFromUSBDrive" << true;
    QTest::newRow("other capitalisation") << "/api.BackendServiceCommon/LedOverride" << false;
    QTest::newRow("USB lower case") << "/api.BackendServiceCommon/ReadFileFromUsbDrive" << false;
}

void TestBackendService::genericCallOnExactPath()
{
    QFETCH(QString, path);
    QFETCH(bool, served);
    // Made anew for each row, so the call count starts at 0, and declared before the server that
    // points to it.
    PathBackend backend;
    LocalServer server(&backend);
    // A port still at 0 would mean that the server could not listen.
    QVERIFY(server.port > 0);
    grpc::ByteBuffer response;
    // An empty body parses as any request; the file request carries a name to echo.
    api::FileData request;
    // Matches both spellings of the file method; the two LED rows send the message without a name.
    if (path.contains(QLatin1String("File")))
        request.set_name("a.txt");
    const grpc::Status status = genericCall(server.channel, path.toStdString(), request, &response);
    if (!served) {
        // An unknown path is refused before any handler runs, so there is no response to decode
        // and the row ends here.
        QCOMPARE(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
        return;
    }
    QVERIFY2(status.ok(), status.error_message().c_str());
    if (path.endsWith(QLatin1String("LEDOverride"))) {
        QCOMPARE(backend.ledCalls.load(), 1);
    } else {
        api::FileData file;
        // The reply arrived as raw bytes and has to be parsed by hand, just as the request was
        // serialised by hand.
        QVERIFY(grpc::SerializationTraits<api::FileData>::Deserialize(&response, &file).ok());
        QCOMPARE(file.name(), std::string("a.txt"));
        QCOMPARE(file.data(), std::string("usb"));
    }
}

// Registers the generated base class itself, with nothing overridden, and tries a unary call, a
// server stream and a client stream. Each must end in the same status code, whichever way its
// messages would flow.
void TestBackendService::bareServerBaseAnswersUnimplemented()
{
    api::BackendServiceCommon::Service bare;
    LocalServer server(&bare);
    auto stub = api::BackendServiceCommon::NewStub(server.channel);

    // Asked twice to show that a refusal leaves the server and channel usable. The context is made
    // inside the loop because a ClientContext serves one call only.
    for (int i = 0; i < 2; ++i) {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        api::VersionValue version;
        const grpc::Status status = stub->GetVersion(&context, google::protobuf::Empty(), &version);
        // 12 is the number that UNIMPLEMENTED has on the wire. The message and details are checked
        // to be empty as well, so the code is all that a caller can go by.
        QCOMPARE(int(status.error_code()), 12);
        QVERIFY(status.error_message().empty());
        QVERIFY(status.error_details().empty());
    }
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        auto reader = stub->LiveValueStream(&context, google::protobuf::Empty());
        api::SignalValues values;
        // The stream ends without a single message, so the first Read is already false. The reason
        // for that is known only from Finish.
        QVERIFY(!reader->Read(&values));
        QCOMPARE(int(reader->Finish().error_code()), 12);
    }
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        google::protobuf::Empty response;
        // The writer keeps pointers to the context and the response, so both are declared before
        // it and outlive it.
        auto writer = stub->InjectChannelValues(&context, &response);
        // Closes the client's side without sending a value. Its result is not looked at, since the
        // server may have ended the call by then; the status from Finish decides.
        writer->WritesDone();
        QCOMPARE(int(writer->Finish().error_code()), 12);
    }
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestBackendService)
#include "tst_backendservice.moc"
