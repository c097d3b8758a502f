// Zipped CSV logs. The loader is cut in three:
//   klfloader.cpp          the CSV text: its header, its rows parsed in slices on several threads
//                          into records (parseCsvRecords);
//   klfloader_series.cpp   the road to series instead (CsvSeriesReader, fed chunk by chunk);
//   klfloader_archive.cpp  the archive: its password and entry size limit, and reading its first
//                          entry into one of those roads (convertZippedCsvFile,
//                          readZippedCsvToSeries).
// Both roads read a data line with klfloader_rows.h.
// The archive's entry comes out as text, which the CSV side turns into records or series.
#include "klfloader.h"
#include "klfloader_rows.h"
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
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <new>
#include <thread>

using namespace csvrows;

namespace {

constexpr qint64 kMinSliceBytes = 256 << 10;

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
