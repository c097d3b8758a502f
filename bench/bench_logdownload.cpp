// The log download against a unit on loopback. Targets: a 256 MiB log at 150 MB/s or more, end to
// end (request, file committed, digest checked); the check of 200 local copies reads them at disk
// cache speed when their digests are not known yet, and reads nothing, in under 5 ms, once they are.
#include "localhttpserver.h"
#include "logdownloadpresenter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qsizetype largeLog = qsizetype(256) * 1024 * 1024;
constexpr int localCopies = 200;
constexpr qsizetype copySize = 1024 * 1024;

// Fills every byte from its index and the seed, so contents are repeatable and differ between
// neighbouring seeds: at i = 1, seed 0 gives 3 and seed 1 gives 4.
QByteArray patterned(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) >> 3);
    return bytes;
}

// Runs an event loop until the presenter reports that refreshing has ended. The connection is made
// before the request, so the report cannot be missed; an empty list counts as failure.
bool waitForList(LogDownloadPresenter &presenter)
{
    QEventLoop loop;
    QObject::connect(&presenter, &LogDownloadPresenter::refreshingChanged, &loop, [&loop](bool refreshing) {
        if (!refreshing)
            loop.quit();
    });
    presenter.refreshAvailableLogs();
    loop.exec();
    return presenter.availableLogsModel()->rowCount() > 0;
}

void BM_Download256MiB(benchmark::State &state)
{
    LocalHttpServer unit;
    const QByteArray body = patterned(largeLog, 1);
    // Size and digest are taken from the very body served below, so a complete download can match
    // its listing. The listed name has to match the path of that reply too.
    unit.setReply("/logs.json", {200,
                                 "{\"fileInfo\":[{\"name\":\"large.klo\",\"size\":" + QByteArray::number(body.size())
                                     + ",\"xxhash\":\"" + LogDownloadPresenter::readXxhashOfBytes(body).toLatin1()
                                     + "\"}]}",
                                 "application/json", false});
    unit.setReply("/logs/large.klo", {200, body, "application/octet-stream", false});
    QTemporaryDir folder;
    LogDownloadPresenter presenter(unit.url("/"));
    // This runner drops the work it is given, so nothing the presenter wants to do after a delay
    // runs during the measurement.
    presenter.setDelayRunner([](int, std::function<void()>) { });
    presenter.set_localDownloadPath(QUrl::fromLocalFile(folder.path()));
    if (!unit.isListening() || !folder.isValid() || !waitForList(presenter)) {
        state.SkipWithError("no unit on loopback");
        return;
    }
    for (auto _ : state) {
        QEventLoop loop;
        bool success = false;
        // The loop is the connection's context, so the connection ends with each pass. Otherwise
        // the lambda would later write to a success and a loop that no longer exist.
        QObject::connect(&presenter, &LogDownloadPresenter::downloadFinished, &loop,
                         [&](const QString &, const QUrl &, bool ok, const QString &) {
                             success = ok;
                             loop.quit();
                         });
        presenter.startDownload(QStringLiteral("large.klo"));
        loop.exec();
        // The reported success is not enough: the row must also have become Synced. Row 0 is the
        // only log listed.
        if (!success || presenter.availableLogsModel()->logs().at(0).syncStatus != QLatin1String("Synced")) {
            state.SkipWithError("the download failed");
            return;
        }
    }
    const double bytes = double(body.size()) * double(state.iterations());
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel("target >= 150 MB/s");
}
// With real time the MB rate is taken over elapsed time, including waits in the event loop. One
// pass is 268.4 MB, so the target allows about 1.8 s.
BENCHMARK(BM_Download256MiB)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// 200 listed logs, each with a 1 MiB local copy that matches the unit's digest.
struct LocalCopies
{
    // The first failed write ends the loop with ok false, and an invalid folder never enters it
    // and leaves ok at its initial false. So ok is true only if all 200 copies were written.
    LocalCopies()
    {
        for (int i = 0; i < localCopies && folder.isValid(); ++i) {
            const QByteArray bytes = patterned(copySize, i);
            LogDownloadItem item;
            item.name = QStringLiteral("car-%1s-20240301-093000.klo").arg(i);
            item.size = bytes.size();
            item.xxhash = LogDownloadPresenter::readXxhashOfBytes(bytes);
            items.append(item);
            QFile file(folder.filePath(item.name));
            ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            if (!ok)
                return;
        }
    }
    std::unique_ptr<LogDownloadPresenter> presenter() const
    {
        auto made = std::make_unique<LogDownloadPresenter>(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        // The list goes straight into the model, so no unit has to answer for these benchmarks.
        made->availableLogsModel()->setLogs(items);
        return made;
    }
    bool allSynced(const LogDownloadPresenter &presenter) const
    {
        for (const LogDownloadItem &item : presenter.availableLogsModel()->logs())
            if (item.syncStatus != QLatin1String("Synced"))
                return false;
        // The row count is checked as well, because an empty list would pass the loop above.
        return presenter.availableLogsModel()->rowCount() == localCopies;
    }

    QTemporaryDir folder;
    QList<LogDownloadItem> items;
    bool ok = false;
};

void BM_CheckLocalFilesCold(benchmark::State &state)
{
    LocalCopies copies;
    if (!copies.ok) {
        state.SkipWithError("could not write the local copies");
        return;
    }
    const QUrl folder = QUrl::fromLocalFile(copies.folder.path());
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs a new presenter, since the previous one already knows the digests. Its
        // creation and its destruction below both happen while the timer is paused.
        auto presenter = copies.presenter();
        state.ResumeTiming();
        presenter->set_localDownloadPath(folder); // checks every row, nothing cached yet
        state.PauseTiming();
        const bool synced = copies.allSynced(*presenter);
        presenter.reset();
        state.ResumeTiming();
        if (!synced) {
            state.SkipWithError("a copy was not found synced");
            return;
        }
    }
    const double bytes = double(copySize) * localCopies * double(state.iterations());
    state.counters["GB"] = benchmark::Counter(bytes / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckLocalFilesCold)->Unit(benchmark::kMillisecond);

void BM_CheckLocalFilesWarm(benchmark::State &state)
{
    LocalCopies copies;
    if (!copies.ok) {
        state.SkipWithError("could not write the local copies");
        return;
    }
    auto presenter = copies.presenter();
    // This first check reads the files and makes their digests known; it is outside the timed
    // loop.
    presenter->set_localDownloadPath(QUrl::fromLocalFile(copies.folder.path()));
    // Change one byte of every copy and keep its time and size: a check that read a file would
    // find it no longer synced.
    for (const LogDownloadItem &item : copies.items) {
        QFile file(copies.folder.filePath(item.name));
        if (!file.open(QIODevice::ReadWrite)) {
            state.SkipWithError("could not reopen a copy");
            return;
        }
        // Read before the write below, which would change it.
        const QDateTime stamp = file.fileTime(QFileDevice::FileModificationTime);
        char first = 0;
        file.getChar(&first);
        // Reading the byte moved the position to 1, so it goes back to overwrite that byte and
        // leave the size alone.
        file.seek(0);
        file.putChar(char(first ^ 0x5a));
        // The changed byte has to reach the file before the time is restored; written later, on
        // closing, it would set a new modification time.
        file.flush();
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    // The same presenter serves all passes, so the digests it learned above stay known.
    for (auto _ : state)
        QMetaObject::invokeMethod(presenter.get(), "checkLocalFiles");
    if (!copies.allSynced(*presenter))
        state.SkipWithError("a known copy was read again");
    state.SetLabel("target < 5 ms, no file read");
}
BENCHMARK(BM_CheckLocalFilesWarm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
