// Opening logs against the decompression library alone, on the same bytes: per container the
// time of LogFile::open until the series are built, the library's own time (LZ4 frame or zstd
// decompression), a memcpy of the decompressed size, their ratio, and the resident memory the
// open added divided by the raw series bytes (8 bytes a value, plus 8 bytes a sample of every
// distinct time list), and the bytes the series themselves hold over the same, split into their
// values, their distinct time lists and the room allocated beyond both.
//
// The library figures decode into freshly allocated memory, as an open has to. The CompactLog
// stored container is set against a memcpy of its block stream into fresh memory. The open and
// its library run the same number of times, interleaved, and each benchmark prints the ratio of
// their medians. The framed stream and the CompactLog logs are also opened with the benchmark kept
// to one CPU (the first it may use, or PELLARIS_BENCH_CPU), which the program sees as its only one
// and the library runs on too; the framed stream also from a frame of independent blocks, which is
// set against LZ4 decoding the same blocks on the same threads.
//
// The synthetic log lasts PELLARIS_BENCH_LOG_SECONDS (default one hour) with 200 channels.
// TBB's headers come first: they clash with Qt's keyword macros.
#if __has_include(<tbb/global_control.h>)
#include <tbb/global_control.h>
#define PELLARIS_BENCH_HAVE_TBB 1
#endif

#include "compactlogsinks.h"
#include "cpumask.h"
#include "kalog11writer.h"
#include "kalogwriter.h"
#include "klfloader.h"
#include "log22format.h"
#include "log22hooks.h"
#include "log2authcorvale.h"
#include "log2loader.h"
#include "logfile.h"
#include "logformatloaders.h"
#include "logsynth.h"
#include "median.h"
#include "openprofiler.h"
#include "recordorder.h"
#include "standinlogreaders.h"
#include "threadlimit.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <lz4.h>
#include <lz4frame.h>
#include <zlib.h>
#include <zstd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The peak resident set since the last resetPeakResident(), in bytes.
double peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) * 1024;
    }
    return 0;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What the series store holds: every value list and each shared time list once, by capacity
// (bytes) and by size (the samples themselves), and how many distinct time lists there are.
struct SeriesBytes
{
    double bytes = 0;
    double valueBytes = 0; // by size
    double timeBytes = 0; // by size, each shared list once
    double timeLists = 0;
    double channels = 0;
};

SeriesBytes seriesBytes(LogSeriesStore &store)
{
    std::set<const QList<double> *> times;
    SeriesBytes out;
    for (KavoriId id : store.channelOrder) {
        const ChannelSeries *s = store.series(id);
        if (!s)
            continue;
        ++out.channels;
        out.bytes += double(s->values.capacity()) * sizeof(double);
        out.valueBytes += double(s->values.size()) * sizeof(double);
        if (s->times && times.insert(s->times.get()).second) {
            out.bytes += double(s->times->capacity()) * sizeof(double);
            out.timeBytes += double(s->times->size()) * sizeof(double);
            ++out.timeLists;
        }
    }
    return out;
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The CPU time of every thread of the process, in seconds.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The page faults every thread of the process took so far, the minor ones (fresh pages) and the
// major ones alike.
double processPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt) + double(usage.ru_majflt);
}

// The CompactLog body follows its 32-byte header.
constexpr size_t kCompactLogHeaderSize = 32;

struct Fixture
{
    QTemporaryDir dir;
    LogSynth::Generator generator;
    QByteArray lz4Log;
    QString lz4Path;
    QByteArray lz4IndependentLog;
    QString lz4IndependentPath;
    QString indexedPath;
    QString compactStoredPath;
    QString compactLz4Path;
    QByteArray compactLz4Log;
    QString compactZstdPath;
    QByteArray compactZstdLog;
    size_t compactBodySize = 0;
    std::vector<QByteArray> zstdBlobs; // the indexed file's blobs, each shared time list once
    size_t decompressedSize = 0;

    static LogSynth::Spec spec()
    {
        LogSynth::Spec s;
        s.durationSeconds = qEnvironmentVariableIsSet("PELLARIS_BENCH_LOG_SECONDS")
            ? qEnvironmentVariable("PELLARIS_BENCH_LOG_SECONDS").toDouble()
            : 3600;
        return s;
    }

    Fixture() : generator(spec())
    {
        lz4Log = LogSynth::framedLz4(generator);
        lz4Path = write("synthetic-lz4.klo", lz4Log);
        lz4IndependentLog = LogSynth::framedLz4(generator, true);
        lz4IndependentPath = write("synthetic-lz4-independent.klo", lz4IndependentLog);
        decompressedSize = size_t(generator.sampleCount()) * 18;
    }

    // The other containers are written when a benchmark first needs them, so that a run of the
    // framed opens alone does not wait for them.
    Fixture &withIndexed()
    {
        if (!indexedPath.isEmpty())
            return *this;
        LogFile log;
        log.open(lz4Path);
        indexedPath = dir.filePath("synthetic-indexed.klo");
        writeKalog11File(indexedPath, log.series());
        // The blobs the file holds: a time list its channels share is written, and decoded, once.
        std::set<const QList<double> *> times;
        for (KavoriId id : log.series().channelOrder) {
            if (ChannelSeries *s = log.series().series(id)) {
                if (times.insert(s->times.get()).second)
                    zstdBlobs.push_back(compressBlob(*s->times));
                zstdBlobs.push_back(compressBlob(s->values));
            }
        }
        return *this;
    }

    Fixture &withCompactLogs()
    {
        if (!compactStoredPath.isEmpty())
            return *this;
        const QByteArray compactStored = LogSynth::compactLog(generator, KalogWriter::Stored);
        compactBodySize = size_t(compactStored.size()) - kCompactLogHeaderSize;
        compactStoredPath = write("synthetic-stored.kalog", compactStored);
        compactLz4Log = LogSynth::compactLog(generator, KalogWriter::Lz4);
        compactLz4Path = write("synthetic-lz4.kalog", compactLz4Log);
        compactZstdLog = LogSynth::compactLog(generator, KalogWriter::Zstd);
        compactZstdPath = write("synthetic-zstd.kalog", compactZstdLog);
        return *this;
    }

    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The frame of the framed stream starts after the header record: 0xAA, a varint length, the header.
size_t framedLz4Start(const QByteArray &log)
{
    const auto *p = reinterpret_cast<const uint8_t *>(log.constData());
    size_t length = 0, shift = 0, at = 1;
    while (p[at] & 0x80)
        length |= size_t(p[at++] & 0x7F) << shift, shift += 7;
    length |= size_t(p[at++]) << shift;
    return at + length;
}

double lz4Alone(const QByteArray &log, size_t start, size_t decompressedSize)
{
    const auto *p = reinterpret_cast<const uint8_t *>(log.constData());
    LZ4F_dctx *ctx = nullptr;
    LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION);
    // Into freshly allocated, untouched memory, as an open must: its page faults count.
    const auto t0 = Clock::now();
    auto *out = static_cast<uint8_t *>(std::malloc(decompressedSize));
    size_t srcSize = size_t(log.size()) - start, dstSize = decompressedSize;
    LZ4F_decompress(ctx, out, &dstSize, p + start, &srcSize, nullptr);
    const auto t1 = Clock::now();
    LZ4F_freeDecompressionContext(ctx);
    benchmark::DoNotOptimize(out);
    std::free(out);
    return seconds(t0, t1);
}

// A frame of independent blocks, its blocks decoded side by side by LZ4 alone on the parallel
// algorithms' threads the open uses, each at its place in one freshly allocated block (every block
// but the last decodes to the frame's block size).
double lz4BlocksAloneParallel(const QByteArray &log, size_t start, size_t decompressedSize)
{
    struct Block
    {
        size_t offset = 0;
        size_t size = 0;
        bool stored = false;
    };
    const auto *p = reinterpret_cast<const uint8_t *>(log.constData()) + start;
    const size_t left = size_t(log.size()) - start;
    if (left < 7 || qFromLittleEndian<quint32>(p) != 0x184D2204)
        return 0;
    const uint8_t flags = p[4];
    const size_t blockSize = size_t(1) << (8 + 2 * ((p[5] >> 4) & 0x07));
    size_t at = 6 + ((flags & 0x08) ? 8 : 0) + ((flags & 0x01) ? 4 : 0) + 1;
    std::vector<Block> blocks;
    while (at + 4 <= left) {
        const quint32 header = qFromLittleEndian<quint32>(p + at);
        at += 4;
        if (header == 0)
            break;
        blocks.push_back({at, header & 0x7FFFFFFFu, bool(header & 0x80000000u)});
        at += (header & 0x7FFFFFFFu) + ((flags & 0x10) ? 4 : 0);
    }
    if (blocks.empty() || at > left)
        return 0;
    const size_t room = std::max(decompressedSize, blocks.size() * blockSize);
    std::atomic<bool> failed = false;
    const auto t0 = Clock::now();
    auto *out = static_cast<char *>(std::malloc(room));
    forEachIndexInParallel(int64_t(blocks.size()), [&](int64_t i) {
        const Block &b = blocks[size_t(i)];
        char *to = out + size_t(i) * blockSize;
        if (b.stored)
            std::memcpy(to, p + b.offset, b.size);
        else if (LZ4_decompress_safe(reinterpret_cast<const char *>(p + b.offset), to, int(b.size), int(blockSize)) < 0)
            failed = true;
    });
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(out);
    std::free(out);
    return failed ? 0 : seconds(t0, t1);
}

// The same blobs side by side, on the parallel algorithms' threads the open's reader uses, each
// into fresh memory.
double zstdAloneParallel(const std::vector<QByteArray> &blobs)
{
    std::vector<void *> outs(blobs.size(), nullptr);
    const auto t0 = Clock::now();
    forEachIndexInParallel(int64_t(blobs.size()), [&](int64_t i) {
        const QByteArray &blob = blobs[size_t(i)];
        const auto size = size_t(ZSTD_getFrameContentSize(blob.constData(), size_t(blob.size())));
        outs[size_t(i)] = std::malloc(size);
        ZSTD_decompress(outs[size_t(i)], size, blob.constData(), size_t(blob.size()));
    });
    const double t = seconds(t0, Clock::now());
    for (void *out : outs) {
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    return t;
}

// The CompactLog zstd body is one frame: decompressed whole into fresh memory.
double zstdFrameAlone(const QByteArray &log, size_t start, size_t decompressedSize)
{
    const auto t0 = Clock::now();
    void *out = std::malloc(decompressedSize);
    ZSTD_decompress(out, decompressedSize, log.constData() + start, size_t(log.size()) - start);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(out);
    std::free(out);
    return seconds(t0, t1);
}

// A copy into freshly allocated, untouched memory, as an open writes its series: the page faults
// and the kernel's clearing of the new pages count, as they do for the open.
double memcpyAlone(size_t size)
{
    static std::vector<char> source;
    if (source.size() < size)
        source.assign(size, 1);
    const auto t0 = Clock::now();
    auto *out = static_cast<char *>(std::malloc(size));
    std::memcpy(out, source.data(), size);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(out);
    std::free(out);
    return seconds(t0, t1);
}

using Library = std::function<double()>;

QString lastDetail(const QString &name)
{
    QString value;
    for (const ProfileDetail &d : OpenProfiler::instance().details())
        if (d.name == name)
            value = d.value;
    return value;
}

// The ratios go against the samples of the generator the log was made from (the hour's unless
// given) and the memcpy against its decoded size. The open, the library and the memcpy run the
// same number of times, interleaved (which goes first alternates), so a change in the machine's
// load falls on all of them alike; each time is the median of its runs, the ratios those of the
// medians.
void reportOpen(benchmark::State &state, const char *name, const QString &path, const Library &library,
                const char *road, const LogSynth::Generator *logGenerator = nullptr, size_t decodedSize = 0)
{
    Fixture &f = fixture();
    qputenv("PELLARIS_LOG_TEMP_FILE", road);
    const LogSynth::Generator &generator = logGenerator ? *logGenerator : f.generator;
    const double raw = double(generator.rawSeriesBytes());
    const size_t copySize = decodedSize ? decodedSize : f.decompressedSize;
    double openTotal = 0, libraryTotal = 0, memcpyTotal = 0, residentRatio = 0, peakRatio = 0, seriesRatio = 0;
    double residentBefore = 0, residentAfter = 0, residentPeak = 0;
    SeriesBytes held;
    std::vector<double> times, libraryTimes;
    // The CPU the open and the library took on all threads: where all cores are busy, a step
    // that costs less CPU is faster whatever the wall clock showed under the load.
    double openCpuTotal = 0, libraryCpuTotal = 0;
    // The page faults of each, every thread's: fresh memory costs its faults on either side.
    double openFaultsTotal = 0, libraryFaultsTotal = 0;
    bool libraryFirst = false;
    auto openOnce = [&] {
        // What earlier runs freed goes back first, or reusing it would hide this open's share.
        malloc_trim(0);
        OpenProfiler::instance().reset();
        const double before = residentBytes();
        resetPeakResident();
        const double cpu0 = processCpuSeconds();
        const double faults0 = processPageFaults();
        const auto t0 = Clock::now();
        LogFile log;
        const auto code = log.open(path);
        // Until every series is built: the indexed reader loads channels when asked, all of them
        // at once as the bar builder asks for them.
        const QList<KavoriId> ids = log.channelIds();
        log.series().load(ids);
        for (KavoriId id : ids)
            benchmark::DoNotOptimize(log.series().series(id));
        const double t = seconds(t0, Clock::now());
        openCpuTotal += processCpuSeconds() - cpu0;
        openFaultsTotal += processPageFaults() - faults0;
        residentBefore = before;
        residentAfter = residentBytes();
        residentPeak = peakResidentBytes();
        residentRatio = (residentAfter - before) / raw;
        peakRatio = (residentPeak - before) / raw;
        held = seriesBytes(log.series());
        seriesRatio = held.bytes / raw;
        if (code != LogFileError(0))
            state.SkipWithError("the log did not open");
        return t;
    };
    auto referencesOnce = [&] {
        malloc_trim(0);
        const double cpu0 = processCpuSeconds();
        const double faults0 = processPageFaults();
        const double l = library();
        libraryCpuTotal += processCpuSeconds() - cpu0;
        libraryFaultsTotal += processPageFaults() - faults0;
        libraryTotal += l;
        libraryTimes.push_back(l);
        malloc_trim(0);
        memcpyTotal += memcpyAlone(copySize);
    };
    for (auto _ : state) {
        if (libraryFirst)
            referencesOnce();
        const double t = openOnce();
        if (!libraryFirst)
            referencesOnce();
        libraryFirst = !libraryFirst;
        state.SetIterationTime(t);
        openTotal += t;
        times.push_back(t);
    }
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    // Where the last open's time went, step by step.
    if (qEnvironmentVariableIsSet("PELLARIS_BENCH_PROFILE")) {
        OpenProfiler::instance().print();
        std::printf("  resident MB before %.0f, after %.0f, peak %.0f; raw series MB %.0f\n", residentBefore / 1e6,
                    residentAfter / 1e6, residentPeak / 1e6, raw / 1e6);
    }
    const double runs = double(state.iterations());
    const double open = median(times);
    const double libraryTime = median(libraryTimes);
    benchmark::DoNotOptimize(openTotal);
    benchmark::DoNotOptimize(libraryTotal);
    std::printf("%s: open s by run", name);
    for (double t : times)
        std::printf(" %.3f", t);
    std::printf("; library s by run");
    for (double t : libraryTimes)
        std::printf(" %.3f", t);
    std::printf("; medians %.3f and %.3f, open over library %.2f; CPU s of open %.3f, of library %.3f; page faults "
                "of open %.0f, of library %.0f\n",
                open, libraryTime, libraryTime > 0 ? open / libraryTime : 0, openCpuTotal / double(times.size()),
                libraryCpuTotal / double(times.size()), openFaultsTotal / double(times.size()),
                libraryFaultsTotal / double(times.size()));
    std::fflush(stdout);
    state.counters["open_s"] = open;
    state.counters["library_s"] = libraryTime;
    state.counters["memcpy_s"] = memcpyTotal / runs;
    state.counters["open_over_library"] = libraryTime > 0 ? open / libraryTime : 0;
    state.counters["open_page_faults"] = openFaultsTotal / double(times.size());
    state.counters["library_page_faults"] = libraryFaultsTotal / double(times.size());
    state.counters["resident_over_raw"] = residentRatio;
    state.counters["peak_resident_over_raw"] = peakRatio;
    state.counters["series_over_raw"] = seriesRatio;
    // What series_over_raw is made of: the values and the distinct time lists by their size, and
    // the room allocated beyond it.
    state.counters["series_values_over_raw"] = held.valueBytes / raw;
    state.counters["series_times_over_raw"] = held.timeBytes / raw;
    state.counters["series_slack_over_raw"] = (held.bytes - held.valueBytes - held.timeBytes) / raw;
    state.counters["series_time_lists"] = held.timeLists;
    // Points the series hold for every generated sample (1 where each sample is one point).
    state.counters["series_points_over_samples"] = held.valueBytes / sizeof(double) / double(generator.sampleCount());
    state.counters["series_channels"] = held.channels;
}

// The open and its library with the benchmark's thread, and every thread it starts, kept to one
// CPU: the program sees one CPU and chooses its own roads for it (the CompactLog opens below parse
// and store the groups' series on several threads otherwise), and the library decodes its one LZ4
// or zstd frame on the same CPU.
void reportOneCpuOpen(benchmark::State &state, const char *name, const QString &path, const Library &library,
                      size_t decodedSize = 0)
{
    // The CPU is PELLARIS_BENCH_CPU when given, else the first the benchmark may use.
    const OneCpuMask pinned(
        qEnvironmentVariableIsSet("PELLARIS_BENCH_CPU") ? qEnvironmentVariableIntValue("PELLARIS_BENCH_CPU") : -1);
    if (!pinned.isSet()) {
        state.SkipWithError("could not keep the benchmark to one CPU");
        return;
    }
    reportOpen(state, name, path, library, "0", nullptr, decodedSize);
    state.counters["cpu"] = pinned.cpu();
    state.counters["program_threads"] = parallelThreadLimit();
    const QString road = lastDetail(QStringLiteral("compactlogRoad"));
    std::printf("  (on CPU %d alone, the program seeing %d%s%s)\n", pinned.cpu(), parallelThreadLimit(),
                road.isEmpty() ? "" : "; its CompactLog road: ", qPrintable(road));
}

void BM_OpenFramedLz4Memory(benchmark::State &state)
{
    Fixture &f = fixture();
    reportOpen(
        state, __func__, f.lz4Path, [&] { return lz4Alone(f.lz4Log, framedLz4Start(f.lz4Log), f.decompressedSize); },
        "0");
}

// Against LZ4 decoding the same blocks on the same threads.
void BM_OpenFramedLz4Independent(benchmark::State &state)
{
    Fixture &f = fixture();
    reportOpen(
        state, __func__, f.lz4IndependentPath,
        [&] {
            return lz4BlocksAloneParallel(f.lz4IndependentLog, framedLz4Start(f.lz4IndependentLog), f.decompressedSize);
        },
        "0");
    state.counters["library_is_parallel_lz4_blocks"] = 1;
}

// The linked frame with the open and the library kept to one CPU: the decoder's own speed.
void BM_OpenFramedLz4SingleThread(benchmark::State &state)
{
    Fixture &f = fixture();
#if PELLARIS_BENCH_HAVE_TBB
    const auto limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
#endif
    reportOneCpuOpen(state, __func__, f.lz4Path,
                     [&] { return lz4Alone(f.lz4Log, framedLz4Start(f.lz4Log), f.decompressedSize); });
}

void BM_OpenFramedLz4TempFile(benchmark::State &state)
{
    Fixture &f = fixture();
    reportOpen(
        state, __func__, f.lz4Path, [&] { return lz4Alone(f.lz4Log, framedLz4Start(f.lz4Log), f.decompressedSize); },
        "1");
}

void BM_OpenIndexedZstd(benchmark::State &state)
{
    Fixture &f = fixture().withIndexed();
    reportOpen(
        state, __func__, f.indexedPath, [&] { return zstdAloneParallel(f.zstdBlobs); }, "0");
}

LogSynth::Spec spanning(int seconds)
{
    LogSynth::Spec spec = Fixture::spec();
    spec.durationSeconds = seconds;
    return spec;
}

// A log2 file holds at most log22::maxPlainSize bytes of frames, less than an hour of 200
// channels, so its log is the longest whole number of seconds that fits (counter log2_seconds,
// about 38 minutes). The library figure is the LZ4 block decompression of its payload; the open
// also checks the payload's HMAC-SHA-256 tag.
struct Log2Fixture
{
    LogSynth::Generator generator{spanning(LogSynth::longestLog2Seconds(Fixture::spec()))};
    QByteArray bytes = LogSynth::log2File(generator);
    QString path = fixture().write("synthetic.log2", bytes);
};

Log2Fixture &log2Fixture()
{
    static Log2Fixture f;
    return f;
}

// The payload is one LZ4 block after the signed header.
double lz4BlockAlone(const QByteArray &file)
{
    log22::FileHeader header;
    const auto *p = reinterpret_cast<const uint8_t *>(file.constData());
    if (log22::readFileHeader(p, size_t(file.size()), header) != log22::HeaderResult::Ok)
        return 0;
    const auto t0 = Clock::now();
    auto *out = static_cast<char *>(std::malloc(header.plainSize));
    const int n = LZ4_decompress_safe(file.constData() + header.headerSize, out,
                                      int(size_t(file.size()) - header.headerSize), int(header.plainSize));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(out);
    std::free(out);
    return n == int(header.plainSize) ? seconds(t0, t1) : 0;
}

void BM_OpenLog2(benchmark::State &state)
{
    Log2Fixture &f = log2Fixture();
    reportOpen(
        state, __func__, f.path, [&] { return lz4BlockAlone(f.bytes); }, "0", &f.generator,
        size_t(LogSynth::log2PlainSize(f.generator)));
    state.counters["log2_seconds"] = f.generator.spec().durationSeconds;
    state.counters["library_is_lz4_block"] = 1;
}

// The zipped CSV log of the bench's duration (counter csv_seconds), unencrypted, its entry deflated
// at level 6; the library figure is libdeflate's inflate of that entry (open_over_library), and
// zlib's beside it (open_over_zlib), each run once beside every open. The loader repeats a value at
// the row before each change, so the open holds about 1.8 records a generated sample, and
// resident_over_raw is set against the generated samples.
struct ZippedCsvFixture
{
    LogSynth::Generator generator{spanning(int(Fixture::spec().durationSeconds))};
    QByteArray bytes = LogSynth::zippedCsv(generator);
    QString path = fixture().write("synthetic-csv.klf", bytes);
};

ZippedCsvFixture &zippedCsvFixture()
{
    static ZippedCsvFixture f;
    return f;
}

// The first entry's deflate stream, through the central directory (the archive has no comment).
struct ZipEntrySpan
{
    const uint8_t *data = nullptr;
    size_t compressedSize = 0;
    size_t size = 0;
};

ZipEntrySpan firstZipEntry(const QByteArray &archive)
{
    const auto *p = reinterpret_cast<const uint8_t *>(archive.constData());
    const size_t n = size_t(archive.size());
    if (n < 22 || qFromLittleEndian<quint32>(p + n - 22) != 0x06054b50)
        return {};
    const size_t central = qFromLittleEndian<quint32>(p + n - 22 + 16);
    if (central + 46 > n || qFromLittleEndian<quint32>(p + central) != 0x02014b50)
        return {};
    const size_t local = qFromLittleEndian<quint32>(p + central + 42);
    if (local + 30 > n)
        return {};
    const size_t start = local + 30 + qFromLittleEndian<quint16>(p + local + 26)
        + qFromLittleEndian<quint16>(p + local + 28);
    const size_t compressed = qFromLittleEndian<quint32>(p + central + 20);
    if (start + compressed > n)
        return {};
    return {p + start, compressed, qFromLittleEndian<quint32>(p + central + 24)};
}

double inflateAlone(const ZipEntrySpan &entry)
{
    z_stream z = {};
    if (!entry.data || inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return 0;
    const auto t0 = Clock::now();
    auto *out = static_cast<uint8_t *>(std::malloc(entry.size));
    z.next_in = const_cast<uint8_t *>(entry.data);
    z.avail_in = uInt(entry.compressedSize);
    z.next_out = out;
    z.avail_out = uInt(entry.size);
    const int result = inflate(&z, Z_FINISH);
    const auto t1 = Clock::now();
    inflateEnd(&z);
    benchmark::DoNotOptimize(out);
    std::free(out);
    return result == Z_STREAM_END ? seconds(t0, t1) : 0;
}

// The whole entry in one call, into fresh memory.
double libdeflateAlone(const ZipEntrySpan &entry)
{
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    if (!entry.data || !d)
        return 0;
    const auto t0 = Clock::now();
    void *out = std::malloc(entry.size);
    size_t written = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(d, entry.data, entry.compressedSize, out, entry.size,
                                                                   &written);
    const auto t1 = Clock::now();
    libdeflate_free_decompressor(d);
    benchmark::DoNotOptimize(out);
    std::free(out);
    return result == LIBDEFLATE_SUCCESS && written == entry.size ? seconds(t0, t1) : 0;
}

void reportZippedCsvOpen(benchmark::State &state, const char *name)
{
    ZippedCsvFixture &f = zippedCsvFixture();
    const ZipEntrySpan entry = firstZipEntry(f.bytes);
    double zlibTotal = 0;
    reportOpen(
        state, name, f.path,
        [&] {
            malloc_trim(0);
            zlibTotal += inflateAlone(entry);
            malloc_trim(0);
            return libdeflateAlone(entry);
        },
        "0", &f.generator, entry.size);
    const double zlib = zlibTotal / double(state.iterations());
    const double open = state.counters["open_s"];
    std::printf("%s: zlib s %.3f; open over zlib %.2f\n", name, zlib, zlib > 0 ? open / zlib : 0);
    std::fflush(stdout);
    state.counters["csv_seconds"] = f.generator.spec().durationSeconds;
    state.counters["csv_text_bytes"] = double(entry.size);
    state.counters["library_is_libdeflate"] = 1;
    state.counters["zlib_s"] = zlib;
    state.counters["open_over_zlib"] = zlib > 0 ? open / zlib : 0;
}

void BM_OpenZippedCsv(benchmark::State &state)
{
    reportZippedCsvOpen(state, __func__);
}

// The same log through its records, as a converter put in the reader's place is read: the whole
// text inflated, parsed into records, sorted, and the series built from them.
void BM_OpenZippedCsvThroughRecords(benchmark::State &state)
{
    putLogReader(std::make_shared<ConvertingStandIn>(
        "zipped CSV", [](QIODevice &in, QIODevice &out, const ChannelIdTranslation &map) {
            return convertZippedCsvFile(&in, &out, map);
        }));
    reportZippedCsvOpen(state, __func__);
    logFormatReaders() = builtInLogReaders();
}

void BM_OpenCompactLogStored(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    reportOpen(
        state, __func__, f.compactStoredPath, [&] { return memcpyAlone(f.compactBodySize); }, "0", nullptr,
        f.compactBodySize);
}

void BM_OpenCompactLogLz4(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    reportOpen(
        state, __func__, f.compactLz4Path,
        [&] { return lz4Alone(f.compactLz4Log, kCompactLogHeaderSize, f.compactBodySize); }, "0");
}

// The same log decoded and parsed on a second thread while the series are built on the first.
void BM_OpenCompactLogLz4Pipelined(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    qputenv("PELLARIS_COMPACTLOG_ROAD", "pipelined");
    reportOpen(
        state, __func__, f.compactLz4Path,
        [&] { return lz4Alone(f.compactLz4Log, kCompactLogHeaderSize, f.compactBodySize); }, "0");
    qunsetenv("PELLARIS_COMPACTLOG_ROAD");
}

void BM_OpenCompactLogZstd(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    reportOpen(
        state, __func__, f.compactZstdPath,
        [&] { return zstdFrameAlone(f.compactZstdLog, kCompactLogHeaderSize, f.compactBodySize); }, "0");
}

void BM_OpenCompactLogStoredOneThread(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    reportOneCpuOpen(
        state, __func__, f.compactStoredPath, [&] { return memcpyAlone(f.compactBodySize); }, f.compactBodySize);
}

void BM_OpenCompactLogLz4OneThread(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    reportOneCpuOpen(state, __func__, f.compactLz4Path,
                     [&] { return lz4Alone(f.compactLz4Log, kCompactLogHeaderSize, f.compactBodySize); });
}

void BM_OpenCompactLogZstdOneThread(benchmark::State &state)
{
    Fixture &f = fixture().withCompactLogs();
    reportOneCpuOpen(state, __func__, f.compactZstdPath,
                     [&] { return zstdFrameAlone(f.compactZstdLog, kCompactLogHeaderSize, f.compactBodySize); });
}

} // namespace

BENCHMARK(BM_OpenFramedLz4Memory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenFramedLz4Independent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenFramedLz4SingleThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_OpenFramedLz4TempFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenIndexedZstd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLog2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenZippedCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenZippedCsvThroughRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactLogStored)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactLogLz4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactLogLz4Pipelined)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactLogZstd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactLogStoredOneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_OpenCompactLogLz4OneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_OpenCompactLogZstdOneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The benchmark signs its log2 file with a key of its own.
    LogReaderSettings settings;
    settings.logIntegrityKey = QByteArray(32, '\x5a');
    installLogReaders(settings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
