// Sound framed and indexed logs, written by our own writers the ways loggers write them, open
// whole and quietly on the memory road and through the temporary file: every sample, no notice,
// no partial code. A file cut while the logger still records keeps every whole record before
// the cut and says that it ends early.
#include "damagedlogchecks.h"
#include "framedrecordstream.h"
#include "kalog11writer.h"
#include "logfixtures.h"
#include "logseriesstore.h"
#include "testlogreaders.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr quint64 kSecond = 1'000'000;
constexpr quint64 kMinute = 60 * kSecond;
constexpr quint64 kHour = 60 * kMinute;
constexpr quint32 kEngineA = 0x0101;
constexpr quint32 kEngineB = 0x0102;
constexpr quint32 kEvent = 0x0E01;

// A session as the logger wrote it: its records in file order, and the channels its header names.
struct Session
{
    QList<FixtureRecord> records;
    QList<quint32> named;
};

void addRun(QList<FixtureRecord> &records, quint32 id, quint64 from, qint64 count, quint64 step,
            const std::function<double(qint64)> &value = {})
{
    for (qint64 k = 0; k < count; ++k)
        records.append({from + quint64(k) * step, id, value ? value(k) : double(id % 97) + double(k % 1000) / 8});
}

void timeOrder(QList<FixtureRecord> &records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const FixtureRecord &a, const FixtureRecord &b) { return a.time < b.time; });
}

// Two engine channels at 1 kHz for `seconds` from `start`, named by the header.
Session engineSession(double seconds = 20, quint64 start = 0)
{
    Session s;
    const auto count = qint64(seconds * 1000);
    addRun(s.records, kEngineA, start, count, 1000);
    addRun(s.records, kEngineB, start + 500, count, 1000, [](qint64 k) { return std::sin(double(k) / 50); });
    timeOrder(s.records);
    s.named = {kEngineA, kEngineB};
    return s;
}

enum class Frames {
    Linked,
    Independent,
    Checksums, // independent blocks with block and content checksums
    LinkedChecksums,
    TwoFrames
};

QByteArray framedFile(const Session &s, Frames frames)
{
    api::LogFileHeader header;
    header.set_fileidentity(kLogFileIdentity);
    header.set_compressiontype(api::LZ44KBlock);
    for (const quint32 id : s.named) {
        api::LogChannelInfo *info = header.add_channelinfo();
        info->set_id(id);
        info->set_name(QStringLiteral("channel %1").arg(id).toStdString());
    }
    const QByteArray body = recordBytes(s.records);
    Lz4FrameOptions options;
    options.independentBlocks = frames == Frames::Independent || frames == Frames::Checksums;
    options.blockChecksums = frames == Frames::Checksums || frames == Frames::LinkedChecksums;
    options.contentChecksum = options.blockChecksums;
    if (frames != Frames::TwoFrames)
        return headerRecord(header) + lz4Frame(body, options);
    // The logger flushed its frame a third in, between two records, and went on in a new one.
    const qsizetype split = body.size() / 3 / kRecordSize * kRecordSize;
    return headerRecord(header) + lz4Frame(body.left(split), options) + lz4Frame(body.mid(split), options);
}

// An indexed log of the session's samples, each channel's times as the logger wrote them.
QByteArray indexedFile(const Session &s, const QTemporaryDir &dir)
{
    std::map<quint32, std::pair<QList<double>, QList<double>>> lists;
    quint64 first = std::numeric_limits<quint64>::max();
    quint64 last = 0;
    for (const FixtureRecord &r : s.records) {
        lists[r.id].first.append(double(r.time));
        lists[r.id].second.append(r.value);
        first = std::min(first, r.time);
        last = std::max(last, r.time);
    }
    LogSeriesStore store;
    for (auto &[id, tv] : lists)
        store.addSeries(id, std::make_shared<QList<double>>(tv.first), tv.second);
    store.firstTime = first;
    store.lastTime = last;
    const QString path = dir.filePath(QStringLiteral("written.kalog11"));
    if (writeKalog11File(path, store) != LogFileNoError)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each channel's samples as a sound open holds them: in time order, equal times in file order.
SeriesById expectedSeries(const Session &s)
{
    QList<FixtureRecord> ordered = s.records;
    timeOrder(ordered);
    SeriesById series;
    for (const FixtureRecord &r : ordered)
        series[r.id].emplace_back(double(r.time), std::bit_cast<quint64>(r.value));
    return series;
}

struct Case
{
    QByteArray bytes;
    SeriesById expected;
};

// The sessions loggers write, each a sound log.
std::vector<std::pair<QString, Session>> sessions()
{
    std::vector<std::pair<QString, Session>> out;
    const auto add = [&out](const QString &name, Session s) { out.emplace_back(name, std::move(s)); };
    for (const int events : {1, 2, 5, 30}) {
        for (const auto &[where, at] : {std::pair{"start", 0.01}, {"middle", 0.5}, {"end", 0.995}}) {
            Session s = engineSession();
            addRun(s.records, kEvent, quint64(at * 20 * kSecond), events, 20'000);
            timeOrder(s.records);
            add(QStringLiteral("%1 records of a channel the header does not name, at the %2").arg(events).arg(where),
                s);
        }
    }
    {
        Session s = engineSession();
        s.named.append(kEvent);
        addRun(s.records, kEvent, 3 * kSecond, 4, 5 * kSecond);
        timeOrder(s.records);
        add(QStringLiteral("a header naming every channel"), s);
        s.named = {kEngineB};
        add(QStringLiteral("a header naming some channels"), s);
        s.named.clear();
        add(QStringLiteral("a header naming none"), s);
    }
    {
        Session s = engineSession();
        addRun(s.records, 0x0201, 12 * kSecond, 800, 10'000);
        addRun(s.records, 0x0202, 0, 300, 10'000);
        timeOrder(s.records);
        add(QStringLiteral("a channel that starts mid-session and one that stops"), s);
    }
    {
        Session s = engineSession();
        addRun(s.records, 0x0301, 4 * kSecond, 4, 4'700'000, [](qint64 lap) { return double(lap + 1); });
        timeOrder(s.records);
        add(QStringLiteral("a lap beacon of one record a lap"), s);
    }
    {
        // GPS at 10 Hz, each fix written 200 ms after its time, among the engine's records.
        Session s = engineSession();
        for (qint64 k = 0; k < 195; ++k) {
            const quint64 t = quint64(k) * 100'000;
            const auto late = std::find_if(s.records.begin(), s.records.end(),
                                           [&](const FixtureRecord &r) { return r.time >= t + 200'000; });
            s.records.insert(late, {t, 0x0401, 47.1 + double(k) * 1e-6});
        }
        add(QStringLiteral("GPS at 10 Hz written 200 ms late"), s);
    }
    for (const auto &[name, pause] : {std::pair{"11 minutes", 11 * kMinute}, {"5 hours", 5 * kHour}}) {
        Session s = engineSession();
        addRun(s.records, kEngineA, 20 * kSecond + pause, 3, 1000);
        add(QStringLiteral("a pause of %1 before a last few records").arg(name), s);
        Session run = engineSession();
        const Session last = engineSession(2, 20 * kSecond + pause);
        run.records += last.records;
        add(QStringLiteral("a pause of %1 before a last run").arg(name), run);
    }
    {
        // Restarted halfway: its clock starts again near the start.
        Session s = engineSession(10);
        s.records += engineSession(10, 2000).records;
        add(QStringLiteral("a logger restart"), s);
    }
    {
        Session s = engineSession(10);
        s.records += engineSession(10, 10 * kSecond + 3 * kHour).records;
        add(QStringLiteral("a clock jump forward by hours"), s);
    }
    add(QStringLiteral("times starting days in"), engineSession(20, 3 * 24 * kHour));
    {
        Session s = engineSession();
        const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300};
        for (qsizetype i = 0; i < s.records.size(); i += 997)
            s.records[i].value = odd[(i / 997) % 5];
        add(QStringLiteral("NaN, infinite and 1e300 values"), s);
    }
    {
        Session s = engineSession();
        for (FixtureRecord &r : s.records)
            if (r.time >= 17 * kSecond)
                r.value = 0;
        add(QStringLiteral("every value zero at the end"), s);
    }
    return out;
}

QByteArray cutAt(const QByteArray &bytes, qsizetype at)
{
    return bytes.left(at);
}

// The whole records in the blocks of a frame of 64 KiB blocks that a file cut at `cut` still holds
// whole, the frame starting at `frame` and holding `records` in all.
qint64 wholeRecordsBefore(const QByteArray &bytes, qsizetype frame, qsizetype cut, bool blockChecksums, qint64 records)
{
    qsizetype at = frame + 7;
    qint64 decoded = 0;
    while (at + 4 <= bytes.size()) {
        const quint32 word = qFromLittleEndian<quint32>(bytes.constData() + at);
        if (word == 0)
            break;
        const qsizetype end = at + 4 + qsizetype(word & 0x7FFFFFFFu) + (blockChecksums ? 4 : 0);
        if (end > cut)
            break;
        decoded += 65536;
        at = end;
    }
    return std::min(decoded / kRecordSize, records);
}

qsizetype headerBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    return qsizetype(parseAaFrameHeader(data, bytes.size()).payloadEnd - data);
}

} // namespace

Q_DECLARE_METATYPE(SeriesById)

class tst_SoundLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { qunsetenv("PELLARIS_LOG_TEMP_FILE"); }
    void openWholeAndQuietly_data();
    void openWholeAndQuietly();
    void randomSoundLogsOpenWhole();
    void cutAnywhereKeepsEveryWholeRecord_data();
    void cutAnywhereKeepsEveryWholeRecord();

private:
    // Opens the bytes on both roads and checks they give every sample of `expected`, unsaid.
    void checkOpensWhole(const QByteArray &bytes, const SeriesById &expected);
    QTemporaryDir m_dir;
};

void tst_SoundLogs::initTestCase()
{
    installTestLogReaders();
    QVERIFY(m_dir.isValid());
}

void tst_SoundLogs::checkOpensWhole(const QByteArray &bytes, const SeriesById &expected)
{
    QVERIFY(!bytes.isEmpty());
    const QString path = writeFixture(m_dir, QStringLiteral("sound.log"), bytes);
    qint64 samples = 0;
    for (const auto &[id, list] : expected)
        samples += qint64(list.size());
    for (const bool tempRoad : {false, true}) {
        const Opened o = openLog(path, tempRoad);
        QCOMPARE(o.code, LogFileNoError);
        QVERIFY2(!o.toldIncomplete, qPrintable(o.notice));
        QCOMPARE(o.partial, LogFileNoError);
        QVERIFY(o.damagedChannels.isEmpty());
        QCOMPARE(o.samples, samples);
        QVERIFY2(o.series == expected, tempRoad ? "through the temporary file" : "in memory");
    }
}

void tst_SoundLogs::openWholeAndQuietly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SeriesById>("expected");
    for (const auto &[name, session] : sessions()) {
        const SeriesById expected = expectedSeries(session);
        QTest::addRow("%s, linked blocks", qPrintable(name)) << framedFile(session, Frames::Linked) << expected;
        QTest::addRow("%s, independent blocks", qPrintable(name)) << framedFile(session, Frames::Independent)
                                                                  << expected;
    }
    const Session engine = engineSession();
    const SeriesById expected = expectedSeries(engine);
    QTest::newRow("two LZ4 frames back to back") << framedFile(engine, Frames::TwoFrames) << expected;
    QTest::newRow("block and content checksums, independent blocks") << framedFile(engine, Frames::Checksums)
                                                                      << expected;
    QTest::newRow("block and content checksums, linked blocks") << framedFile(engine, Frames::LinkedChecksums)
                                                                << expected;

    QTemporaryDir dir;
    const auto indexed = [&dir](const char *name, const Session &s) {
        QTest::newRow(name) << indexedFile(s, dir) << expectedSeries(s);
    };
    Session few = engineSession(5);
    addRun(few.records, 0x0501, 2 * kSecond, 1, 1);
    addRun(few.records, 0x0502, 0, 500, 10'000, [](qint64) { return 0.0; });
    addRun(few.records, 0x0503, kSecond, 4, 700'000);
    indexed("indexed: a channel of one sample, one of zeros, one of four samples", few);
    Session burst = engineSession(5);
    addRun(burst.records, 0x0601, 3 * kSecond, 20, 0, [](qint64 k) { return double(k); });
    indexed("indexed: 20 values at one time stamp", burst);
    Session restart = engineSession(3);
    restart.records += engineSession(3, 1000).records;
    indexed("indexed: a channel's times going back within the log's span", restart);
}

void tst_SoundLogs::openWholeAndQuietly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(SeriesById, expected);
    checkOpensWhole(bytes, expected);
}

// Random sessions: channel counts, rates from 0.02 Hz to 1 kHz, channels of 1 to 50 records,
// pauses of up to hours, headers naming all, some or no channels, in every frame kind and indexed.
void tst_SoundLogs::randomSoundLogsOpenWhole()
{
    std::mt19937 random(20240611);
    const auto uniform = [&random](quint64 lo, quint64 hi) { return lo + random() % (hi - lo + 1); };
    constexpr int kLogs = 24;
    for (int n = 0; n < kLogs; ++n) {
        Session s;
        const quint64 start = uniform(0, 1) ? 0 : uniform(1, 100) * kHour;
        const quint64 length = uniform(5, 30) * kSecond;
        const int channels = int(uniform(1, 8));
        for (int c = 0; c < channels; ++c) {
            const auto id = quint32(0x1000 + c);
            if (uniform(0, 3) == 0) {
                addRun(s.records, id, start + uniform(0, length), qint64(uniform(1, 50)), uniform(1, 200) * 1000);
            } else {
                // 0.02 Hz to 1 kHz.
                const quint64 step = std::array<quint64, 6>{1000, 2000, 10'000, 100'000, kSecond, 50 * kSecond}
                    [uniform(0, 5)];
                addRun(s.records, id, start + uniform(0, 999), qint64(length / step) + 1, step);
            }
            if (uniform(0, 1))
                s.named.append(id);
        }
        // Something must span the millisecond a log needs to open.
        addRun(s.records, 0x2000, start, 2, length);
        if (uniform(0, 2) == 0) {
            const quint64 pause = uniform(1, 5 * 3600) * kSecond;
            addRun(s.records, 0x2001, start + length + pause, qint64(uniform(1, 30)), 1000);
        }
        timeOrder(s.records);
        const int kind = int(uniform(0, 3));
        const QByteArray bytes = kind == 3 ? indexedFile(s, m_dir) : framedFile(s, Frames(kind));
        checkOpensWhole(bytes, expectedSeries(s));
        if (QTest::currentTestFailed()) {
            qWarning("random log %d of %d (kind %d) did not open whole", n, kLogs, kind);
            return;
        }
    }
}

void tst_SoundLogs::cutAnywhereKeepsEveryWholeRecord_data()
{
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<bool>("blockChecksums");
    QTest::addColumn<qsizetype>("cut");
    const Session engine = engineSession(6);
    for (const Frames frames : {Frames::Linked, Frames::Independent, Frames::Checksums}) {
        const QByteArray whole = framedFile(engine, frames);
        const char *kind = frames == Frames::Linked ? "linked" : frames == Frames::Independent ? "independent" : "checked";
        const qsizetype body = headerBytes(whole);
        // Inside the frame's header, then every so many bytes, odd steps so that they fall anywhere
        // in a block, and the last bytes one by one: the end mark and the checksum.
        for (qsizetype at = body + 3; at < whole.size(); at += at < whole.size() - 12 ? 4093 : 1)
            QTest::addRow("%s, cut at byte %lld", kind, qlonglong(at))
                << whole << (frames == Frames::Checksums) << at;
    }
}

// A download taken while the logger still records: whatever byte the file ends at, every whole
// record in the blocks before it opens, on both roads alike, and the file is told to end early.
void tst_SoundLogs::cutAnywhereKeepsEveryWholeRecord()
{
    QFETCH(QByteArray, whole);
    QFETCH(bool, blockChecksums);
    QFETCH(qsizetype, cut);
    const QString path = writeFixture(m_dir, QStringLiteral("cut.log"), cutAt(whole, cut));
    const qint64 expected = wholeRecordsBefore(whole, headerBytes(whole), cut, blockChecksums, 12000);
    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        roads[tempRoad] = openLog(path, tempRoad);
        const Opened &o = roads[tempRoad];
        if (expected * kRecordSize < 1000) {
            // Too little to open: refused as ending early.
            QVERIFY(!o.opened || o.samples == expected);
            continue;
        }
        QCOMPARE(o.code, LogFileNoError);
        QCOMPARE(o.samples, expected);
        QVERIFY2(o.toldIncomplete && o.notice.contains(QLatin1String("ends early"))
                     && !o.notice.contains(QLatin1String("damaged")),
                 qPrintable(o.notice));
    }
    QCOMPARE(roads[1].notice, roads[0].notice);
    QVERIFY(roads[1].series == roads[0].series);
}

QTEST_GUILESS_MAIN(tst_SoundLogs)
#include "tst_soundlogs.moc"
