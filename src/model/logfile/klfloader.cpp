#include "klfloader.h"
#include "localfilename.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "logfilelogging.h"
#include "logmessage.h"
#include "ziparchivereader.h"

#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

namespace {

constexpr qint64 kMinSliceBytes = 256 << 10;

QByteArray &archivePassword()
{
    static QByteArray password;
    return password;
}

qint64 &entrySizeLimit()
{
    static qint64 limit = kDefaultKlfEntryLimit;
    return limit;
}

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
    for (const char *line = begin; line < end;) {
        const char *lineEnd = lineEndIn(line, end);
        quint64 time = 0;
        const RowKind kind = parseRow(line, lineEnd, ids, columnCount, time, [&](int column, quint32 id, double value) {
            double &last = state.lastValues[size_t(column)];
            if (value == last)
                return;
            if (state.previousRowTime != 0 && state.previousRowTime != time && !std::isnan(last))
                appendSampleRecord(out, state.previousRowTime, id, last);
            last = value;
            appendSampleRecord(out, time, id, value);
        });
        if (kind == RowKind::Row)
            state.previousRowTime = time;
        else if (kind == RowKind::BadTime && skippedRows)
            ++*skippedRows;
        line = lineEnd + 1;
    }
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
        sliceCount = int(std::min<qint64>(std::thread::hardware_concurrency(), 1 + length / kMinSliceBytes));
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

int writeCsvRecords(QDataStream &stream, const CsvRecords &records)
{
    // QDataStream writes at most 2^31 - 1 bytes a call.
    constexpr qsizetype piece = qsizetype(1) << 30;
    for (const std::vector<uint8_t> &slice : records.slices) {
        const char *data = reinterpret_cast<const char *>(slice.data());
        for (qsizetype done = 0; done < qsizetype(slice.size());) {
            const int length = int(std::min(piece, qsizetype(slice.size()) - done));
            if (stream.writeRawData(data + done, length) != length)
                return LogFileReadWriteFailed;
            done += length;
        }
    }
    return LogFileNoError;
}

int parseCsvLog(const QByteArray &text, const ChannelIdTranslation &columnMap, QDataStream &stream, int sliceCount)
{
    return writeCsvRecords(stream, parseCsvRecords(text, columnMap, sliceCount));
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

int convertZippedCsvFile(QIODevice *input, QIODevice *output, const ChannelIdTranslation &columnMap)
{
    QElapsedTimer timer;
    timer.start();
    const auto *file = qobject_cast<const QFileDevice *>(input);
    const QString archive = file ? reopenableName(*file) : QString();
    if (archive.isEmpty() || !output) {
        qWarning() << "klfloader: the archive is not a file on disk";
        return LogFileReadWriteFailed;
    }

    QByteArray csv;
    {
        ZipArchiveReader reader(archivePassword());
        if (reader.open(archive) != ZipArchiveReader::Result::Ok) {
            qWarning() << "klfloader: failed to open zip, error" << reader.errorCode();
            return LogFileReadWriteFailed;
        }
        switch (reader.readFirstEntry(csv, entrySizeLimit())) {
        case ZipArchiveReader::Result::Ok:
            break;
        case ZipArchiveReader::Result::NoEntries:
            qWarning() << "klfloader: no entries in zip";
            return LogFileReadWriteFailed;
        case ZipArchiveReader::Result::EntryOpenFailed:
            qWarning() << "klfloader: failed to open zip entry, error" << reader.errorCode();
            return reader.passwordRefused() ? LogFileArchivePasswordRefused : LogFileReadWriteFailed;
        case ZipArchiveReader::Result::UnsupportedMethod:
        case ZipArchiveReader::Result::TooLarge:
            qWarning().noquote() << "klfloader: refusing the zip entry:" << reader.errorText();
            return LogFileReadWriteFailed;
        case ZipArchiveReader::Result::ReadFailed:
        case ZipArchiveReader::Result::OpenFailed:
            qWarning().noquote() << "klfloader: error reading zip entry:" << reader.errorText();
            return LogFileReadWriteFailed;
        }
    }
    qCDebug(lcLogOpen) << "klfloader: zip extraction took" << timer.elapsed() << "ms, csvData size" << csv.size()
                       << "bytes";
    timer.restart();

    const CsvRecords records = parseCsvRecords(csv, columnMap);
    qCDebug(lcLogOpen) << "klfloader: CSV parsing took" << timer.elapsed() << "ms";
    if (records.outOfMemory) {
        qWarning() << "klfloader: not enough memory for the records";
        return LogFileReadWriteFailed;
    }
    if (records.skippedRows > 0)
        qWarning() << "klfloader: skipped" << records.skippedRows
                   << "rows whose time is negative, not finite or beyond the record time range";
    if (records.recordCount() == 0) {
        qWarning() << "klfloader: no samples in the archive";
        return LogFileUnknownFormat;
    }

    QDataStream stream(output);
    if (const int code = writeCsvStreamHeader(stream); code != LogFileNoError) {
        qWarning() << "klfloader: failed to write file header";
        return code;
    }
    return writeCsvRecords(stream, records);
}

void setKlfArchivePassword(const QByteArray &password)
{
    archivePassword() = password;
}

void setKlfEntrySizeLimit(qint64 bytes)
{
    entrySizeLimit() = bytes;
}
