#include "logfile.h"

#include "framedrecordstream.h"
#include "localfilename.h"
#include "logdecompressor.h"
#include "logfilelogging.h"
#include "logformatreader.h"
#include "logmessagesweepinspector.h"
#include "openprofiler.h"
#include "recordorder.h"
#include "recordscan.h"
#include "seriesfill.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Records below this count of converted bytes are not worth opening after a failed conversion.
constexpr qint64 kMinUsablePartialBytes = 1000;
// How many records the end-time search steps back at most.
constexpr int kEndTimeSearchRecords = 10002;
template<typename Step>
auto timed(const char *span, Step &&step)
{
    QElapsedTimer timer;
    timer.start();
    auto result = step();
    const qint64 ms = timer.elapsed();
    OpenProfiler::instance().addSpan(QLatin1String(span), ms);
    return std::make_pair(result, ms);
}

} // namespace

bool logTempFileRequested()
{
    const QString value = qEnvironmentVariable("PELLARIS_LOG_TEMP_FILE");
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

LogFile::LogFile(QObject *parent) : QObject(parent) { }

LogFile::~LogFile()
{
    resetData();
}

void LogFile::registerInspector(LogMessageSweepInspector *inspector)
{
    if (!m_inspectors.contains(inspector))
        m_inspectors.append(inspector);
}

void LogFile::unregisterInspector(LogMessageSweepInspector *inspector)
{
    m_inspectors.removeAll(inspector);
}

bool LogFile::hasInspector(const LogMessageSweepInspector *inspector) const
{
    return m_inspectors.contains(const_cast<LogMessageSweepInspector *>(inspector));
}

QList<KavoriId> LogFile::channelIds() const
{
    if (!m_series.channelOrder.isEmpty() || m_channelBuckets.isEmpty())
        return m_series.channelOrder;
    QList<KavoriId> ids = m_channelBuckets.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool LogFile::hasData() const
{
    return !m_series.channelOrder.isEmpty() || ((m_data || !recordStreamResident()) && m_dataSize > 0);
}

void LogFile::setFractionLoaded(float value)
{
    if (m_fractionLoaded == value)
        return;
    m_fractionLoaded = value;
    emit fractionLoadedChanged(value);
}

void LogFile::resetData()
{
    // Its workers may still be reading the records.
    m_recordScan.reset();
    if (m_data && m_dataIsMapped && m_tempFile.isOpen())
        m_tempFile.unmap(m_mutableData);
    m_compactStream.clear();
    m_tempFileUnmapped = false;
    m_firstRecordOffset = 0;
    m_streamResident.store(true, std::memory_order_release);
    m_dataSize = -1;
    m_data = nullptr;
    m_mutableData = nullptr;
    m_dataIsMapped = false;
    m_decompressedData.clear();
    m_series.clear();
    m_firstRecord = nullptr;
    m_lastRecord = nullptr;
    m_opened = false;
    m_partialConversionError = LogFileNoError;
    m_damagedChannels.clear();
    m_damagedRecords = false;
    m_takenBackFromTime = m_takenBackToTime = -1;
    m_decodedBlocks.clear();
    m_recordsReleased = false;
}

LogFileError LogFile::open(const QString &path, const ChannelIdTranslation &channelIdTranslation)
{
    // The profile is of this open alone; kept across opens it would grow with every log opened.
    OpenProfiler::instance().reset();
    m_openPath.clear();
    resetData();
    m_damagedAt = -1;
    setFractionLoaded(0);

    QFile file;
    if (!openLocalFileForReading(file, path))
        return LogFileCannotOpen;
    QElapsedTimer total;
    total.start();
    const QByteArray first = file.peek(8);
    const bool toTempFile = logTempFileRequested();

    // What the roads that build the series themselves do once they stand.
    const auto seriesOpened = [&](LogFileError code) {
        if (code != LogFileNoError)
            return code;
        file.close();
        m_openPath = path;
        if (m_partialConversionError != LogFileNoError)
            warnAboutPartialConversion();
        createInitialBookmarksFromSeries();
        m_opened = true;
        return LogFileNoError;
    };

    // The readers are asked in their list's order; the first that knows the bytes and reads
    // their series on this road opens the log, unless it hands the file on.
    for (const auto &reader : logFormatReaders()) {
        if (!reader->recognises(first) || !reader->readsSeries(toTempFile))
            continue;
        LogSeriesRead read{file,
                           path,
                           channelIdTranslation,
                           m_series,
                           m_header,
                           m_constants,
                           [this](KavoriId id) { noteDamagedChannel(id); }};
        const QByteArray span = QByteArrayLiteral("LogFile.") + reader->seriesStep();
        const auto [code, ms] = timed(span.constData(), [&] { return reader->readSeries(read); });
        if (read.damagedAt >= 0)
            m_damagedAt = read.damagedAt;
        if (read.takenBack.any())
            noteTakenBack(read.takenBack);
        if (read.then == LogSeriesRead::Then::NotThisReader) {
            if (!file.seek(0))
                return LogFileCannotOpen;
            continue;
        }
        if (read.then == LogSeriesRead::Then::ThroughRecords) {
            // Rows that go back in time are put in order through the records.
            m_series.clear();
            file.seek(0);
            break;
        }
        if (code == LogFileNoError)
            takeSeriesRead(read);
        qCDebug(lcLogOpen) << "LogFile::open:" << reader->seriesStep() << "took" << ms << "ms, samples=" << m_samples;
        return seriesOpened(code);
    }

    const bool tempRoad = logTempFileRequested();
    // Its records road opens what its series road would have.
    const LogFormatReader *recordsReader = first.size() >= 4 ? recordsReaderFor(first) : nullptr;
    const bool likeSeriesRoad = recordsReader && recordsReader->recordsRoadMatchesSeriesRoad();
    // The records are scanned while the rest is still decoding; it goes when the series stand.
    m_recordScan = std::make_unique<RecordScan>();
    // The temporary file is unmapped instead; the stream in memory goes once the series stand.
    m_recordScan->setKeepsRecordSlots(!tempRoad);
    m_recordScan->setReleasesRecords(!tempRoad, &m_decompressedData.recycler());
    OpenProfiler::instance().addDetail(QStringLiteral("decompressPath"),
                                       tempRoad ? QStringLiteral("temp-file") : QStringLiteral("memory"));
    if (tempRoad) {
        // The memory road refuses a framed log this short before it reads a byte: so does this one.
        if (file.size() < 8 && (first.size() < 4 || recogniseLogContainer(first) == LogContainer::FramedStream))
            return LogFileTooShort;
        if (!m_tempFile.isOpen() && !m_tempFile.open())
            return LogFileTempFileUnavailable;
        // A second open on this object starts the file afresh; the old mapping is gone already.
        if (!m_tempFile.seek(0) || !m_tempFile.resize(0))
            return LogFileTempFileUnavailable;
        const auto [code, ms] = timed("LogFile.decompressToTempFile",
                                      [&] { return decompressToTempFile(file, m_tempFile, channelIdTranslation); });
        qCDebug(lcLogOpen) << "LogFile::open: decompressToTempFile took" << ms << "ms";
        if (code != LogFileNoError) {
            // Its series road opens with whatever samples came before the break: so here.
            if (m_tempFile.size() < (likeSeriesRoad ? 1 : kMinUsablePartialBytes))
                return code;
            m_partialConversionError = code;
        }
        const auto [mapCode, mapMs] = timed("LogFile.memoryMapLogfile", [&] { return memoryMapLogfile(); });
        qCDebug(lcLogOpen) << "LogFile::open: memoryMapLogfile took" << mapMs << "ms";
        if (mapCode != LogFileNoError)
            return mapCode;
    } else {
        const auto [code, ms] = timed("LogFile.decompressToMemory",
                                      [&] { return decompressToMemory(file, channelIdTranslation); });
        qCDebug(lcLogOpen) << "LogFile::open: decompressToMemory took" << ms << "ms, bytes=" << m_dataSize;
        if (code != LogFileNoError)
            return code;
    }

    const auto [headerCode, headerMs] = timed("LogFile.readFileHeader", [&] { return readFileHeader(); });
    qCDebug(lcLogOpen) << "LogFile::open: readFileHeader took" << headerMs << "ms";
    // Without a sample its series road fails as its read ended: so here.
    if (headerCode == LogFileNoRecords && likeSeriesRoad && tempRoad)
        return m_partialConversionError != LogFileNoError ? m_partialConversionError : LogFileTooShort;
    if (headerCode != LogFileNoError)
        return headerCode;

    if (!sortRecords()) {
        // The records that went while decoding are needed after all (a log out of order, or one
        // whose stream cannot be written again): decoded once more, all of it kept.
        qCDebug(lcLogOpen) << "LogFile::open: decoding" << path << "again to keep its whole stream";
        OpenProfiler::instance().addCounter(QStringLiteral("decodedAgain"), 1);
        m_recordScan = std::make_unique<RecordScan>();
        m_recordScan->setKeepsRecordSlots(true);
        if (!file.seek(0))
            return LogFileReadWriteFailed;
        if (const auto [code, ms] = timed("LogFile.decompressToMemoryAgain",
                                          [&] { return decompressToMemory(file, channelIdTranslation, true); });
            code != LogFileNoError)
            return code;
        if (const LogFileError code = readFileHeader(); code != LogFileNoError)
            return code;
        sortRecords();
    }
    file.close();

    const auto [timeCode, timeMs] = timed("LogFile.getFirstAndLastRecordTimestamps",
                                          [&] { return getFirstAndLastRecordTimestamps(false); });
    qCDebug(lcLogOpen) << "LogFile::open: getFirstAndLastRecordTimestamps took" << timeMs << "ms";
    if (timeCode != LogFileNoError)
        return timeCode;
    if (m_partialConversionError != LogFileNoError)
        warnAboutPartialConversion();

    QElapsedTimer ingest;
    ingest.start();
    timed("LogFile.buildSeriesFromAaFrames", [&] {
        buildSeriesFromAaFrames();
        return 0;
    });
    dropRecordStream();
    m_recordScan.reset();
    if (m_recordsReleased && m_streamResident.load(std::memory_order_acquire)) {
        // The packed stream was refused after the records had gone: nothing could walk them.
        resetData();
        return LogFileReadWriteFailed;
    }
    m_openPath = path;
    createInitialBookmarksFromSeries();
    qCDebug(lcLogOpen) << "LogFile::open: series ingest+bookmarks took" << ingest.elapsed() << "ms";
    m_opened = true;
    return LogFileNoError;
}

void LogFile::warnAboutPartialConversion() const
{
    qWarning().noquote() << QStringLiteral("LogFile::open: the conversion of \"%1\" stopped with error %2; "
                                           "the log holds the data up to %3 s")
                                .arg(m_openPath.isEmpty() ? QStringLiteral("log") : m_openPath)
                                .arg(int(m_partialConversionError))
                                .arg(QString::number(double(m_endTime) / 1e6, 'f', 6));
}

LogFileError LogFile::decompressToMemory(QFile &file, const ChannelIdTranslation &channelIdTranslation, bool again)
{
    ChannelConstants constants;
    LogDecompressor decompressor;
    decompressor.setWarns(!again);
    const LogFileError code = decompressor.decompressToBuffer(file, m_decompressedData, channelIdTranslation, constants,
                                                              m_recordScan.get());
    m_constants = std::move(constants);
    m_damagedAt = decompressor.stoppedAt();
    takeDecodeNotes(decompressor);
    if (code != LogFileNoError && qint64(m_decompressedData.size()) < kMinUsablePartialBytes)
        return code;
    if (m_decompressedData.empty())
        return LogFileReadWriteFailed;
    if (code != LogFileNoError)
        m_partialConversionError = code;
    m_mutableData = m_decompressedData.data();
    m_data = m_mutableData;
    m_dataSize = qint64(m_decompressedData.size());
    m_dataIsMapped = false;
    return LogFileNoError;
}

LogFileError LogFile::decompressToTempFile(QFile &file, QTemporaryFile &tempFile,
                                           const ChannelIdTranslation &channelIdTranslation)
{
    ChannelConstants constants;
    LogDecompressor decompressor;
    const LogFileError code = decompressor.decompressStream(file, tempFile, channelIdTranslation, constants);
    m_constants = std::move(constants);
    m_damagedAt = decompressor.stoppedAt();
    takeDecodeNotes(decompressor);
    return code;
}

void LogFile::takeDecodeNotes(LogDecompressor &decompressor)
{
    m_decodedBlocks = decompressor.takeDecodedBlocks();
    // What a reader of another container took back left no record in the stream it wrote.
    if (decompressor.takenBack().any())
        noteTakenBack(decompressor.takenBack());
    if (decompressor.contentChecksumFailed() && m_partialConversionError == LogFileNoError)
        m_partialConversionError = LogFileChecksumMismatch;
}

void LogFile::noteTakenBack(const LogTakenBackTimes &times)
{
    m_takenBackFromTime = times.from;
    m_takenBackToTime = times.to;
}

LogFileError LogFile::memoryMapLogfile()
{
    if (!m_tempFile.isOpen())
        return LogFileTempFileUnavailable;
    if (!m_tempFile.flush())
        return LogFileReadWriteFailed;
    m_dataSize = m_tempFile.size();
    if (m_dataSize <= 0)
        return LogFileReadWriteFailed;
    // The temporary file is ours alone and is never truncated while mapped.
    uchar *mapped = m_tempFile.map(0, m_dataSize);
    if (!mapped)
        return LogFileMapFailed;
    m_mutableData = mapped;
    m_data = mapped;
    m_dataIsMapped = true;
    return LogFileNoError;
}

LogFileError LogFile::readFileHeader()
{
    m_firstRecord = nullptr;
    const FramePrefix prefix = parseAaFrameHeader(m_data, qsizetype(m_dataSize));
    if (prefix.code != LogFileNoError)
        return prefix.code;
    if (const LogFileError code = checkAfterHeader(m_data, m_dataSize, prefix.payloadEnd); code != LogFileNoError)
        return code;
    if (!m_header.ParseFromArray(prefix.payloadBegin, int(prefix.payloadLength)))
        return LogFileHeaderNotDecoded;
    m_firstRecord = prefix.payloadEnd;
    return LogFileNoError;
}

qint64 LogFile::recordCount() const
{
    return m_firstRecord ? (m_data + m_dataSize - m_firstRecord) / kRecordSize : 0;
}

bool LogFile::sortRecords()
{
    if (!m_firstRecord)
        return true;
    const qint64 count = recordCount();
    OpenProfiler::instance().addCounter(QStringLiteral("messageCount"), count);
    if (!m_recordScan)
        m_recordScan = std::make_unique<RecordScan>();
    const size_t first = size_t(m_firstRecord - m_data);
    const size_t end = first + size_t(count) * kRecordSize;
    // What the decoder handed over piece by piece is scanned already; the rest is scanned here.
    timed("LogFile.scanRecords", [&] {
        m_recordScan->finish(m_data, first, end);
        return 0;
    });
    OpenProfiler::instance().addCounter(QStringLiteral("recordsGoneWhileDecoding"),
                                        m_recordScan->releasedRecords() ? 1 : 0);
    if (const size_t good = m_recordScan->goodEnd(); good < end) {
        // A record without its marker is damage: the records its blocks may have spoilt go with
        // it and all after it, and the sort and the series take those before them alone, so that
        // the damage never hides them. Records that went while decoding are needed to take them.
        if (m_recordScan->recordsLost() || m_recordScan->releasedRecords())
            return false;
        keepRecordsBefore(takeBackFrom(good));
        m_recordScan->reset();
        return sortRecords();
    }
    if (m_recordScan->recordsLost())
        return false;
    const bool sorted = m_recordScan->sorted();
    qint64 sortMs = 0;
    if (!sorted) {
        sortMs = timed("LogFile.stable_sort", [&] {
                     stableSortRecords(m_mutableData + first, count);
                     m_recordScan->reset();
                     m_recordScan->finish(m_data, first, end);
                     return 0;
                 }).second;
    }
    OpenProfiler::instance().addCounter(QStringLiteral("alreadySorted"), sorted ? 1 : 0);
    qCDebug(lcLogOpen) << "LogFile::open: stable_sort took" << sortMs << "ms for" << count
                       << "messages (skipped=" << (sorted ? 1 : 0) << ")";
    return true;
}

size_t LogFile::takeBackFrom(size_t record) const
{
    const auto first = size_t(m_firstRecord - m_data);
    const size_t from = m_decodedBlocks.doubtFrom(record, first, kRecordSize);
    // Every record with a byte in doubt: from the one that holds its first byte.
    return from <= first ? first : first + (from - first) / kRecordSize * kRecordSize;
}

void LogFile::keepRecordsBefore(size_t end)
{
    // What is taken back, by the times of its records that still read.
    qint64 from = -1;
    qint64 to = -1;
    LogMessage message;
    for (const uint8_t *r = m_data + end; (m_data + m_dataSize) - r >= kRecordSize; r += kRecordSize) {
        if (message.fromAaFrame(r) < 0)
            continue;
        const auto t = qint64(message.timestamp);
        from = from < 0 ? t : std::min(from, t);
        to = std::max(to, t);
    }
    noteTakenBack({from, to});
    m_dataSize = qint64(end);
    if (!m_dataIsMapped)
        m_decompressedData.resize(end);
    m_damagedRecords = true;
    // A failed checksum said only that the damage lies somewhere: this says where.
    if (m_partialConversionError == LogFileNoError || m_partialConversionError == LogFileChecksumMismatch)
        m_partialConversionError = LogFileBadMarker;
}

LogFileError LogFile::getFirstAndLastRecordTimestamps(bool singleStep)
{
    const qint64 count = recordCount();
    LogMessage message;
    if (count < 1 || message.fromAaFrame(m_firstRecord) < 0)
        return LogFileNoRecordTimes;
    m_startTime = quint64(message.timestamp);
    // The last whole record: a trailing piece shorter than a record is not one.
    m_lastRecord = m_firstRecord + (count - 1) * kRecordSize;
    const qint64 attempts = singleStep ? 1 : std::min<qint64>(kEndTimeSearchRecords, count);
    for (qint64 i = 0; i < attempts; ++i) {
        if (message.fromAaFrame(m_lastRecord - i * kRecordSize) > 0
            && quint64(message.timestamp) > m_startTime + kMinLogSpanMicroseconds) {
            m_endTime = quint64(message.timestamp);
            return LogFileNoError;
        }
    }
    return LogFileNoRecordTimes;
}

void LogFile::buildSeriesFromAaFrames()
{
    if (!m_firstRecord || !m_data || m_dataSize <= 0 || !m_lastRecord || !m_recordScan)
        return;
    // The scan counted every stretch's samples per channel, so each stretch now writes its
    // samples straight into lists that already have their final size. The first record without
    // the marker ends the series, as a sequential read would.
    // Where the stream will be kept as its series and slots, each stretch's records go as soon as
    // they are in the series, so that the stream and the series are never held whole side by side.
    m_recordsReleased = !m_dataIsMapped && m_data == m_decompressedData.data() && m_recordScan->rebuildable();
    const auto release = [this](size_t begin, size_t end) { m_decompressedData.releasePages(begin, end); };
    RecordScan::Series built = m_recordsReleased ? m_recordScan->fillSeries(m_data, release)
                                                 : m_recordScan->fillSeries(m_data);
    m_series.clear();
    seriesfill::moveSeriesInto(built, m_series);
    if (m_series.totalSamples > 0)
        m_samples = m_series.totalSamples;
    OpenProfiler::instance().addCounter(QStringLiteral("seriesChannels"), m_series.channelOrder.size());
    OpenProfiler::instance().addCounter(QStringLiteral("seriesSamples"), m_series.totalSamples);
}

void LogFile::dropRecordStream()
{
    qint64 kept = m_dataSize;
    if (m_data && m_firstRecord && m_lastRecord) {
        const qint64 records = recordCount();
        const uint8_t *recordsEnd = m_firstRecord + records * kRecordSize;
        bool dropped = false;
        if (m_dataIsMapped) {
            dropped = m_tempFile.unmap(m_mutableData);
            m_tempFileUnmapped = dropped;
        } else if (m_recordScan) {
            dropped = m_compactStream.build(m_recordScan->takeBlocks(), m_series, m_data,
                                            size_t(m_firstRecord - m_data), recordsEnd,
                                            size_t(m_data + m_dataSize - recordsEnd))
                && m_compactStream.records() == records;
            if (dropped)
                m_decompressedData.clear();
            else
                m_compactStream.clear();
        }
        if (dropped) {
            m_firstRecordOffset = m_firstRecord - m_data;
            m_data = m_mutableData = nullptr;
            m_firstRecord = m_lastRecord = nullptr;
            m_streamResident.store(false, std::memory_order_release);
            kept = qint64(m_compactStream.ownBytes());
        }
    }
    OpenProfiler::instance().addCounter(QStringLiteral("recordStreamKeptBytes"), kept);
}

void LogFile::ensureRecordStream() const
{
    if (m_streamResident.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(m_streamMutex);
    if (!m_streamResident.load(std::memory_order_relaxed))
        restoreRecordStream();
}

void LogFile::restoreRecordStream() const
{
    if (m_tempFileUnmapped) {
        uchar *mapped = m_tempFile.map(0, m_dataSize);
        if (!mapped) {
            qCWarning(lcLogOpen) << "LogFile: the records of" << m_openPath << "could not be mapped again";
            return;
        }
        m_mutableData = mapped;
        m_tempFileUnmapped = false;
    } else {
        if (!m_compactStream.rebuild(m_decompressedData)) {
            qCWarning(lcLogOpen) << "LogFile: the records of" << m_openPath << "could not be written again";
            return;
        }
        m_compactStream.clear();
        m_mutableData = m_decompressedData.data();
    }
    m_data = m_mutableData;
    m_firstRecord = m_data + m_firstRecordOffset;
    m_lastRecord = m_firstRecord + (recordCount() - 1) * kRecordSize;
    m_streamResident.store(true, std::memory_order_release);
}

const uint8_t *LogFile::data() const
{
    ensureRecordStream();
    return m_data;
}

const uint8_t *LogFile::firstRecord() const
{
    ensureRecordStream();
    return m_firstRecord;
}

const uint8_t *LogFile::lastRecord() const
{
    ensureRecordStream();
    return m_lastRecord;
}

LogFileError LogFile::createInitialBookmarksFromSeries()
{
    timed("LogFile.createInitialBookmarksFromSeries", [&] {
        clearChannelBuckets();
        m_bookmarks.clear();
        setFractionLoaded(m_sweepStartFraction);
        feedInspectorsFromSeries();
        setFractionLoaded(m_sweepEndFraction);
        return 0;
    });
    OpenProfiler::instance().addCounter(QStringLiteral("recordCount"), m_samples);
    OpenProfiler::instance().addCounter(QStringLiteral("seriesOpen"), 1);
    return LogFileNoError;
}

void LogFile::feedInspectorsFromSeries()
{
    for (LogMessageSweepInspector *inspector : std::as_const(m_inspectors)) {
        if (!inspector)
            continue;
        inspector->beginSweep();
        if (!inspector->loadWithoutSweep(m_series)) {
            const QList<KavoriId> order = m_series.channelOrder;
            for (KavoriId id : order) {
                const ChannelSeries *s = m_series.series(id);
                if (!s || !s->times)
                    continue;
                const qsizetype n = s->sampleCount();
                const double *t = s->times->constData();
                const double *v = s->values.constData();
                for (qsizetype i = 0; i < n; ++i) {
                    LogMessage message{std::trunc(t[i]), id.raw(), v[i], false};
                    inspector->inspectMessage(message, nullptr);
                }
            }
        }
        LogMessage last{double(m_series.lastTime), 0, std::numeric_limits<double>::quiet_NaN(), false};
        inspector->endSweep(last, nullptr);
    }
}

void LogFile::noteDamagedChannel(KavoriId id)
{
    m_partialConversionError = LogFileChannelDamaged;
    m_damagedChannels.append(id);
    qWarning().noquote() << QStringLiteral(
                                "LogFile: channel 0x%1 of \"%2\" is damaged; it holds what was read before the damage")
                                .arg(id.raw(), 0, 16)
                                .arg(m_openPath);
    emit channelDamaged(id);
}

void LogFile::takeSeriesRead(const LogSeriesRead &read)
{
    m_partialConversionError = read.partialError;
    m_startTime = read.firstTime;
    m_endTime = read.lastTime;
    if (read.samples >= 0)
        m_samples = read.samples;
    // No record stream stands behind the series.
    m_data = nullptr;
    m_mutableData = nullptr;
    m_dataSize = 0;
    m_firstRecord = m_lastRecord = nullptr;
}
