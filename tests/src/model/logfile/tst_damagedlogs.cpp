// Logs from our own writers, damaged at one place, open with the data before the damage, the
// same on the memory road and through the temporary file, and say that they are damaged.
#include "damagedlogchecks.h"
#include "framedrecordstream.h"
#include "kalog11reader.h"
#include "kalog11writer.h"
#include "kalogwriter.h"
#include "logfile.h"
#include "logfixtures.h"
#include "logfileopenercloser.h"
#include "logsynth.h"
#include "testlogreaders.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lz4frame.h>
#include <xxhash.h>

#include <bit>
#include <map>
#include <random>

class tst_DamagedLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keepsTheDataBeforeTheDamage_data();
    void keepsTheDataBeforeTheDamage();
    void markerDamageTakesBackItsBlocks_data();
    void markerDamageTakesBackItsBlocks();
    void failedChecksums_data();
    void failedChecksums();
    void recordsBackwardsAreNoDamage();
    void soundLogsOpenWhole_data();
    void soundLogsOpenWhole();
    void damageShowsNothingTheLogLacks_data();
    void damageShowsNothingTheLogLacks();
    void damagedIndexedChannelIsToldWhenRead();
    void oneFailureGivesOneCode_data();
    void oneFailureGivesOneCode();

private:
    QTemporaryDir m_dir;
};

namespace {

enum class Format {
    FramedRecords,
    FramedLz4,
    FramedLz4Independent,
    CompactStored,
    CompactLz4,
    CompactZstd
};
enum class Damage {
    FlipOneByte,
    SixteenBytes,
    ZeroRun
};

LogSynth::Generator fixtureGenerator()
{
    LogSynth::Spec spec;
    spec.durationSeconds = 10;
    spec.channelCount = 20;
    return LogSynth::Generator(spec);
}

// The framed records stored as they are, in an LZ4 frame of uncompressed blocks: each byte of
// the file's body is a byte of a record, so damage lands on the record it names.
// The bytes of a framed log's header record.
qsizetype headerRecordBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    return qsizetype(parseAaFrameHeader(data, bytes.size()).payloadEnd - data);
}

// How the stored blocks of framedRecords are framed.
struct StoredFrame
{
    bool independent = true;
    bool blockChecksums = false;
    bool contentChecksum = false;
};

QByteArray framedRecords(const LogSynth::Generator &g, bool backwards = false, StoredFrame frame = {})
{
    const QByteArray compressed = LogSynth::framedLz4(g);
    const QByteArray plain = LogSynth::framedPlain(g);
    QByteArray out = compressed.left(headerRecordBytes(compressed));
    QByteArray records = plain.mid(headerRecordBytes(plain));
    if (backwards) {
        QByteArray reversed;
        for (qsizetype at = records.size() - kRecordSize; at >= 0; at -= kRecordSize)
            reversed += records.mid(at, kRecordSize);
        records = reversed;
    }
    // Magic, then version 1 with the blocks and checksums asked for, blocks of at most 64 KiB.
    const char descriptor[2] = {char(0x40 | (frame.independent ? 0x20 : 0) | (frame.blockChecksums ? 0x10 : 0)
                                     | (frame.contentChecksum ? 0x04 : 0)),
                                char(0x40)};
    out.append("\x04\x22\x4d\x18", 4);
    out.append(descriptor, 2);
    out.append(char((XXH32(descriptor, 2, 0) >> 8) & 0xFF));
    const auto appendWord = [&out](quint32 value) {
        const quint32 word = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&word), 4);
    };
    constexpr qsizetype kBlock = 64 * 1024;
    for (qsizetype at = 0; at < records.size(); at += kBlock) {
        const QByteArray block = records.mid(at, std::min(kBlock, records.size() - at));
        appendWord(quint32(block.size()) | 0x80000000u);
        out.append(block);
        if (frame.blockChecksums)
            appendWord(XXH32(block.constData(), size_t(block.size()), 0));
    }
    appendWord(0);
    if (frame.contentChecksum)
        appendWord(XXH32(records.constData(), size_t(records.size()), 0));
    return out;
}

// Where byte `recordByte` of the stream's records lies in a file of framedRecords: behind the
// header record, the frame's 7 bytes and each block's size word (and checksum).
qsizetype storedRecordByteInFile(const QByteArray &file, qint64 recordByte, bool blockChecksums = false)
{
    const qsizetype frame = file.indexOf("\x04\x22\x4d\x18") + 7;
    const qint64 block = recordByte / (64 * 1024);
    return frame + qsizetype(block + 1) * 4 + qsizetype(blockChecksums ? block * 4 : 0) + qsizetype(recordByte);
}

QByteArray fixture(Format format)
{
    const LogSynth::Generator g = fixtureGenerator();
    switch (format) {
    case Format::FramedRecords:
        return framedRecords(g);
    case Format::FramedLz4:
        return LogSynth::framedLz4(g, false, 64);
    case Format::FramedLz4Independent:
        return LogSynth::framedLz4(g, true, 64);
    case Format::CompactStored:
        return LogSynth::compactLog(g, KalogWriter::Stored);
    case Format::CompactLz4:
        return LogSynth::compactLog(g, KalogWriter::Lz4);
    case Format::CompactZstd:
        return LogSynth::compactLog(g, KalogWriter::Zstd);
    }
    return {};
}

QByteArray damaged(QByteArray bytes, qsizetype at, Damage damage)
{
    switch (damage) {
    case Damage::FlipOneByte:
        bytes[at] = char(bytes[at] ^ 0xFF);
        break;
    case Damage::SixteenBytes:
        for (qsizetype i = at; i < std::min(at + 16, bytes.size()); ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        break;
    case Damage::ZeroRun:
        for (qsizetype i = at; i < std::min(at + 64, bytes.size()); ++i)
            bytes[i] = 0;
        break;
    }
    return bytes;
}

// ---- logs that must open whole, and the damage table of framed and indexed logs ----------------

// The records of the generator, each as its bytes.
std::vector<QByteArray> generatorRecords(const LogSynth::Generator &g)
{
    const QByteArray plain = LogSynth::framedPlain(g);
    std::vector<QByteArray> records;
    for (qsizetype at = headerRecordBytes(plain); at + kRecordSize <= plain.size(); at += kRecordSize)
        records.push_back(plain.mid(at, kRecordSize));
    return records;
}

quint64 recordTime(const QByteArray &record)
{
    return qFromLittleEndian<quint64>(record.constData() + 1) & kTimestampMask;
}

quint32 recordChannel(const QByteArray &record)
{
    return qFromLittleEndian<quint32>(record.constData() + 6);
}

// A framed LZ4 log of these records after this header, in 64 KiB blocks, linked or not.
QByteArray framedLz4Of(api::LogFileHeader header, const std::vector<QByteArray> &records, bool independent)
{
    header.set_compressiontype(api::LZ44KBlock);
    QByteArray body;
    for (const QByteArray &r : records)
        body += r;
    Lz4FrameOptions options;
    options.independentBlocks = independent;
    options.contentChecksum = false;
    return headerRecord(header) + lz4Frame(body, options);
}

api::LogFileHeader generatorHeader(const LogSynth::Generator &g)
{
    api::LogFileHeader header;
    QByteArray records;
    splitRecordStream(LogSynth::framedPlain(g), header, records);
    return header;
}

// An indexed log of the generator's samples, written by our writer.
QByteArray indexedLog(const LogSynth::Generator &g, const QTemporaryDir &dir)
{
    std::map<quint32, std::pair<QList<double>, QList<double>>> lists;
    g.forEachSample([&](uint64_t timeUs, int channel, double value) {
        auto &[times, values] = lists[g.channels().at(channel).id.raw()];
        times.append(double(timeUs));
        values.append(value);
    });
    LogSeriesStore store;
    for (auto &[id, tv] : lists)
        store.addSeries(id, std::make_shared<QList<double>>(tv.first), tv.second);
    const QString path = dir.filePath(QStringLiteral("written.kalog11"));
    if (writeKalog11File(path, store) != LogFileNoError)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Sound {
    SomeChannelsNamed,
    ChannelByChannel,
    HourPause,
    IndexedFullSpan
};

QByteArray soundLog(Sound kind, const QTemporaryDir &dir)
{
    const LogSynth::Generator g = fixtureGenerator();
    std::vector<QByteArray> records = generatorRecords(g);
    api::LogFileHeader header = generatorHeader(g);
    switch (kind) {
    case Sound::SomeChannelsNamed: {
        // Every other channel named, the first and last ones not at all.
        api::LogFileHeader some = header;
        some.clear_channelinfo();
        for (int i = 1; i + 1 < header.channelinfo_size(); i += 2)
            *some.add_channelinfo() = header.channelinfo(i);
        return framedLz4Of(some, records, false);
    }
    case Sound::ChannelByChannel:
        std::stable_sort(records.begin(), records.end(), [](const QByteArray &a, const QByteArray &b) {
            return recordChannel(a) < recordChannel(b);
        });
        return framedLz4Of(header, records, true);
    case Sound::HourPause: {
        const quint64 half = recordTime(records.back()) / 2;
        for (QByteArray &r : records) {
            const quint64 t = recordTime(r);
            if (t <= half)
                continue;
            LogMessage m;
            m.fromAaFrame(reinterpret_cast<const uint8_t *>(r.constData()));
            m.timestamp = double(t + 3'600'000'000ull);
            r = QByteArray(kRecordSize, '\0');
            m.toAaFrame(reinterpret_cast<uint8_t *>(r.data()), kRecordSize);
        }
        return framedLz4Of(header, records, false);
    }
    case Sound::IndexedFullSpan:
        return indexedLog(g, dir);
    }
    return {};
}

// The first byte of the LZ4 block of a framed log that holds byte `at` (the frame's header when
// it lies before the first block), for a frame of 64 KiB blocks without checksums.
qsizetype framedBlockStart(const QByteArray &bytes, qsizetype at)
{
    qsizetype p = headerRecordBytes(bytes) + 7;
    while (p + 4 <= bytes.size()) {
        const quint32 word = qFromLittleEndian<quint32>(bytes.constData() + p);
        const qsizetype next = p + 4 + qsizetype(word & 0x7FFFFFFFu);
        if (word == 0 || next > at)
            return std::min(p, at);
        p = next;
    }
    return std::min(p, at);
}

// Where a framed log of 64 KiB blocks must be cut to keep only what damage at byte `at` cannot take
// back: the blocks before the one holding it, less the block before (the damage may end a record
// that begins there) and, for linked blocks, the 64 KiB before that (what a match reaches back to).
qsizetype keptWhateverTheDamage(const QByteArray &bytes, qsizetype at, bool linked)
{
    qsizetype p = framedBlockStart(bytes, at);
    const qsizetype firstBlock = headerRecordBytes(bytes) + 7;
    for (int back = linked ? 2 : 1; back > 0 && p > firstBlock; --back)
        p = framedBlockStart(bytes, p - 1);
    return p;
}

enum class Body {
    FramedLinked,
    FramedIndependent,
    Indexed
};

enum class Harm {
    ZeroSector,
    RandomRun,
    TwoPlaces,
    JunkAppended,
    Cut
};

// The damaged bytes, and where the damage begins.
std::pair<QByteArray, qsizetype> harmed(QByteArray bytes, Harm harm, double position, uint32_t seed)
{
    std::mt19937 random(seed);
    const auto randomBytes = [&random](qsizetype n) {
        QByteArray out(n, '\0');
        for (char &c : out)
            c = char(random() & 0xFF);
        return out;
    };
    auto at = qsizetype(double(bytes.size()) * position);
    switch (harm) {
    case Harm::ZeroSector:
        at = at / 4096 * 4096;
        bytes.replace(at, std::min<qsizetype>(4096, bytes.size() - at), QByteArray(4096, '\0'));
        break;
    case Harm::RandomRun:
        at = qsizetype(random() % quint32(bytes.size() - 16));
        bytes.replace(at, 16, randomBytes(16));
        break;
    case Harm::TwoPlaces: {
        at = at / 4096 * 4096;
        bytes.replace(at, 4096, QByteArray(4096, '\0'));
        const auto second = qsizetype(double(bytes.size()) * std::min(position + 0.3, 0.95));
        bytes.replace(second, 16, randomBytes(16));
        break;
    }
    case Harm::JunkAppended:
        at = bytes.size();
        bytes += randomBytes(4096);
        break;
    case Harm::Cut:
        bytes.truncate(at);
        break;
    }
    return {bytes, at};
}

// The time stamps of a log's samples, first and last.
std::pair<double, double> timeSpan(const SeriesById &series)
{
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const auto &[id, samples] : series) {
        for (const auto &[t, v] : samples) {
            first = std::min(first, t);
            last = std::max(last, t);
        }
    }
    return {first, last};
}

} // namespace

void tst_DamagedLogs::initTestCase()
{
    installTestLogReaders();
    QVERIFY(m_dir.isValid());
}

void tst_DamagedLogs::cleanup()
{
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
}

void tst_DamagedLogs::keepsTheDataBeforeTheDamage_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("damage");
    QTest::addColumn<double>("position");
    // Samples of the damaged record or block that may be kept with what the damage made of them.
    // CompactLogs keep only what their checksums vouch for: tst_damagedcompactlogs holds them.
    QTest::addColumn<int>("foreignAllowed");
    const struct
    {
        const char *name;
        Format format;
        int foreignAllowed;
    } formats[] = {
        {"framed records", Format::FramedRecords, 1},
        {"framed LZ4", Format::FramedLz4, 64 * 1024 / 18},
        {"framed LZ4 independent blocks", Format::FramedLz4Independent, 64 * 1024 / 18},
    };
    const struct
    {
        const char *name;
        Damage damage;
    } damages[] = {{"one byte flipped", Damage::FlipOneByte},
                   {"16 bytes changed", Damage::SixteenBytes},
                   {"a run of zeros", Damage::ZeroRun}};
    for (const auto &f : formats)
        for (const auto &d : damages)
            for (const double position : {0.2, 0.37, 0.5, 0.8})
                QTest::addRow("%s, %s at %d %%", f.name, d.name, int(position * 100))
                    << int(f.format) << int(d.damage) << position << f.foreignAllowed;
}

// The damaged log keeps at least what the file cut before the blocks its damage can take back keeps,
// each channel's samples as the intact log has them; what it keeps beyond is the intact log's but for the
// damaged block; both roads keep the same series, and the window is told of the damage.
void tst_DamagedLogs::keepsTheDataBeforeTheDamage()
{
    QFETCH(int, format);
    QFETCH(int, damage);
    QFETCH(double, position);
    QFETCH(int, foreignAllowed);
    const QByteArray intactBytes = fixture(Format(format));
    QVERIFY(!intactBytes.isEmpty());
    const auto at = qsizetype(double(intactBytes.size()) * position);
    const QString intactPath = writeFixture(m_dir, QStringLiteral("intact.log"), intactBytes);
    const QString cutPath = writeFixture(m_dir, QStringLiteral("cut.log"),
                                         intactBytes.left(keptWhateverTheDamage(intactBytes, at,
                                                                                Format(format) == Format::FramedLz4)));
    const QString damagedPath =
        writeFixture(m_dir, QStringLiteral("damaged.log"), damaged(intactBytes, at, Damage(damage)));
    QVERIFY(!intactPath.isEmpty() && !cutPath.isEmpty() && !damagedPath.isEmpty());

    const Opened intact = openLog(intactPath, false);
    QCOMPARE(intact.code, LogFileNoError);
    QVERIFY(!intact.toldIncomplete);
    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        const Opened cut = openLog(cutPath, tempRoad);
        Opened &kept = roads[tempRoad];
        kept = openLog(damagedPath, tempRoad);
        if (cut.samples == 0)
            continue;
        QCOMPARE(kept.code, LogFileNoError);
        for (const auto &[id, samples] : cut.series) {
            const Samples &mine = kept.series[id];
            QVERIFY2(
                mine.size() >= samples.size(),
                qPrintable(
                    QStringLiteral("channel %1 keeps %2 of %3 samples").arg(id).arg(mine.size()).arg(samples.size())));
            QVERIFY(std::equal(samples.cbegin(), samples.cend(), mine.cbegin()));
        }
        QVERIFY(foreignSamples(kept.series, intact.series) <= foreignAllowed);
        // Damage no check can see (a value byte, a copy of good records) loses nothing unsaid.
        if (!kept.toldIncomplete)
            QVERIFY2(
                kept.samples >= intact.samples,
                qPrintable(QStringLiteral("%1 of %2 samples kept, not told").arg(kept.samples).arg(intact.samples)));
    }
    QCOMPARE(roads[1].code, roads[0].code);
    // The same samples; a CompactLog's series keep its damaged block's time where it lies, which the
    // records sort.
    for (Opened &road : roads)
        for (auto &[id, samples] : road.series)
            std::sort(samples.begin(), samples.end());
    QVERIFY(roads[1].series == roads[0].series);
}

void tst_DamagedLogs::markerDamageTakesBackItsBlocks_data()
{
    QTest::addColumn<bool>("independent");
    QTest::addColumn<bool>("firstInBlock");
    QTest::addColumn<int>("value");
    QTest::addColumn<qint64>("keptBytes"); // of the records, from the first
    constexpr qint64 kBlock = 64 * 1024;
    QTest::newRow("independent blocks, inside its block") << true << false << 0x00 << 3 * kBlock;
    QTest::newRow("independent blocks, first in its block") << true << true << 0xAB << 2 * kBlock;
    // Linked blocks: the 64 KiB before those blocks go too.
    QTest::newRow("linked blocks, inside its block") << false << false << 0xAB << 2 * kBlock;
    QTest::newRow("linked blocks, first in its block") << false << true << 0x00 << kBlock;
}

// A record without its marker inside an LZ4 block takes back every record with a byte in that block,
// in the block before when it is the first record of its block, and for linked blocks in the 64 KiB
// before those; the records before them open, the same on both roads, and the window is told which
// times went.
void tst_DamagedLogs::markerDamageTakesBackItsBlocks()
{
    QFETCH(bool, independent);
    QFETCH(bool, firstInBlock);
    QFETCH(int, value);
    QFETCH(qint64, keptBytes);
    const LogSynth::Generator g = fixtureGenerator();
    QByteArray bytes = framedRecords(g, false, {.independent = independent});
    const std::vector<QByteArray> records = generatorRecords(g);
    // A record in the fourth block: its first, or one well inside it.
    const qint64 first = (3 * 64 * 1024 + kRecordSize - 1) / kRecordSize;
    const qint64 bad = firstInBlock ? first : first + 100;
    QVERIFY(qsizetype(bad) < qsizetype(records.size()));
    bytes[storedRecordByteInFile(bytes, bad * kRecordSize)] = char(value);
    const qint64 kept = keptBytes / kRecordSize;
    // Taken back: every record from the first kept out on that still has its marker.
    quint64 from = std::numeric_limits<quint64>::max();
    quint64 to = 0;
    for (size_t i = size_t(kept); i < records.size(); ++i) {
        if (qint64(i) == bad)
            continue;
        from = std::min(from, recordTime(records[i]));
        to = std::max(to, recordTime(records[i]));
    }
    const QString path = writeFixture(m_dir, QStringLiteral("bad-record.log"), bytes);
    QString notices[2];
    for (const bool tempRoad : {false, true}) {
        if (tempRoad)
            qputenv("PELLARIS_LOG_TEMP_FILE", "1");
        LogFileOpenerCloser opener;
        QSignalSpy incomplete(&opener, &LogFileOpenerCloser::fileOpenedIncomplete);
        opener.open(path);
        const LogFile *log = opener.logFile();
        QVERIFY(log);
        QCOMPARE(log->samples(), kept);
        QVERIFY(log->damagedRecords());
        QCOMPARE(log->partialConversionError(), LogFileBadMarker);
        QCOMPARE(log->takenBackFromTime(), qint64(from));
        QCOMPARE(log->takenBackToTime(), qint64(to));
        QCOMPARE(incomplete.count(), 1);
        notices[tempRoad] = incomplete.first().first().toString();
        QVERIFY2(notices[tempRoad].contains(QLatin1String("only up to"))
                     && notices[tempRoad].contains(QLatin1String("were taken back")),
                 qPrintable(notices[tempRoad]));
    }
    QCOMPARE(notices[1], notices[0]);
}

void tst_DamagedLogs::failedChecksums_data()
{
    QTest::addColumn<bool>("blockChecksums");
    QTest::newRow("a frame with block checksums") << true;
    QTest::newRow("a frame with only a content checksum") << false;
}

// A value byte flipped in a block: a failed block checksum takes back its block and what follows;
// a content checksum alone cannot tell where, so the log opens whole and is told damaged.
void tst_DamagedLogs::failedChecksums()
{
    QFETCH(bool, blockChecksums);
    const LogSynth::Generator g = fixtureGenerator();
    const StoredFrame frame{.independent = true, .blockChecksums = blockChecksums, .contentChecksum = !blockChecksums};
    const QByteArray intactBytes = framedRecords(g, false, frame);
    QByteArray bytes = intactBytes;
    // A value byte of a record inside the fourth block.
    const qint64 record = (3 * 64 * 1024) / kRecordSize + 50;
    bytes[storedRecordByteInFile(bytes, record * kRecordSize + 12, blockChecksums)] ^= 0x01;
    const QString path = writeFixture(m_dir, QStringLiteral("checksum.log"), bytes);
    const Opened intact = openLog(writeFixture(m_dir, QStringLiteral("intact.log"), intactBytes), false);
    QCOMPARE(intact.code, LogFileNoError);
    QVERIFY(!intact.toldIncomplete);
    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        if (blockChecksums && !tempRoad)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LZ4F_decompress: ERROR_blockChecksum_invalid"));
        roads[tempRoad] = openLog(path, tempRoad);
        const Opened &o = roads[tempRoad];
        QCOMPARE(o.code, LogFileNoError);
        QVERIFY(o.toldIncomplete);
        if (blockChecksums) {
            QCOMPARE(o.samples, 3 * 64 * 1024 / kRecordSize);
            QCOMPARE(foreignSamples(o.series, intact.series), 0);
            QVERIFY2(o.notice.contains(QLatin1String("damaged at byte")) || o.notice.contains(QLatin1String("up to byte")),
                     qPrintable(o.notice));
        } else {
            QCOMPARE(o.samples, intact.samples);
            QCOMPARE(foreignSamples(o.series, intact.series), 1);
            QCOMPARE(o.partial, LogFileChecksumMismatch);
            QVERIFY2(o.notice.contains(QLatin1String("damaged somewhere")), qPrintable(o.notice));
        }
    }
    QCOMPARE(roads[1].notice, roads[0].notice);
    QVERIFY(inTimeOrder(roads[1]).series == inTimeOrder(roads[0]).series);
}

// The checks on the records' times hold whichever way a file's records run.
void tst_DamagedLogs::recordsBackwardsAreNoDamage()
{
    const QString forwards = writeFixture(m_dir, QStringLiteral("forwards.log"), framedRecords(fixtureGenerator()));
    const QString backwards = writeFixture(m_dir, QStringLiteral("backwards.log"),
                                           framedRecords(fixtureGenerator(), true));
    const Opened intact = openLog(forwards, false);
    QCOMPARE(intact.code, LogFileNoError);
    for (const bool tempRoad : {false, true}) {
        Opened reversed = openLog(backwards, tempRoad);
        QCOMPARE(reversed.code, LogFileNoError);
        QVERIFY(!reversed.toldIncomplete);
        QCOMPARE(reversed.samples, intact.samples);
        QCOMPARE(foreignSamples(reversed.series, intact.series), 0);
    }
}

void tst_DamagedLogs::soundLogsOpenWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a header naming some of its channels") << int(Sound::SomeChannelsNamed);
    QTest::newRow("written channel by channel") << int(Sound::ChannelByChannel);
    QTest::newRow("a pause of an hour") << int(Sound::HourPause);
    QTest::newRow("indexed, using its whole span") << int(Sound::IndexedFullSpan);
}

// What real logs do that damage also does (channels the header does not name, times that go back
// or jump far ahead, times at the very ends of the index's span) opens every sample, unsaid.
void tst_DamagedLogs::soundLogsOpenWhole()
{
    QFETCH(int, kind);
    const QByteArray bytes = soundLog(Sound(kind), m_dir);
    QVERIFY(!bytes.isEmpty());
    const QString path = writeFixture(m_dir, QStringLiteral("sound.log"), bytes);
    const qint64 expected = qint64(fixtureGenerator().sampleCount());
    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        roads[tempRoad] = openLog(path, tempRoad);
        const Opened &o = roads[tempRoad];
        QCOMPARE(o.code, LogFileNoError);
        QVERIFY2(!o.toldIncomplete, qPrintable(o.notice));
        QVERIFY(o.damagedChannels.isEmpty());
        QCOMPARE(o.partial, LogFileNoError);
        QCOMPARE(o.samples, expected);
    }
    QVERIFY(roads[0].series == roads[1].series);
}

void tst_DamagedLogs::damageShowsNothingTheLogLacks_data()
{
    QTest::addColumn<int>("body");
    QTest::addColumn<int>("harm");
    QTest::addColumn<double>("position");
    QTest::addColumn<uint>("seed");
    const struct
    {
        const char *name;
        Body body;
    } bodies[] = {{"framed LZ4", Body::FramedLinked},
                  {"framed LZ4 independent blocks", Body::FramedIndependent},
                  {"indexed", Body::Indexed}};
    for (const auto &b : bodies) {
        for (const double position : {0.1, 0.45, 0.8})
            QTest::addRow("%s, 4 KiB of zeros at %d %%", b.name, int(position * 100))
                << int(b.body) << int(Harm::ZeroSector) << position << 0u;
        for (uint seed = 1; seed <= 8; ++seed)
            QTest::addRow("%s, 16 random bytes, seed %u", b.name, seed) << int(b.body) << int(Harm::RandomRun) << 0.0
                                                                       << seed;
        QTest::addRow("%s, two damaged places", b.name) << int(b.body) << int(Harm::TwoPlaces) << 0.3 << 9u;
        QTest::addRow("%s, junk appended", b.name) << int(b.body) << int(Harm::JunkAppended) << 1.0 << 10u;
        for (const double position : {0.3, 0.7, 0.99})
            QTest::addRow("%s, cut at %d %%", b.name, int(position * 100))
                << int(b.body) << int(Harm::Cut) << position << 0u;
    }
}

// However a framed or indexed log is damaged, what opens holds no channel and no time the intact
// log lacks, at least what the file cut before the blocks its damage can take back holds, says so
// whenever samples went, and is the same on both roads, sample for sample in the order delivered.
void tst_DamagedLogs::damageShowsNothingTheLogLacks()
{
    QFETCH(int, body);
    QFETCH(int, harm);
    QFETCH(double, position);
    QFETCH(uint, seed);
    const LogSynth::Generator g = fixtureGenerator();
    const QByteArray intactBytes = Body(body) == Body::Indexed
        ? indexedLog(g, m_dir)
        : LogSynth::framedLz4(g, Body(body) == Body::FramedIndependent, 64);
    QVERIFY(!intactBytes.isEmpty());
    const auto [damagedBytes, at] = harmed(intactBytes, Harm(harm), position, seed);
    const qsizetype cutAt =
        Body(body) == Body::Indexed ? at : keptWhateverTheDamage(intactBytes, at, Body(body) == Body::FramedLinked);
    const QString intactPath = writeFixture(m_dir, QStringLiteral("intact.log"), intactBytes);
    const QString cutPath = writeFixture(m_dir, QStringLiteral("cut.log"), intactBytes.left(cutAt));
    const QString damagedPath = writeFixture(m_dir, QStringLiteral("damaged.log"), damagedBytes);

    const Opened intact = openLog(intactPath, false);
    QCOMPARE(intact.code, LogFileNoError);
    const auto [first, last] = timeSpan(intact.series);
    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        Opened &kept = roads[tempRoad];
        kept = openLog(damagedPath, tempRoad);
        if (Body(body) == Body::Indexed && Harm(harm) == Harm::JunkAppended) {
            QVERIFY(kept.code != LogFileNoError);
            QVERIFY2(kept.notice.contains(QLatin1String("end of the file is damaged")), qPrintable(kept.notice));
            continue;
        }
        for (const auto &[id, samples] : kept.series) {
            QVERIFY2(intact.series.count(id), qPrintable(QStringLiteral("channel 0x%1 is made up").arg(id, 0, 16)));
            for (const auto &[t, v] : samples)
                QVERIFY2(t >= first && t <= last,
                         qPrintable(QStringLiteral("channel 0x%1 has a sample at %2 s").arg(id, 0, 16).arg(t / 1e6)));
        }
        const Opened cut = openLog(cutPath, tempRoad);
        QVERIFY2(kept.samples >= cut.samples,
                 qPrintable(QStringLiteral("%1 samples kept, the cut file has %2").arg(kept.samples).arg(cut.samples)));
        if (kept.samples < intact.samples)
            QVERIFY2(kept.toldIncomplete || !kept.damagedChannels.isEmpty() || kept.code != LogFileNoError,
                     qPrintable(QStringLiteral("%1 of %2 samples kept, unsaid").arg(kept.samples).arg(intact.samples)));
    }
    QCOMPARE(roads[1].code, roads[0].code);
    QCOMPARE(roads[1].notice, roads[0].notice);
    QCOMPARE(roads[1].damagedChannels, roads[0].damagedChannels);
    QVERIFY(roads[1].series == roads[0].series);
}

// A value array that does not decompress is told when its channel is read, with the channel,
// once; the log's other channels read whole.
void tst_DamagedLogs::damagedIndexedChannelIsToldWhenRead()
{
    const LogSynth::Generator g = fixtureGenerator();
    QByteArray bytes = indexedLog(g, m_dir);
    const QString intactPath = writeFixture(m_dir, QStringLiteral("intact.kalog11"), bytes);
    Kalog11Reader probe;
    QVERIFY(probe.open(intactPath));
    const Kalog11ChannelRecord damaged = probe.index.channelRecords.at(3);
    probe.close();
    bytes.replace(damaged.valueBlobOffset + 8, 16, QByteArray(16, '\xFF'));
    const QString path = writeFixture(m_dir, QStringLiteral("damaged.kalog11"), bytes);
    const Opened intact = openLog(intactPath, false);

    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    LogFileOpenerCloser opener;
    QSignalSpy incomplete(&opener, &LogFileOpenerCloser::fileOpenedIncomplete);
    opener.open(path);
    LogFile *log = opener.logFile();
    QVERIFY(log);
    QVERIFY(incomplete.isEmpty());
    QSignalSpy told(log, &LogFile::channelDamaged);
    const auto id = KavoriId(KavoriId::Raw(damaged.channelId));
    QCOMPARE(log->partialConversionError(), LogFileNoError);
    QVERIFY(!log->series().series(id));
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().value<KavoriId>(), id);
    QCOMPARE(log->partialConversionError(), LogFileChannelDamaged);
    QVERIFY(!log->series().series(id));
    QCOMPARE(told.count(), 1);
    for (const auto &[raw, samples] : intact.series) {
        if (raw == id.raw())
            continue;
        const ChannelSeries *s = log->series().series(KavoriId(KavoriId::Raw(raw)));
        QVERIFY(s);
        QCOMPARE(s->sampleCount(), qsizetype(samples.size()));
    }
    QCOMPARE(told.count(), 1);
    QCOMPARE(log->damagedChannels(), QList<KavoriId>{id});
}

void tst_DamagedLogs::oneFailureGivesOneCode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Wide enough that its group definitions run past byte 5,000, where damage spoils a name.
    LogSynth::Spec spec;
    spec.durationSeconds = 2;
    spec.channelCount = 200;
    const LogSynth::Generator wide(spec);
    const struct
    {
        const char *name;
        KalogWriter::Compression compression;
    } compressions[] = {{"stored", KalogWriter::Stored}, {"LZ4", KalogWriter::Lz4}, {"zstd", KalogWriter::Zstd}};
    for (const auto &c : compressions) {
        const QByteArray log = LogSynth::compactLog(wide, c.compression);
        for (const qsizetype at : {qsizetype(200), qsizetype(5000), qsizetype(20000)})
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                std::mt19937 random(seed);
                QByteArray bytes = log;
                for (qsizetype i = at; i < at + 16 && i < bytes.size(); ++i)
                    bytes[i] = char(random() & 0xFF);
                QTest::addRow("CompactLog %s, 16 bytes at byte %d, seed %u", c.name, int(at), seed) << bytes;
            }
        for (const qsizetype at : {qsizetype(9), qsizetype(5000)})
            QTest::addRow("CompactLog %s, cut at byte %d", c.name, int(at)) << log.left(at);
    }
    QTest::newRow("one byte") << QByteArray(1, '\x01');
    QTest::newRow("one marker byte") << QByteArray(1, '\xAA');
}

// The roads read a CompactLog by readers of their own: a failure, or a break before any sample,
// is refused with the same code on both.
void tst_DamagedLogs::oneFailureGivesOneCode()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFixture(m_dir, QStringLiteral("failing.log"), bytes);
    LogFileError codes[2] = {};
    for (const bool tempRoad : {false, true}) {
        if (tempRoad)
            qputenv("PELLARIS_LOG_TEMP_FILE", "1");
        else
            qunsetenv("PELLARIS_LOG_TEMP_FILE");
        LogFile log;
        codes[tempRoad] = log.open(path);
    }
    QCOMPARE(codes[1], codes[0]);
}

QTEST_GUILESS_MAIN(tst_DamagedLogs)
#include "tst_damagedlogs.moc"
