// Logs from our own writers, damaged at one place, open with the data before the damage, the
// same on the memory road and through the temporary file, and say that they are damaged.
#include "damagedlogchecks.h"
#include "framedrecordstream.h"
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

class tst_DamagedLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keepsTheDataBeforeTheDamage_data();
    void keepsTheDataBeforeTheDamage();
    void oneBadRecordKeepsTheRecordsBeforeIt_data();
    void oneBadRecordKeepsTheRecordsBeforeIt();
    void recordsBackwardsAreNoDamage();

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

QByteArray framedRecords(const LogSynth::Generator &g, bool backwards = false)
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
    // Magic, then version 1 with independent blocks and no checksums, blocks of at most 64 KiB.
    const char descriptor[2] = {char(0x60), char(0x40)};
    out.append("\x04\x22\x4d\x18", 4);
    out.append(descriptor, 2);
    out.append(char((XXH32(descriptor, 2, 0) >> 8) & 0xFF));
    constexpr qsizetype kBlock = 64 * 1024;
    for (qsizetype at = 0; at < records.size(); at += kBlock) {
        const auto length = quint32(std::min(kBlock, records.size() - at));
        const quint32 word = qToLittleEndian(length | 0x80000000u);
        out.append(reinterpret_cast<const char *>(&word), 4);
        out.append(records.mid(at, length));
    }
    out.append(4, '\0');
    return out;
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

// The damaged log keeps at least what the file cut at the damaged byte keeps, each channel's
// samples as the intact log has them; what it keeps beyond is the intact log's but for the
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
    const QString cutPath = writeFixture(m_dir, QStringLiteral("cut.log"), intactBytes.left(at));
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

void tst_DamagedLogs::oneBadRecordKeepsTheRecordsBeforeIt_data()
{
    QTest::addColumn<int>("recordByte");
    QTest::addColumn<int>("value");
    QTest::newRow("marker zeroed") << 0 << 0x00;
    QTest::newRow("marker one bit off") << 0 << 0xAB;
}

// A record without its marker in the middle of the log ends its data there; the sort never brings
// it before the good records, and the window says how far the log was read.
void tst_DamagedLogs::oneBadRecordKeepsTheRecordsBeforeIt()
{
    QFETCH(int, recordByte);
    QFETCH(int, value);
    QByteArray bytes = framedRecords(fixtureGenerator());
    const QByteArray plain = LogSynth::framedPlain(fixtureGenerator());
    const qint64 records = (plain.size() - headerRecordBytes(plain)) / kRecordSize;
    const qint64 bad = records / 2;
    // The record's offset in the stored frame: the header, the frame's 7 bytes, a block word a block.
    const qsizetype headerInFile = bytes.indexOf("\x04\x22\x4d\x18") + 7;
    const qint64 recordOffset = bad * kRecordSize;
    const qsizetype offset = headerInFile + qsizetype(recordOffset / (64 * 1024) + 1) * 4 + qsizetype(recordOffset)
        + recordByte;
    bytes[offset] = char(value);
    const QString path = writeFixture(m_dir, QStringLiteral("bad-record.log"), bytes);
    for (const bool tempRoad : {false, true}) {
        if (tempRoad)
            qputenv("PELLARIS_LOG_TEMP_FILE", "1");
        LogFileOpenerCloser opener;
        QSignalSpy incomplete(&opener, &LogFileOpenerCloser::fileOpenedIncomplete);
        opener.open(path);
        QVERIFY(opener.logFile());
        QCOMPARE(opener.logFile()->samples(), bad);
        QVERIFY(opener.logFile()->damagedRecords());
        QCOMPARE(incomplete.count(), 1);
        QVERIFY2(incomplete.first().first().toString().contains(QLatin1String("only up to")),
                 qPrintable(incomplete.first().first().toString()));
    }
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

QTEST_GUILESS_MAIN(tst_DamagedLogs)
#include "tst_damagedlogs.moc"
