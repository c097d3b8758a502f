/*
 * Measures the client side of the backend link against a TestBackend started in the same program:
 * the round trip of a preferences download, the rate at which live batches cross the data streams,
 * and the delay from a write to its signal. The stream benchmarks share a fixture that puts the
 * streams and a receiver on threads of their own, while a script on the backend feeds them,
 * steered by atomics the main thread sets. main() registers the meta types first and runs no event
 * loop, so results arrive through direct connections or on the fixture's threads.
 */
#include "communicationscommon.h"
#include "datastreams.h"
#include "testbackend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Gives CommunicationsCommon a connection record that the benchmark fills with its own channel and
// stub.
class BenchClient : public CommunicationsCommon
{
public:
    BackendConnection *backendConnection() override { return &record; }
    BackendConnection record;
};

// Takes the samples by value because it sorts them; with none it sets no counters. Both figures
// are picked by index, without interpolation: of 2000 sorted samples the median is samples[1000]
// and the p99 samples[1980].
void putPercentiles(benchmark::State &state, std::vector<double> samples, const char *unit)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters[std::string("median_") + unit] = samples[samples.size() / 2];
    state.counters[std::string("p99_") + unit] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// Target: median below 1 ms.
void BM_DownloadPreferencesRoundTrip(benchmark::State &state)
{
    TestBackend backend;
    const std::string preferences(4096, 'p');
    backend.onDownloadPreferences = [&preferences](api::FileData *file) {
        file->set_data(preferences);
        return grpc::Status::OK;
    };
    if (!backend.start()) {
        state.SkipWithError("no loopback backend");
        return;
    }
    BenchClient client;
    client.record.channel = grpc::CreateChannel(backend.target(), grpc::InsecureChannelCredentials());
    client.record.stub = api::BackendServiceCommon::NewStub(client.record.channel);
    // gRPC channels connect lazily, so waiting here keeps the connection set-up out of the first
    // sample.
    client.record.channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(5));
    qint64 bytes = 0;
    QObject::connect(&client, &CommunicationsCommon::preferencesDownloaded,
                     [&bytes](const QByteArray &data) { bytes += data.size(); });
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        client.downloadPreferences();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // The downloads must have delivered all their bytes by the end of the loop: 2000 iterations of
    // 4096 bytes make 8,192,000.
    if (bytes != qint64(preferences.size()) * qint64(micros.size()))
        state.SkipWithError("a download failed");
    putPercentiles(state, micros, "us");
}
BENCHMARK(BM_DownloadPreferencesRoundTrip)->Iterations(2000);

// The streams and a queued receiver on a thread of its own, as an owner wires them.
struct StreamsUnderLoad
{
    explicit StreamsUnderLoad(TestBackend &backend)
    {
        streams = new DataStreams(QString::fromStdString(backend.target()));
        thread = new QThread;
        streams->moveToThread(thread);
        receiver.moveToThread(&receiverThread);
        receiverThread.start();
        thread->start();
        // Queued, so that run() executes on the streams' thread and not on the constructor's.
        QMetaObject::invokeMethod(streams, "run", Qt::QueuedConnection);
        // Holds the caller until the streams run and the backend counts at least four open, which
        // leaves the set-up out of the timing.
        while (!streams->running() || backend.openStreams() < 4)
            QThread::msleep(1);
    }
    ~StreamsUnderLoad()
    {
        // The destructor doesn't delete the two raw pointers itself: it hands them to a temporary
        // record and leaves the shutdown to stopDataStreams().
        BackendConnection record;
        record.dataStreams = streams;
        record.dataStreamThread = thread;
        record.stopDataStreams();
        receiverThread.quit();
        // A QThread must not be destroyed while it runs, and receiverThread is a member, so its
        // end is awaited here.
        receiverThread.wait();
    }
    DataStreams *streams = nullptr;
    QThread *thread = nullptr;
    QThread receiverThread;
    QObject receiver;
};

// Target: at least 5,000 batches/s of 200 values, five times a 1 kHz device.
void BM_DataStreamsBatches(benchmark::State &state)
{
    constexpr int perRound = 2000;
    TestBackend backend;
    std::atomic<int> pending{0};
    api::SignalValues batch;
    for (int v = 0; v < 200; ++v) {
        api::SignalValue *value = batch.add_livevalue();
        // Every tenth value carries an extra high bit in its id, 20 of the 200: v = 10 gives
        // 0x4000000A, v = 11 just 11.
        value->set_channelid(uint32_t(v) | ((v % 10 == 0) ? 0x40000000u : 0u));
        value->set_value(v * 0.5);
        value->set_valuestr("text");
    }
    backend.liveScript = [&](auto *context, auto *writer, TestBackend &b) {
        while (!context->IsCancelled() && !b.stopping()) {
            if (pending.load() > 0) {
                --pending;
                writer->Write(batch);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    };
    if (!backend.start()) {
        state.SkipWithError("no loopback backend");
        return;
    }
    StreamsUnderLoad load(backend);
    std::atomic<qint64> received{0};
    std::atomic<qint64> values{0};
    QObject::connect(
        load.streams, &DataStreams::liveValuesReceived, &load.receiver,
        [&](quint64, const LiveValueBatch &list) {
            // The size is added before the batch is counted, so once the main thread sees the last
            // batch in received, values already includes it. The other way round, the check at the
            // end could read 200 too few.
            values += list.size();
            ++received;
        },
        Qt::QueuedConnection);
    qint64 target = 0;
    for (auto _ : state) {
        // received is never reset, so the target accumulates too: the third round waits for 6000.
        target += perRound;
        pending += perRound;
        while (received.load() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    state.SetItemsProcessed(received.load());
    state.counters["batches_per_s"] = benchmark::Counter(double(received.load()), benchmark::Counter::kIsRate);
    if (values.load() != received.load() * 200)
        state.SkipWithError("a batch arrived short");
}
// Real time, because the main thread mostly sleeps while other threads do the work; a rate over
// its CPU time would come out far too high.
BENCHMARK(BM_DataStreamsBatches)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// From the backend's write to the signal on the streams thread, one message a millisecond.
void BM_SendToSignalLatency(benchmark::State &state)
{
    constexpr int messages = 2000;
    TestBackend backend;
    std::atomic<bool> go{false};
    backend.liveScript = [&](auto *context, auto *writer, TestBackend &b) {
        while (!go.load() && !context->IsCancelled() && !b.stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto next = Clock::now();
        for (int i = 0; i < messages && !context->IsCancelled() && !b.stopping(); ++i) {
            api::SignalValues message;
            message.set_timestamp(uint64_t(Clock::now().time_since_epoch().count()));
            message.add_livevalue()->set_channelid(1);
            writer->Write(message);
            // The schedule advances from the previous due time, not from the end of the write, so
            // one late message doesn't delay all that follow.
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    };
    if (!backend.start()) {
        state.SkipWithError("no loopback backend");
        return;
    }
    std::vector<double> micros;
    micros.reserve(messages);
    std::atomic<int> received{0};
    // Declared after micros and received, so it is destroyed first and the streams are shut down
    // while the slot's captures still exist.
    StreamsUnderLoad load(backend);
    QObject::connect(
        load.streams, &DataStreams::liveValuesReceived, load.streams,
        [&](quint64 sent, const LiveValueBatch &) {
            const auto now = uint64_t(Clock::now().time_since_epoch().count());
            // Sender and slot read the same steady clock, so the tick counts can be subtracted.
            // The division takes a tick as a nanosecond: 250,000 ticks give 250 us.
            micros.push_back(double(now - sent) / 1000.0);
            ++received;
        },
        Qt::DirectConnection);
    for (auto _ : state) {
        go = true;
        while (received.load() < messages)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    putPercentiles(state, micros, "us");
}
// One iteration only: the script sends its 2000 messages once, and a second pass would find
// received already at the limit and time nothing.
BENCHMARK(BM_SendToSignalLatency)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DataStreams::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
