// Zipped CSV logs: the road from the CSV text straight to series, fed chunk by chunk as the
// archive inflates (see klfloader.cpp for the whole loader).
#include "klfloader.h"
#include "klfloader_rows.h"

#include "compactlogsinks.h"
#include "logseriesstore.h"
#include "recordorder.h"
#include "threadlimit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>

using namespace csvrows;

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
