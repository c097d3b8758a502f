// Zipped CSV logs. The loader is cut in two:
//   klfloader.cpp          the CSV text: its header, its rows parsed in slices on several threads,
//                          and the two roads out of it, records (parseCsvRecords) or series
//                          (CsvSeriesReader, fed chunk by chunk);
//   klfloader_archive.cpp  the archive: its password and entry size limit, and reading its first
//                          entry into one of those roads (convertZippedCsvFile,
//                          readZippedCsvToSeries).
// The archive's entry comes out as text, which the CSV side turns into records or series.

#include "klfloader.h"
#include "localfilename.h"

#include "compactlogsinks.h"
#include "framedrecordstream.h"
#include "log.pb.h"
#include "logfilelogging.h"
#include "logmessage.h"
#include "logseriesstore.h"
#include "openprofiler.h"
#include "recordorder.h"
#include "threadlimit.h"
#include "ziparchivereader.h"

#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>

namespace {

constexpr qint64 kMinSliceBytes = 256 << 10;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number at the start of [p, end), after blanks, read in the "C" form whatever the locale.
bool readNumber(const char *p, const char *end, double &value)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
        ++p;
    if (p >= end)
        return false;
    const std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr != p;
}

enum class RowKind {
    NoTime,
    BadTime,
    Row
};

// One data line, [line, lineEnd) without its "\n": the time field, then one field per column.
// A field that holds no number leaves its column alone, and trailing garbage in a field never
// moves the following values into other columns.
template<typename OnValue>
RowKind parseRow(const char *line, const char *lineEnd, const QList<quint32> &ids, int columnCount, quint64 &time,
                 OnValue onValue)
{
    while (line < lineEnd && *line == '\r')
        ++line;
    if (const void *cr = std::memchr(line, '\r', size_t(lineEnd - line)))
        lineEnd = static_cast<const char *>(cr);
    const char *fieldEnd = static_cast<const char *>(std::memchr(line, ',', size_t(lineEnd - line)));
    if (!fieldEnd)
        fieldEnd = lineEnd;
    double seconds = 0;
    if (!readNumber(line, fieldEnd, seconds))
        return RowKind::NoTime;
    const double micros = std::round(seconds * 1e6);
    if (!std::isfinite(micros) || micros < 0 || micros >= double(kTimestampMask) + 1 || std::signbit(seconds))
        return RowKind::BadTime;
    time = quint64(micros);
    for (int column = 0; column < columnCount && fieldEnd < lineEnd; ++column) {
        const char *field = fieldEnd + 1;
        fieldEnd = static_cast<const char *>(std::memchr(field, ',', size_t(lineEnd - field)));
        if (!fieldEnd)
            fieldEnd = lineEnd;
        const quint32 id = ids.at(column);
        double value = 0;
        if (id != 0 && readNumber(field, fieldEnd, value))
            onValue(column, id, value);
    }
    return RowKind::Row;
}

const char *lineEndIn(const char *p, const char *end)
{
    const void *newline = std::memchr(p, '\n', size_t(end - p));
    return newline ? static_cast<const char *>(newline) : end;
}

// Every line of [begin, end): onRow(line, kind, time) after onValue(line, column, id, value) for
// each of its values.
template<typename OnRow, typename OnValue>
void forEachRow(const char *begin, const char *end, const QList<quint32> &ids, int columnCount, OnRow onRow,
                OnValue onValue)
{
    for (const char *line = begin; line < end;) {
        const char *lineEnd = lineEndIn(line, end);
        quint64 time = 0;
        const RowKind kind = parseRow(line, lineEnd, ids, columnCount, time,
                                      [&](int column, quint32 id, double value) { onValue(line, column, id, value, time); });
        onRow(kind, time);
        line = lineEnd + 1;
    }
}

// The state the rows of [begin, end) leave for what follows, found from the last rows backwards;
// `known` marks what the slice itself settles.
struct SliceEnd
{
    std::vector<double> lastValues;
    std::vector<bool> known;
    quint64 lastRowTime = 0;
    bool timeKnown = false;
};

SliceEnd sliceEndState(const char *begin, const char *end, const QList<quint32> &ids, int columnCount)
{
    SliceEnd state;
    state.lastValues.assign(size_t(columnCount), 0);
    state.known.assign(size_t(columnCount), false);
    int open = 0;
    for (int column = 0; column < columnCount; ++column)
        open += ids.at(column) != 0;
    // Lines end at their "\n"; the last may end at the slice end without one.
    const char *lineEnd = end;
    if (lineEnd > begin && *(lineEnd - 1) == '\n')
        --lineEnd;
    for (;;) {
        const char *lineStart = lineEnd;
        while (lineStart > begin && *(lineStart - 1) != '\n')
            --lineStart;
        quint64 time = 0;
        const RowKind kind = parseRow(lineStart, lineEnd, ids, columnCount, time,
                                      [&](int column, quint32, double value) {
                                          if (!state.known[size_t(column)]) {
                                              state.known[size_t(column)] = true;
                                              state.lastValues[size_t(column)] = value;
                                              --open;
                                          }
                                      });
        if (kind == RowKind::Row && !state.timeKnown) {
            state.timeKnown = true;
            state.lastRowTime = time;
        }
        if (lineStart == begin || (open == 0 && state.timeKnown))
            break;
        lineEnd = lineStart - 1;
    }
    return state;
}

// Runs the jobs on threads; one whose thread cannot be started runs here instead, and so do all
// of them when the text is too short to be worth starting threads for.
template<typename Job>
void runSlices(int count, bool threaded, Job job)
{
    if (!threaded) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        try {
            threads.emplace_back(job, i);
        } catch (const std::system_error &) {
            job(i);
        }
    }
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

qint64 CsvRecords::recordCount() const
{
    qint64 bytes = 0;
    for (const std::vector<uint8_t> &slice : slices)
        bytes += qint64(slice.size());
    return bytes / kRecordSize;
}

void appendSampleRecord(std::vector<uint8_t> &out, quint64 timeUs, quint32 channelId, double value)
{
    appendRecord(out, LogMessage{double(timeUs & kTimestampMask), channelId, value, true});
}

void parseCsvSlice(const char *begin, const char *end, const QList<quint32> &ids, int columnCount, CsvSliceState &state,
                   std::vector<uint8_t> &out, qint64 *skippedRows)
{
    out.clear();
    state.lastValues.resize(size_t(columnCount), std::numeric_limits<double>::quiet_NaN());
    forEachRow(
        begin, end, ids, columnCount,
        [&](RowKind kind, quint64 time) {
            if (kind == RowKind::Row)
                state.previousRowTime = time;
            else if (kind == RowKind::BadTime && skippedRows)
                ++*skippedRows;
        },
        [&](const char *, int column, quint32 id, double value, quint64 time) {
            double &last = state.lastValues[size_t(column)];
            if (value == last)
                return;
            if (state.previousRowTime != 0 && state.previousRowTime != time && !std::isnan(last))
                appendSampleRecord(out, state.previousRowTime, id, last);
            last = value;
            appendSampleRecord(out, time, id, value);
        });
}

QList<quint32> parseCsvHeader(const QByteArray &text, const ChannelIdTranslation &columnMap, qsizetype *dataStart)
{
    const char *const begin = text.constData();
    const char *const end = begin + text.size();
    const char *p = begin;
    while (p < end && *p != ',' && *p != '\n')
        ++p;
    if (p < end && *p == ',')
        ++p;

    QList<quint32> ids;
    QSet<quint32> taken;
    while (p < end && *p != '\n' && *p != '\r') {
        while (p < end && isBlank(*p))
            ++p;
        bool hasNumber = false;
        quint32 number = 0;
        for (; p < end && isDigit(*p); ++p) {
            number = number * 10 + quint32(*p - '0');
            hasNumber = true;
        }
        while (p < end && *p != ',' && *p != '\r' && *p != '\n')
            ++p;
        quint32 id = 0;
        if (hasNumber) {
            const auto mapped = columnMap.constFind(int(number));
            id = mapped != columnMap.cend() ? quint32(mapped.value()) : number;
            if (taken.contains(id))
                id = 0;
            else
                taken.insert(id);
        }
        ids.append(id);
        if (p < end && *p == ',')
            ++p;
        else
            break;
    }

    // The data rows begin after the header line and the line after it.
    const char *data = end;
    if (const char *first = lineEndIn(p, end); first < end) {
        if (const char *second = lineEndIn(first + 1, end); second < end)
            data = second + 1;
    }
    if (dataStart)
        *dataStart = data - begin;
    return ids;
}

CsvRecords parseCsvRecords(const QByteArray &text, const ChannelIdTranslation &columnMap, int sliceCount)
{
    qsizetype dataStart = 0;
    const QList<quint32> ids = parseCsvHeader(text, columnMap, &dataStart);
    const int columnCount = int(ids.size());
    const char *const end = text.constData() + text.size();
    const char *const data = text.constData() + dataStart;
    const qsizetype length = end - data;
    // The records do not depend on the cut, so a short text is not worth the threads.
    if (sliceCount <= 0)
        sliceCount = int(std::min<qint64>(parallelThreadLimit(), 1 + length / kMinSliceBytes));
    sliceCount = std::clamp(sliceCount, 1, kMaxCsvSlices);
    std::vector<const char *> starts{data};
    for (int i = 1; i < sliceCount; ++i) {
        const char *cut = data + qsizetype((qint64(i) * length) / sliceCount);
        const char *newline = lineEndIn(cut, end);
        starts.push_back(newline < end ? newline + 1 : end);
    }
    starts.push_back(end);

    CsvRecords records;
    records.slices.resize(size_t(sliceCount));
    std::vector<CsvSliceState> states(static_cast<size_t>(sliceCount));
    std::vector<qint64> skipped(size_t(sliceCount), 0);
    std::vector<char> failed(size_t(sliceCount), 0);

    // Where each slice ends up, then what every later slice starts from.
    std::vector<SliceEnd> ends(static_cast<size_t>(sliceCount));
    const bool threaded = length >= kMinSliceBytes;
    runSlices(sliceCount - 1, threaded, [&](int i) {
        try {
            ends[size_t(i)] = sliceEndState(starts[size_t(i)], starts[size_t(i) + 1], ids, columnCount);
        } catch (const std::bad_alloc &) {
            failed[size_t(i)] = 1;
        }
    });
    states[0].lastValues.assign(size_t(columnCount), std::numeric_limits<double>::quiet_NaN());
    for (int i = 1; i < sliceCount && !failed[size_t(i) - 1]; ++i) {
        CsvSliceState next = states[size_t(i) - 1];
        const SliceEnd &before = ends[size_t(i) - 1];
        for (int column = 0; column < columnCount; ++column) {
            if (before.known[size_t(column)])
                next.lastValues[size_t(column)] = before.lastValues[size_t(column)];
        }
        if (before.timeKnown)
            next.previousRowTime = before.lastRowTime;
        states[size_t(i)] = std::move(next);
    }

    runSlices(sliceCount, threaded, [&](int i) {
        try {
            parseCsvSlice(starts[size_t(i)], starts[size_t(i) + 1], ids, columnCount, states[size_t(i)],
                          records.slices[size_t(i)], &skipped[size_t(i)]);
        } catch (const std::bad_alloc &) {
            failed[size_t(i)] = 1;
        }
    });
    for (int i = 0; i < sliceCount; ++i) {
        records.skippedRows += skipped[size_t(i)];
        records.outOfMemory = records.outOfMemory || failed[size_t(i)];
    }
    if (records.outOfMemory)
        records.slices.clear();
    return records;
}

int writeCsvRecords(QDataStream &stream, CsvRecords &records)
{
    // QDataStream writes at most 2^31 - 1 bytes a call.
    constexpr qsizetype piece = qsizetype(1) << 30;
    for (std::vector<uint8_t> &slice : records.slices) {
        const char *data = reinterpret_cast<const char *>(slice.data());
        for (qsizetype done = 0; done < qsizetype(slice.size());) {
            const int length = int(std::min(piece, qsizetype(slice.size()) - done));
            if (stream.writeRawData(data + done, length) != length)
                return LogFileReadWriteFailed;
            done += length;
        }
        // Written slices go at once: the stream grows as they go, so the two are never held
        // whole side by side.
        std::vector<uint8_t>().swap(slice);
    }
    return LogFileNoError;
}

int parseCsvLog(const QByteArray &text, const ChannelIdTranslation &columnMap, QDataStream &stream, int sliceCount)
{
    CsvRecords records = parseCsvRecords(text, columnMap, sliceCount);
    return writeCsvRecords(stream, records);
}

int writeCsvStreamHeader(QDataStream &stream)
{
    const api::LogFileHeader header = plainLogFileHeader();
    const size_t size = header.ByteSizeLong();
    writeAaFrameHeader(stream, quint32(size));
    QByteArray bytes(qsizetype(size), '\0');
    if (!header.SerializeToArray(bytes.data(), int(bytes.size())))
        return LogFileHeaderNotDecoded;
    if (stream.writeRawData(bytes.constData(), int(bytes.size())) != bytes.size())
        return LogFileReadWriteFailed;
    return LogFileNoError;
}

namespace {

// One column's records in one chunk of the text. Its first value there is held apart: whether it
// makes records depends on the value the chunks before leave, known once they are merged.
struct ColumnChunk
{
    bool seen = false;
    bool rowBeforeFirst = false; // a row of this chunk comes before the first value's
    bool firstLaterIsRepeat = false; // the first record below repeats the first value
    double firstValue = 0;
    quint64 firstTime = 0;
    quint64 rowTimeBeforeFirst = 0;
    qsizetype firstRow = 0; // offsets of the rows in the chunk
    qsizetype laterRow = 0;
    double last = 0;
    std::vector<double> times; // the records after the first value's row
    std::vector<double> values;
};

struct TextChunk
{
    std::unique_ptr<char[]> text;
    qsizetype capacity = 0;
    qsizetype size = 0;
    qsizetype parseEnd = 0; // whole lines up to here
    qint64 index = 0;
    bool parsed = false;
    bool failed = false;
    bool anyRow = false;
    bool rowsInOrder = true;
    quint64 firstRowTime = 0;
    quint64 lastRowTime = 0;
    qint64 skippedRows = 0;
    std::vector<ColumnChunk> columns;

    void reserve(qsizetype bytes)
    {
        if (bytes <= capacity)
            return;
        auto grown = std::make_unique<char[]>(size_t(bytes));
        // A chunk not yet filled has no text to carry over, nor a buffer to copy from.
        if (size > 0)
            std::memcpy(grown.get(), text.get(), size_t(size));
        text = std::move(grown);
        capacity = bytes;
    }

    void parse(const QList<quint32> &ids, int columnCount)
    {
        columns.resize(size_t(columnCount));
        for (ColumnChunk &c : columns) {
            c.seen = false;
            c.firstLaterIsRepeat = false;
            c.times.clear();
            c.values.clear();
        }
        anyRow = false;
        rowsInOrder = true;
        skippedRows = 0;
        const char *const begin = text.get();
        quint64 rowTime = 0;
        forEachRow(
            begin, begin + parseEnd, ids, columnCount,
            [&](RowKind kind, quint64 time) {
                if (kind == RowKind::Row) {
                    if (!anyRow)
                        firstRowTime = time;
                    else if (time < rowTime)
                        rowsInOrder = false;
                    anyRow = true;
                    rowTime = time;
                } else if (kind == RowKind::BadTime) {
                    ++skippedRows;
                }
            },
            [&](const char *line, int column, quint32, double value, quint64 time) {
                ColumnChunk &c = columns[size_t(column)];
                if (!c.seen) {
                    c.seen = true;
                    c.rowBeforeFirst = anyRow;
                    c.rowTimeBeforeFirst = rowTime;
                    c.firstValue = value;
                    c.firstTime = time;
                    c.firstRow = line - begin;
                    c.last = value;
                    return;
                }
                if (value == c.last)
                    return;
                const bool first = c.times.empty();
                if (first)
                    c.laterRow = line - begin;
                if (rowTime != 0 && rowTime != time && !std::isnan(c.last)) {
                    c.firstLaterIsRepeat = c.firstLaterIsRepeat || first;
                    c.times.push_back(double(rowTime));
                    c.values.push_back(c.last);
                }
                c.last = value;
                c.times.push_back(double(time));
                c.values.push_back(value);
            });
        lastRowTime = rowTime;
    }
};

using GrowingList = compactlogloader::SeriesSink::GrowingList;

// A column's series as the chunks are merged in text order.
struct ColumnSeries
{
    GrowingList times;
    GrowingList values;
    double last = std::numeric_limits<double>::quiet_NaN();
    bool any = false;
    // Where its first record stands among all records in time order: time, then text position.
    quint64 firstTime = 0;
    qint64 firstChunk = 0;
    qsizetype firstRow = 0;
    quint64 lastTime = 0;

    void append(quint64 time, double value, qint64 chunk, qsizetype row)
    {
        if (!any) {
            any = true;
            firstTime = time;
            firstChunk = chunk;
            firstRow = row;
        }
        lastTime = time;
        times.append(double(time));
        values.append(value);
    }
};

} // namespace

struct CsvSeriesReader::State
{
    ChannelIdTranslation columnMap;
    qsizetype chunkBytes = kCsvChunkBytes;
    bool headerRead = false;
    QList<quint32> ids;
    int columnCount = 0;
    size_t maxChunks = 4;

    std::unique_ptr<TextChunk> current;
    qint64 nextIndex = 0;
    ParallelTasks tasks;

    // Shared with the merging thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TextChunk *> queued; // in text order, parsed or not
    std::vector<std::unique_ptr<TextChunk>> spare;
    size_t chunks = 0; // in existence
    bool reading = true;
    std::atomic<bool> stop{false}; // memory ran out or the rows went back in time
    std::thread merger;
    bool mergeHere = false;

    // The merging thread's alone until it is joined.
    std::vector<ColumnSeries> columns;
    quint64 rowTime = 0; // of the last row merged
    bool anyRow = false;
    bool outOfOrder = false;
    bool outOfMemory = false;
    bool textOutOfMemory = false; // the reading thread's own
    qint64 skippedRows = 0;
    qint64 records = 0;
    std::atomic<qint64> expectedBytes{0};
    qint64 mergedBytes = 0;
    bool sized = false;

    std::unique_ptr<TextChunk> takeChunk()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (spare.empty() && chunks >= maxChunks) {
            lock.unlock();
            // Without worker threads the chunks are parsed only while this waits.
            tasks.wait();
            lock.lock();
            changed.wait(lock, [&] { return !spare.empty(); });
        }
        if (!spare.empty()) {
            std::unique_ptr<TextChunk> chunk = std::move(spare.back());
            spare.pop_back();
            return chunk;
        }
        ++chunks;
        lock.unlock();
        auto chunk = std::make_unique<TextChunk>();
        chunk->reserve(chunkBytes);
        return chunk;
    }

    void merge(TextChunk &chunk)
    {
        if (stop.load(std::memory_order_relaxed))
            return;
        if (chunk.failed) {
            outOfMemory = true;
            stop = true;
            return;
        }
        if (!chunk.rowsInOrder || (chunk.anyRow && anyRow && chunk.firstRowTime < rowTime)) {
            outOfOrder = true;
            stop = true;
            return;
        }
        try {
            for (int column = 0; column < columnCount; ++column) {
                ColumnChunk &p = chunk.columns[size_t(column)];
                if (!p.seen)
                    continue;
                ColumnSeries &c = columns[size_t(column)];
                const quint64 before = p.rowBeforeFirst ? p.rowTimeBeforeFirst : (anyRow ? rowTime : 0);
                bool changedHere = false;
                if (!(p.firstValue == c.last)) {
                    if (before != 0 && before != p.firstTime && !std::isnan(c.last)) {
                        c.append(before, c.last, chunk.index, p.firstRow);
                        ++records;
                    }
                    c.last = p.firstValue;
                    c.append(p.firstTime, p.firstValue, chunk.index, p.firstRow);
                    ++records;
                    changedHere = true;
                }
                if (p.times.empty())
                    continue;
                // An equal value the chunks before left stays, bit for bit.
                if (!changedHere && p.firstLaterIsRepeat)
                    p.values.front() = c.last;
                const size_t n = p.times.size();
                c.append(quint64(p.times[0]), p.values[0], chunk.index, p.laterRow);
                for (size_t i = 1; i < n; ++i) {
                    c.lastTime = quint64(p.times[i]);
                    c.times.append(p.times[i]);
                    c.values.append(p.values[i]);
                }
                records += qint64(n);
                c.last = p.last;
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
            stop = true;
            return;
        }
        skippedRows += chunk.skippedRows;
        mergedBytes += chunk.parseEnd;
        sizeLists();
        if (chunk.anyRow) {
            anyRow = true;
            rowTime = chunk.lastRowTime;
        }
    }

    // Once a few chunks are in, every list gets the room the whole text will need at that rate,
    // and a little more: a list that grows by doubling moves, and the old block lingers.
    void sizeLists()
    {
        const qint64 expected = expectedBytes.load(std::memory_order_relaxed);
        if (sized || expected <= 0 || mergedBytes < std::min<qint64>(4 * chunkBytes, expected / 2))
            return;
        sized = true;
        const double scale = double(expected) / double(mergedBytes) * 1.05;
        for (ColumnSeries &c : columns) {
            const qsizetype wanted = qsizetype(double(c.values.size()) * scale) + 64;
            c.times.reserve(wanted);
            c.values.reserve(wanted);
        }
    }

    void mergeQueued()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return (!queued.empty() && queued.front()->parsed) || (!reading && queued.empty()); });
            if (queued.empty())
                return;
            TextChunk *chunk = queued.front();
            queued.pop_front();
            lock.unlock();
            merge(*chunk);
            lock.lock();
            spare.emplace_back(chunk);
            changed.notify_all();
        }
    }

    void submit(std::unique_ptr<TextChunk> chunk)
    {
        chunk->index = nextIndex++;
        chunk->parsed = false;
        chunk->failed = false;
        TextChunk *p = chunk.release();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(p);
        }
        if (!merger.joinable() && !mergeHere) {
            try {
                merger = std::thread([this] { mergeQueued(); });
            } catch (const std::system_error &) {
                mergeHere = true;
            }
        }
        const auto parse = [this, p] {
            try {
                p->parse(ids, columnCount);
            } catch (const std::bad_alloc &) {
                p->failed = true;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            p->parsed = true;
            changed.notify_all();
        };
        if (mergeHere) {
            parse();
            {
                const std::lock_guard<std::mutex> lock(mutex);
                queued.pop_front();
            }
            merge(*p);
            const std::lock_guard<std::mutex> lock(mutex);
            spare.emplace_back(p);
            return;
        }
        tasks.run(parse);
    }

    // Reads the header once the text holds its two lines (or has ended), and drops them.
    bool readHeader(bool ended)
    {
        TextChunk &chunk = *current;
        const char *text = chunk.text.get();
        const void *first = std::memchr(text, '\n', size_t(chunk.size));
        const void *second = first ? std::memchr(static_cast<const char *>(first) + 1, '\n',
                                                 size_t(text + chunk.size - static_cast<const char *>(first) - 1))
                                   : nullptr;
        if (!second && !ended)
            return false;
        qsizetype dataStart = 0;
        ids = parseCsvHeader(QByteArray::fromRawData(text, chunk.size), columnMap, &dataStart);
        columnCount = int(ids.size());
        columns.resize(size_t(columnCount));
        std::memmove(chunk.text.get(), text + dataStart, size_t(chunk.size - dataStart));
        chunk.size -= dataStart;
        headerRead = true;
        return true;
    }

    // Hands the whole lines of the current chunk to a thread and starts the next with the rest.
    void cut()
    {
        TextChunk &chunk = *current;
        const char *text = chunk.text.get();
        const char *end = text + chunk.size;
        const char *last = end;
        while (last > text && *(last - 1) != '\n')
            --last;
        if (last == text) {
            // A line longer than the chunk: the chunk grows until it holds one.
            chunk.reserve(2 * chunk.capacity);
            return;
        }
        // The line begun at the end goes to the next chunk; what that chunk held before is
        // dropped, not carried into its grown buffer.
        std::unique_ptr<TextChunk> next = takeChunk();
        const qsizetype begun = end - last;
        next->size = 0;
        next->reserve(std::max(chunkBytes, begun + 1));
        std::memcpy(next->text.get(), last, size_t(begun));
        next->size = begun;
        chunk.parseEnd = last - text;
        submit(std::exchange(current, std::move(next)));
    }
};

CsvSeriesReader::CsvSeriesReader(const ChannelIdTranslation &columnMap, qsizetype chunkBytes)
    : m_state(std::make_unique<State>())
{
    m_state->columnMap = columnMap;
    m_state->chunkBytes = std::max<qsizetype>(chunkBytes, 1);
    // Inflating is the slower side: a few threads parse as fast as it gives text.
    const int threads = parallelThreadLimit();
    m_state->maxChunks = std::clamp<size_t>(size_t(threads) / 2 + 2, 3, 10);
    // Kept to one CPU, a merging thread would only take turns with this one.
    m_state->mergeHere = threads <= 1;
    m_state->current = std::make_unique<TextChunk>();
    m_state->current->reserve(m_state->chunkBytes);
    m_state->chunks = 1;
}

CsvSeriesReader::~CsvSeriesReader()
{
    if (m_state->merger.joinable() || !m_state->queued.empty())
        finish();
    // The chunks waiting are owned by the queue until they are merged.
}

void CsvSeriesReader::expectBytes(qint64 total)
{
    m_state->expectedBytes = total;
}

char *CsvSeriesReader::space(qint64 &room)
{
    TextChunk &chunk = *m_state->current;
    if (chunk.size == chunk.capacity)
        chunk.reserve(2 * chunk.capacity);
    room = chunk.capacity - chunk.size;
    return chunk.text.get() + chunk.size;
}

bool CsvSeriesReader::filled(qint64 count)
{
    State &s = *m_state;
    s.current->size += qsizetype(count);
    try {
        if (!s.headerRead && !s.readHeader(false))
            return true;
        if (s.current->size == s.current->capacity)
            s.cut();
    } catch (const std::bad_alloc &) {
        s.stop = true;
        s.textOutOfMemory = true;
    }
    return !s.stop.load(std::memory_order_relaxed);
}

CsvSeries CsvSeriesReader::finish()
{
    State &s = *m_state;
    CsvSeries out;
    try {
        if (!s.headerRead)
            s.readHeader(true);
        if (s.current && s.current->size > 0 && !s.stop) {
            s.current->parseEnd = s.current->size;
            s.submit(std::move(s.current));
        }
    } catch (const std::bad_alloc &) {
        s.stop = true;
        s.textOutOfMemory = true;
    }
    s.tasks.wait();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.reading = false;
        s.changed.notify_all();
    }
    if (s.merger.joinable())
        s.merger.join();
    for (TextChunk *chunk : s.queued)
        delete chunk;
    s.queued.clear();
    out.skippedRows = s.skippedRows;
    out.outOfMemory = s.outOfMemory || s.textOutOfMemory;
    out.rowsOutOfOrder = s.outOfOrder && !out.outOfMemory;
    if (out.outOfMemory || out.rowsOutOfOrder)
        return out;
    out.recordCount = s.records;
    // Channels in the order of their first records, as a stable sort by time puts them.
    std::vector<int> order;
    for (int column = 0; column < s.columnCount; ++column) {
        if (s.columns[size_t(column)].any)
            order.push_back(column);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const ColumnSeries &x = s.columns[size_t(a)];
        const ColumnSeries &y = s.columns[size_t(b)];
        return std::tie(x.firstTime, x.firstChunk, x.firstRow, a) < std::tie(y.firstTime, y.firstChunk, y.firstRow, b);
    });
    bool anyRecord = false;
    for (int column : order) {
        ColumnSeries &c = s.columns[size_t(column)];
        out.firstTime = anyRecord ? std::min(out.firstTime, c.firstTime) : c.firstTime;
        out.lastTime = anyRecord ? std::max(out.lastTime, c.lastTime) : c.lastTime;
        anyRecord = true;
        out.series.ids.push_back(s.ids.at(column));
        out.series.times.push_back(c.times.take());
        out.series.values.push_back(c.values.take());
    }
    s.columns.clear();
    return out;
}
