// CompactLogs from our own writer, damaged as a card that goes bad or a power cut leaves them,
// keep every window their checksums vouch for and nothing of a window whose checksum fails, the
// same on the memory road and through the temporary file, and say that they are damaged.
#include "compactlogfixture.h"
#include "compactlogreader.h"
#include "compactlogsinks.h"
#include "crc32.h"
#include "damagedlogchecks.h"
#include "decodesteps.h"
#include "kalogwriter.h"
#include "logfileerror.h"
#include "logfixtures.h"
#include "logformatloaders.h"
#include "logmessage.h"
#include "logseriesstore.h"

#include "log.pb.h"
#include "logsynth.h"
#include "testlogreaders.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <lz4frame.h>
#include <zstd.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr qsizetype kContainerHeader = 32;
constexpr qsizetype kSector = 4096;
constexpr uint8_t kDeltaTag = 0x08;
constexpr uint8_t kAbsoluteTag = 0x10;
constexpr uint8_t kChecksumTag = 0x28;
constexpr qsizetype kChecksumBlock = 17;

// What is done to the file, at a fraction of its length (or of its body's block stream, for the
// cuts placed in a block), or that many bytes before its end when negative.
enum class Damage {
    ZeroSector, // 4 KiB of zeros on the sector boundary at or before the place
    RandomRun, // 16 bytes from a generator seeded with the place's hundredths
    Cut, // the file ends at the place
    CutInValues, // the file ends inside the values block nearest the place (a stored body)
    CutInChecksum, // the file ends inside the checksum block nearest the place (a stored body)
};

struct Spoil
{
    Damage damage;
    double at;
};
using Spoils = QList<Spoil>;

// Long enough for a few dozen blocks of each compression.
const QByteArray &fixture(KalogWriter::Compression compression)
{
    static std::map<int, QByteArray> written;
    QByteArray &bytes = written[int(compression)];
    if (bytes.isEmpty()) {
        LogSynth::Spec spec;
        spec.durationSeconds = 30;
        spec.channelCount = 20;
        bytes = LogSynth::compactLog(LogSynth::Generator(spec), compression);
    }
    return bytes;
}

// The ends of the checksum blocks of a block stream from our writer: each one names the file
// position where its covered run starts, which is where the one before it ends.
QList<qsizetype> checksumEnds(const QByteArray &stream)
{
    QList<qsizetype> ends;
    qsizetype covered = 0;
    qsizetype at = 0;
    while (true) {
        char mark[9] = {char(kChecksumTag)};
        qToLittleEndian<quint64>(quint64(kContainerHeader + covered), mark + 1);
        at = stream.indexOf(QByteArray(mark, 9), at);
        if (at < 0 || at + kChecksumBlock > stream.size())
            return ends;
        const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());
        const quint32 crc = Crc32::update(0, bytes + covered, size_t(at - covered));
        if (qFromLittleEndian<quint32>(bytes + at + 9) == crc && qFromLittleEndian<quint32>(bytes + at + 13) == crc) {
            ends.append(at + kChecksumBlock);
            covered = at + kChecksumBlock;
        }
        at += 1;
    }
}

// The start of the first block at or after `at` in the windows of our writer's stream, walked
// from `from`, the end of a checksum block: past the group definitions the synthetic log holds
// plain values blocks of one channel and checksum blocks alone. -1 for any other block.
qsizetype blockAtOrAfter(const QByteArray &stream, qsizetype from, qsizetype at, bool checksum)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());
    const auto skipVarint = [&](qsizetype &p) {
        while (p < stream.size() && (bytes[p] & 0x80))
            ++p;
        ++p;
    };
    qsizetype p = from;
    while (p < stream.size()) {
        const uint8_t tag = bytes[p];
        if (p >= at && (tag == kChecksumTag) == checksum)
            return p;
        if (tag == kDeltaTag) {
            p += 5;
            skipVarint(p);
            skipVarint(p);
        } else if (tag == kAbsoluteTag) {
            p += 13;
            skipVarint(p);
        } else if (tag == kChecksumTag) {
            p += kChecksumBlock;
        } else {
            return -1;
        }
    }
    return -1;
}

QByteArray spoiled(const QByteArray &intact, const QByteArray &stream, const Spoils &spoils)
{
    QByteArray bytes = intact;
    const QList<qsizetype> windows = checksumEnds(stream);
    for (const Spoil &s : spoils) {
        const qsizetype place = s.at < 0 ? bytes.size() + qsizetype(s.at) : qsizetype(double(bytes.size()) * s.at);
        switch (s.damage) {
        case Damage::ZeroSector: {
            const qsizetype sector = place / kSector * kSector;
            bytes.replace(sector, std::min(kSector, bytes.size() - sector), QByteArray(kSector, '\0'));
            bytes.truncate(intact.size());
            break;
        }
        case Damage::RandomRun: {
            QRandomGenerator random(quint32(s.at * 100));
            for (qsizetype i = place; i < std::min(place + 16, bytes.size()); ++i)
                bytes[i] = char(random.generate());
            break;
        }
        case Damage::Cut:
            bytes.truncate(place);
            break;
        case Damage::CutInValues:
        case Damage::CutInChecksum: {
            const qsizetype inStream = qsizetype(double(stream.size()) * s.at);
            const auto window = std::upper_bound(windows.cbegin(), windows.cend(), inStream);
            const qsizetype from = window == windows.cbegin() ? windows.first() : *(window - 1);
            const qsizetype block = blockAtOrAfter(stream, from, inStream, s.damage == Damage::CutInChecksum);
            if (block < 0)
                return {};
            // Every values block is longer than 5 bytes, a checksum block than 9.
            bytes.truncate(kContainerHeader + block + (s.damage == Damage::CutInChecksum ? 9 : 3));
            break;
        }
        }
    }
    return bytes;
}

// The block stream of a file's body as the reader decodes it: a compressed block a step, up to
// the end of the input or to the first step that fails.
QByteArray decodedBody(const QByteArray &file)
{
    const QByteArray body = file.mid(kContainerHeader);
    const int compression = file.size() > 26 ? int(file.at(26)) : -1;
    if (compression == KalogWriter::Stored)
        return body;
    const auto *in = reinterpret_cast<const uint8_t *>(body.constData());
    const size_t size = size_t(body.size());
    QByteArray out;
    std::vector<uint8_t> buffer(8 * 1024 * 1024);
    size_t used = 0;
    bool pending = false;
    if (compression == KalogWriter::Lz4) {
        LZ4F_dctx *context = nullptr;
        if (LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION)))
            return {};
        const std::unique_ptr<LZ4F_dctx, size_t (*)(LZ4F_dctx *)> owned(context, LZ4F_freeDecompressionContext);
        size_t step = decodesteps::kLz4FirstStep;
        while (used < size || pending) {
            size_t outSize = buffer.size();
            size_t inSize = std::min(size - used, step);
            const size_t hint = LZ4F_decompress(context, buffer.data(), &outSize, in + used, &inSize, nullptr);
            if (LZ4F_isError(hint))
                break;
            used += inSize;
            out.append(reinterpret_cast<const char *>(buffer.data()), qsizetype(outSize));
            pending = outSize == buffer.size();
            step = decodesteps::lz4StepAfter(hint);
            if (inSize == 0 && outSize == 0)
                break;
        }
        return out;
    }
    const std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream *)> context(ZSTD_createDStream(), ZSTD_freeDStream);
    size_t step = decodesteps::kZstdFirstStep;
    while (used < size || pending) {
        ZSTD_inBuffer input{in, std::min(size, used + step), used};
        ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
        const size_t r = ZSTD_decompressStream(context.get(), &output, &input);
        if (ZSTD_isError(r))
            break;
        const bool progressed = input.pos > used;
        used = input.pos;
        out.append(reinterpret_cast<const char *>(buffer.data()), qsizetype(output.pos));
        pending = output.pos == output.size;
        step = decodesteps::zstdStepAfter(r, ZSTD_DStreamInSize());
        if (!progressed && output.pos == 0)
            break;
    }
    return out;
}

// A stored file of the intact stream up to the end of its last checksum block before the first
// byte the damage changed: what the damaged file keeps at the least.
QByteArray cutAtLastGoodChecksum(const QByteArray &storedIntact, const QByteArray &damagedStream)
{
    const QByteArray stream = storedIntact.mid(kContainerHeader);
    qsizetype same = 0;
    while (same < std::min(stream.size(), damagedStream.size()) && stream.at(same) == damagedStream.at(same))
        ++same;
    const QList<qsizetype> ends = checksumEnds(stream);
    const auto last = std::upper_bound(ends.cbegin(), ends.cend(), same);
    const qsizetype keep = last == ends.cbegin() ? 0 : *(last - 1);
    return storedIntact.left(kContainerHeader + keep);
}

namespace fx = compactlogfixture;

// A block stream written block by block, with the place where each block ends and the samples it
// holds, and checksum blocks after runs of at least `checksumEvery` bytes (none when 0).
struct BlockStream
{
    QByteArray bytes;
    QList<qsizetype> ends;
    QList<qint64> samples;
    qsizetype checksumEvery = 0;
    QByteArray covered;

    void add(const QByteArray &block, qint64 samplesHeld = 0)
    {
        bytes += block;
        covered += block;
        ends.append(bytes.size());
        samples.append(samplesHeld);
        if (checksumEvery > 0 && covered.size() >= checksumEvery)
            closeRun();
    }
    void closeRun()
    {
        if (covered.isEmpty())
            return;
        bytes += fx::checksum(covered);
        covered.clear();
        ends.append(bytes.size());
        samples.append(0);
    }
    // The samples of the blocks that end at or before `length` bytes of the stream.
    qint64 samplesWithin(qsizetype length) const
    {
        qint64 n = 0;
        for (qsizetype i = 0; i < ends.size() && ends.at(i) <= length; ++i)
            n += samples.at(i);
        return n;
    }
    qint64 totalSamples() const { return samplesWithin(bytes.size()); }
};

enum class Checks {
    None,
    Writers, // after every 1024 bytes and at the end, as our writer places them
    Every4KiB,
    FinalOnly,
};

// Twenty seconds of a 100 Hz channel and a 10 Hz group of sixteen, their values still over the
// last five seconds: plain values blocks then hold a 0x00 for every channel, and the stream ends
// in a run of zero bytes. `redefined`: the group of sixteen is defined again at 10 s with three
// other channels. `stepsBack`: at 12 s the 100 Hz channel's time steps back by 289.5 ms, as a
// logger's clock set back does, and goes on from there.
BlockStream soundStream(Checks checks, bool packed, bool redefined = false, bool stepsBack = false)
{
    BlockStream s;
    s.checksumEvery = checks == Checks::Writers ? 1024 : checks == Checks::Every4KiB ? 4096 : 0;
    constexpr quint64 kStart = 1'700'000'000'000'000'000ull;
    constexpr int kWide = 16;
    QList<FixtureChannel> fast{{0x101, 1, "speed", "km/h"}};
    QList<FixtureChannel> wide;
    for (int c = 0; c < kWide; ++c)
        wide.append({quint32(0x201 + c), 2});
    s.add(fx::groupDefinition(1, fast, 100));
    s.add(fx::groupDefinition(2, wide, 1000));
    s.add(fx::absoluteValues(1, kStart, {5}, packed), 1);
    s.add(fx::absoluteValues(2, kStart, QList<qint64>(kWide, 3), packed), kWide);
    int wideCount = kWide;
    for (int tick = 1; tick <= 2000; ++tick) {
        const bool still = tick >= 1500;
        s.add(fx::deltaValues(1, stepsBack && tick == 1200 ? -2995 : 0, {still ? 0 : (tick % 3) - 1}, packed), 1);
        if (tick % 10 != 0)
            continue;
        if (redefined && tick == 1000) {
            s.add(fx::groupDefinition(2, {{0x301}, {0x302}, {0x303}}, 1000));
            wideCount = 3;
            s.add(fx::absoluteValues(2, kStart + quint64(tick) * 10'000'000ull, {7, 8, 9}, packed), wideCount);
            continue;
        }
        QList<qint64> deltas(wideCount, 0);
        for (int c = 0; c < wideCount && !still; ++c)
            deltas[c] = (tick / 10 + c) % 5 - 2;
        s.add(fx::deltaValues(2, 0, deltas, packed), wideCount);
    }
    if (checks != Checks::None)
        s.closeRun();
    return s;
}

// Opens `bytes` on both roads and checks that it opens whole and quietly: every sample, in time
// order, no notice, no partial code, nothing taken back, the same on either road.
void checkOpensWholeAndQuietly(const QTemporaryDir &dir, const QByteArray &bytes, qint64 samples)
{
    const QString path = writeFixture(dir, QStringLiteral("sound.kalog"), bytes);
    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        const Opened &opened = roads[tempRoad] = openLog(path, tempRoad);
        const char *road = tempRoad ? "temporary file" : "memory";
        for (const auto &[id, series] : opened.series)
            QVERIFY2(std::is_sorted(series.cbegin(), series.cend(),
                                    [](const auto &a, const auto &b) { return a.first < b.first; }),
                     qPrintable(QStringLiteral("%1: channel %2 out of time order").arg(QLatin1String(road)).arg(id)));
        QVERIFY2(opened.opened, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(road), opened.notice)));
        QVERIFY2(opened.notice.isEmpty(), qPrintable(opened.notice));
        QVERIFY2(opened.partial == LogFileNoError, road);
        QVERIFY2(opened.samples == samples,
                 qPrintable(
                     QStringLiteral("%1: %2 of %3 samples").arg(QLatin1String(road)).arg(opened.samples).arg(samples)));
        QVERIFY2(opened.takenBackFrom == -1 && opened.takenBackTo == -1, road);
    }
    QVERIFY(roads[1].series == roads[0].series);
}

// What the reader keeps of a body, on its series road and its records road, read in memory.
struct ReadKept
{
    int seriesCode = 0;
    qint64 seriesSamples = 0;
    int recordsCode = 0;
    qint64 records = 0;
};

ReadKept readKept(const QByteArray &file,
                  compactlogloader::CompactLogRoad road = compactlogloader::CompactLogRoad::Automatic)
{
    ReadKept kept;
    QBuffer input;
    input.setData(file);
    input.open(QIODevice::ReadOnly);
    LogSeriesStore store;
    kept.seriesCode = compactlogloader::readCompactLogToSeries(&input, store, nullptr, nullptr, road);
    kept.seriesSamples = store.totalSamples;
    std::vector<uint8_t> out;
    kept.recordsCode = compactlogloader::readCompactLogToAaFrames(&input, out, nullptr);
    api::LogFileHeader header;
    QByteArray records;
    if (splitRecordStream(QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size())), header,
                          records))
        kept.records = records.size() / kRecordSize;
    return kept;
}
} // namespace

Q_DECLARE_METATYPE(Spoils)
Q_DECLARE_METATYPE(Checks)

class tst_DamagedCompactLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keepsTheWindowsItsChecksumsVouchFor_data();
    void keepsTheWindowsItsChecksumsVouchFor();
    void soundLogsOpenWholeAndQuietly_data();
    void soundLogsOpenWholeAndQuietly();
    void randomSoundLogsOpenWholeAndQuietly();
    void cutsKeepEveryWholeBlockBeforeThem_data();
    void cutsKeepEveryWholeBlockBeforeThem();
    void damageWithoutChecksumsKeepsAllBeforeTheBound();
    void failedChecksumOfACompressedBodyTakesBackItsOwn_data();
    void failedChecksumOfACompressedBodyTakesBackItsOwn();

private:
    QTemporaryDir m_dir;
};

void tst_DamagedCompactLogs::initTestCase()
{
    installTestLogReaders();
    QVERIFY(m_dir.isValid());
}

void tst_DamagedCompactLogs::cleanup()
{
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
}

void tst_DamagedCompactLogs::keepsTheWindowsItsChecksumsVouchFor_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<Spoils>("spoils");
    // False where the damage leaves nothing the format rules out before the body ends: the zeros
    // throw the parser out of step, and it reads the blocks after them, checksum blocks and all,
    // as the names of a group defined anew, or as values, up to a block the end of the body cuts.
    QTest::addColumn<bool>("evidence");
    const struct
    {
        const char *name;
        KalogWriter::Compression compression;
    } compressions[] = {{"stored", KalogWriter::Stored}, {"LZ4", KalogWriter::Lz4}, {"zstd", KalogWriter::Zstd}};
    for (const auto &c : compressions) {
        const auto row = [&](const char *what, const Spoils &spoils, bool evidence = true) {
            QTest::addRow("%s, %s", c.name, what) << int(c.compression) << spoils << evidence;
        };
        const bool stored = c.compression == KalogWriter::Stored;
        row("4 KiB of zeros at 10 %", {{Damage::ZeroSector, 0.1}});
        row("4 KiB of zeros at 37 %", {{Damage::ZeroSector, 0.37}});
        row("4 KiB of zeros at 55 %", {{Damage::ZeroSector, 0.55}}, !stored);
        row("4 KiB of zeros at 83 %", {{Damage::ZeroSector, 0.83}}, c.compression != KalogWriter::Lz4);
        row("4 KiB of zeros in the last sector", {{Damage::ZeroSector, 0.9999}});
        // A stored body cut between two blocks looks whole: its cuts are placed in a block.
        if (c.compression == KalogWriter::Stored) {
            row("cut in a values block mid-window at 44 %", {{Damage::CutInValues, 0.44}});
            row("cut in a values block mid-window at 90 %", {{Damage::CutInValues, 0.9}});
            row("cut in a checksum block at 62 %", {{Damage::CutInChecksum, 0.62}});
        } else {
            row("cut at 30 %", {{Damage::Cut, 0.3}});
            row("cut at 71 %", {{Damage::Cut, 0.71}});
        }
        row("cut 3 bytes before the end", {{Damage::Cut, -3}});
        row("zeros at 30 % and 16 bytes at 70 %", {{Damage::ZeroSector, 0.3}, {Damage::RandomRun, 0.7}}, !stored);
        row("16 bytes at 65 % and zeros at 20 %", {{Damage::RandomRun, 0.65}, {Damage::ZeroSector, 0.2}});
        for (const double at : {0.07, 0.23, 0.41, 0.58, 0.76, 0.94})
            row(qPrintable(QStringLiteral("16 random bytes at %1 %").arg(at * 100)), {{Damage::RandomRun, at}});
    }
}

// Whatever the damage, the log keeps nothing the intact log does not hold bit for bit, at least
// what its checksums vouch for before the damage, the same on both roads, and says so whenever
// it lost samples; a cut log says that it ends early.
void tst_DamagedCompactLogs::keepsTheWindowsItsChecksumsVouchFor()
{
    QFETCH(int, compression);
    QFETCH(Spoils, spoils);
    QFETCH(bool, evidence);
    const QByteArray &storedIntact = fixture(KalogWriter::Stored);
    const QByteArray &intactBytes = fixture(KalogWriter::Compression(compression));
    const QByteArray stream = storedIntact.mid(kContainerHeader);
    QVERIFY(checksumEnds(stream).size() > 100);
    const QByteArray damagedBytes = spoiled(intactBytes, stream, spoils);
    QVERIFY(!damagedBytes.isEmpty());
    QVERIFY(damagedBytes != intactBytes);
    const QByteArray least = cutAtLastGoodChecksum(storedIntact, decodedBody(damagedBytes));
    const bool cut = damagedBytes.size() < intactBytes.size();

    const QString intactPath = writeFixture(m_dir, QStringLiteral("intact.kalog"), intactBytes);
    const QString damagedPath = writeFixture(m_dir, QStringLiteral("damaged.kalog"), damagedBytes);
    const QString leastPath = writeFixture(m_dir, QStringLiteral("least.kalog"), least);
    const Opened intact = inTimeOrder(openLog(intactPath, false));
    QVERIFY(intact.opened);
    QVERIFY(intact.notice.isEmpty());
    const Opened atLeast = inTimeOrder(openLog(leastPath, false));

    Opened roads[2];
    for (const bool tempRoad : {false, true}) {
        const Opened &kept = roads[tempRoad] = inTimeOrder(openLog(damagedPath, tempRoad));
        const char *road = tempRoad ? "temporary file" : "memory";
        if (evidence)
            QVERIFY2(foreignSamples(kept.series, intact.series) == 0, road);
        for (const auto &[id, samples] : atLeast.series) {
            const auto mine = kept.series.find(id);
            const qsizetype have = mine == kept.series.end() ? 0 : qsizetype(mine->second.size());
            QVERIFY2(have >= qsizetype(samples.size()),
                     qPrintable(QStringLiteral("%1: channel %2 keeps %3 of the %4 samples its checksums vouch for")
                                    .arg(QLatin1String(road))
                                    .arg(id)
                                    .arg(have)
                                    .arg(samples.size())));
        }
        if (kept.samples < intact.samples)
            QVERIFY2(!kept.notice.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2 of %3 samples kept, not told")
                                    .arg(QLatin1String(road))
                                    .arg(kept.samples)
                                    .arg(intact.samples)));
        if (cut && spoils.size() == 1)
            QVERIFY2(kept.notice.contains(QLatin1String("ends early")), qPrintable(kept.notice));
        // A short stretch taken back is told to the place that tells its ends apart, not as a
        // stretch from one tenth of a second to the same.
        static const QRegularExpression stretch(QStringLiteral("from ([0-9.]+) s to ([0-9.]+) s into the log"));
        if (const QRegularExpressionMatch told = stretch.match(kept.notice); told.hasMatch())
            QVERIFY2(told.captured(1) != told.captured(2) || told.captured(1).section(QLatin1Char('.'), 1).size() >= 3,
                     qPrintable(kept.notice));
    }
    QCOMPARE(roads[1].opened, roads[0].opened);
    QCOMPARE(roads[1].partial, roads[0].partial);
    QCOMPARE(roads[1].notice, roads[0].notice);
    QCOMPARE(roads[1].samples, roads[0].samples);
    QVERIFY(roads[1].series == roads[0].series);
}

void tst_DamagedCompactLogs::soundLogsOpenWholeAndQuietly_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<Checks>("checks");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<bool>("redefined");
    QTest::addColumn<bool>("stepsBack");
    const struct
    {
        const char *name;
        int compression;
    } compressions[] = {{"stored", fx::Stored}, {"LZ4", fx::Lz4}, {"zstd", fx::Zstd}};
    for (const auto &c : compressions) {
        QTest::addRow("%s, plain, still at the end, no checksum blocks", c.name)
            << c.compression << Checks::None << false << false << false;
        QTest::addRow("%s, plain, still at the end, the writer's checksums", c.name)
            << c.compression << Checks::Writers << false << false << false;
        QTest::addRow("%s, plain, still at the end, a checksum every 4 KiB", c.name)
            << c.compression << Checks::Every4KiB << false << false << false;
        QTest::addRow("%s, packed, one final checksum block", c.name)
            << c.compression << Checks::FinalOnly << true << false << false;
        QTest::addRow("%s, a group redefined mid-stream", c.name)
            << c.compression << Checks::Writers << false << true << false;
        QTest::addRow("%s, a group redefined mid-stream, no checksum blocks", c.name)
            << c.compression << Checks::None << true << true << false;
        QTest::addRow("%s, a channel's time steps back", c.name)
            << c.compression << Checks::Writers << false << false << true;
        QTest::addRow("%s, a channel's time steps back, packed", c.name)
            << c.compression << Checks::None << true << false << true;
    }
}

void tst_DamagedCompactLogs::soundLogsOpenWholeAndQuietly()
{
    QFETCH(int, compression);
    QFETCH(Checks, checks);
    QFETCH(bool, packed);
    QFETCH(bool, redefined);
    QFETCH(bool, stepsBack);
    const BlockStream stream = soundStream(checks, packed, redefined, stepsBack);
    if (!packed && checks == Checks::None)
        QVERIFY(stream.bytes.endsWith(QByteArray(19, '\0')));
    checkOpensWholeAndQuietly(m_dir, fx::container(stream.bytes, compression), stream.totalSamples());
}

// Logs from our writer of every shape a logger gives them (channel counts, rates from 0.02 Hz to
// 1 kHz, a few records for some groups, values still for long stretches, pauses of up to hours,
// checksum blocks never, often or at the end alone) open whole and quietly.
void tst_DamagedCompactLogs::randomSoundLogsOpenWholeAndQuietly()
{
    QRandomGenerator random(0x5eed);
    const double rates[] = {0.02, 0.5, 1, 10, 50, 100, 1000};
    const int intervals[] = {0, 1024, 4096, 1 << 30};
    for (int round = 0; round < 12; ++round) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        const auto compression = KalogWriter::Compression(random.bounded(3));
        KalogWriter writer(&out, QByteArray(16, '\0'), compression);
        writer.setChecksumInterval(intervals[random.bounded(4)]);
        struct Group
        {
            uint32_t id;
            QList<KavoriId::Raw> channels;
            quint64 periodNs;
            int records;
        };
        QList<Group> groups;
        const int groupCount = 1 + random.bounded(5);
        const double seconds = 5 + random.bounded(55);
        quint32 nextChannel = 0x1000;
        for (int g = 0; g < groupCount; ++g) {
            const double rate = rates[random.bounded(7)];
            QList<KalogChannelDef> defs;
            Group group;
            const int channels = 1 + random.bounded(random.bounded(2) ? 3 : 24);
            for (int c = 0; c < channels; ++c) {
                defs.append({nextChannel, uint8_t(random.bounded(4)), QStringLiteral("c%1").arg(nextChannel), {}});
                group.channels.append(nextChannel++);
            }
            group.id = writer.defineGroup(defs, kalogencoding::periodTicksForRate(std::max(1u, quint32(rate))));
            QVERIFY(group.id != 0);
            group.periodNs = quint64(1e9 / rate);
            // Some groups bring only a few records, however long the log.
            group.records = random.bounded(4) == 0 ? 1 + random.bounded(50) : std::max(1, int(seconds * rate));
            // A log spans more than a millisecond: the first group runs for several periods.
            if (g == 0)
                group.records = std::max(group.records, 3);
            groups.append(group);
        }
        // Records in time order over the groups; a pause of up to hours before a random record.
        std::vector<std::pair<quint64, int>> order;
        for (int g = 0; g < groups.size(); ++g)
            for (int r = 0; r < groups[g].records; ++r)
                order.emplace_back(quint64(r) * groups[g].periodNs, g);
        std::stable_sort(order.begin(), order.end());
        const size_t pauseAt = order.empty() ? 0 : size_t(random.bounded(int(order.size())));
        const quint64 pause = random.bounded(2) ? quint64(random.bounded(3 * 3600)) * 1'000'000'000ull : 0;
        const size_t stillFrom = size_t(random.bounded(int(order.size()) + 1));
        const quint64 start = quint64(random.bounded(1000)) * 1'000'000'000ull;
        qint64 samples = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const Group &group = groups[order[i].second];
            if (i < stillFrom)
                for (KavoriId::Raw channel : group.channels)
                    writer.setValue(group.id, channel, double(random.bounded(2000)) / 10.0 - 100.0);
            QVERIFY(writer.writeRecord(group.id, start + order[i].first + (i >= pauseAt ? pause : 0)));
            samples += group.channels.size();
        }
        QVERIFY(writer.finish());
        out.close();
        checkOpensWholeAndQuietly(m_dir, bytes, samples);
        if (QTest::currentTestFailed()) {
            qWarning() << "round" << round;
            return;
        }
    }
}

void tst_DamagedCompactLogs::cutsKeepEveryWholeBlockBeforeThem_data()
{
    QTest::addColumn<int>("compression");
    QTest::newRow("stored") << int(fx::Stored);
    QTest::newRow("LZ4") << int(fx::Lz4);
    QTest::newRow("zstd") << int(fx::Zstd);
}

// A download taken while the logger still records ends anywhere: every block the cut file holds
// whole is kept, on the series road and the records road, and the read says it ends early
// wherever the format shows the cut (any cut of a frame, a stored body cut inside a block).
void tst_DamagedCompactLogs::cutsKeepEveryWholeBlockBeforeThem()
{
    QFETCH(int, compression);
    BlockStream stream;
    stream.checksumEvery = 256;
    stream.add(fx::groupDefinition(1, {{0x11}}, 100));
    stream.add(fx::groupDefinition(2, {{0x21}, {0x22}, {0x23}}, 500));
    stream.add(fx::absoluteValues(1, 5'000'000'000ull, {1}), 1);
    stream.add(fx::absoluteValues(2, 5'000'000'000ull, {4, 0, 6}, true), 3);
    for (int i = 1; i < 60; ++i) {
        stream.add(fx::deltaValues(1, 0, {i % 4}), 1);
        if (i % 5 == 0)
            stream.add(fx::deltaValues(2, 0, {0, 0, i % 2}, i % 10 == 0), 3);
        if (i == 30)
            stream.add(fx::meta("const:17", "2.5"));
    }
    stream.closeRun();
    const QByteArray file = fx::container(stream.bytes, compression);
    for (qsizetype at = 33; at < file.size(); ++at) {
        const QByteArray cut = file.left(at);
        const QByteArray decoded = decodedBody(cut);
        const qint64 whole = stream.samplesWithin(decoded.size());
        const bool betweenBlocks = compression == fx::Stored && stream.ends.contains(decoded.size());
        const ReadKept kept = readKept(cut, compactlogloader::CompactLogRoad::SingleThread);
        const QString where = QStringLiteral("cut at byte %1 of %2").arg(at).arg(file.size());
        QVERIFY2(
            kept.seriesSamples == whole && kept.records == whole,
            qPrintable(
                where
                + QStringLiteral(": %1 and %2 of %3 samples").arg(kept.seriesSamples).arg(kept.records).arg(whole)));
        if (whole > 0) {
            const int expected = betweenBlocks ? LogFileNoError : int(kCompactLogEndsEarly);
            QVERIFY2(
                kept.seriesCode == expected && kept.recordsCode == expected,
                qPrintable(where + QStringLiteral(": codes %1 and %2").arg(kept.seriesCode).arg(kept.recordsCode)));
        }
    }
    // Through the window on both roads, at a few of those places (a compressed frame this short
    // is one block, which a cut leaves undecoded: the uncompressed log's places then).
    for (const double at : {0.3, 0.61, 0.97}) {
        const QByteArray cut = file.left(kContainerHeader + qsizetype(double(file.size() - kContainerHeader) * at));
        const qint64 whole = stream.samplesWithin(decodedBody(cut).size());
        if (whole == 0)
            continue;
        const QString path = writeFixture(m_dir, QStringLiteral("cut.kalog"), cut);
        for (const bool tempRoad : {false, true}) {
            const Opened opened = openLog(path, tempRoad);
            QVERIFY(opened.opened);
            QCOMPARE(opened.samples, whole);
            QCOMPARE(opened.takenBackFrom, -1);
            if (compression != fx::Stored)
                QVERIFY2(opened.notice.contains(QLatin1String("ends early")), qPrintable(opened.notice));
        }
    }
}

// A block that cannot be parsed in a stream of no checksum blocks takes back the stretch before
// it up to the bound, never more: everything before that stretch stays, on both roads and on
// every road of the reader, and the open says which times it lost.
void tst_DamagedCompactLogs::damageWithoutChecksumsKeepsAllBeforeTheBound()
{
    using namespace compactlogloader;
    // Blocks of seven bytes: a value that goes up by one each millisecond.
    const QByteArray step = fx::deltaValues(1, 0, {1});
    QCOMPARE(step.size(), 7);
    const QByteArray head = fx::groupDefinition(1, {{0x51, 0, "count"}}, 10)
        + fx::absoluteValues(1, 1'000'000'000ull, {1});
    const qsizetype blocks = qsizetype((kMostTakenBack + kMostTakenBack / 2) / 7);
    QByteArray body = head + step.repeated(blocks);
    const qsizetype damageAt = head.size() + (blocks - 1000) * 7;
    body[damageAt] = char(0xF8); // a tag of no block
    const qint64 before = 1 + (blocks - 1000); // samples of the blocks before the damage
    const qint64 beyondBound = 1 + qint64((damageAt - qsizetype(kMostTakenBack) - head.size()) / 7);

    for (const int compression : {int(fx::Stored), int(fx::Lz4), int(fx::Zstd)}) {
        const QByteArray file = fx::container(body, compression);
        for (const CompactLogRoad road :
             {CompactLogRoad::SingleThread, CompactLogRoad::Pipelined, CompactLogRoad::GroupThreads}) {
            const ReadKept kept = readKept(file, road);
            QCOMPARE(kept.seriesCode, int(LogFileHeaderNotDecoded));
            QVERIFY2(
                kept.seriesSamples >= beyondBound && kept.seriesSamples < before,
                qPrintable(
                    QStringLiteral("%1 kept, %2 to %3 wanted").arg(kept.seriesSamples).arg(beyondBound).arg(before)));
            if (road == CompactLogRoad::SingleThread)
                QCOMPARE(kept.records, kept.seriesSamples);
        }
        const QString path = writeFixture(m_dir, QStringLiteral("unparsed.kalog"), file);
        Opened roads[2];
        for (const bool tempRoad : {false, true}) {
            const Opened &opened = roads[tempRoad] = inTimeOrder(openLog(path, tempRoad));
            QVERIFY(opened.opened);
            QVERIFY(!opened.notice.isEmpty());
            QVERIFY(opened.samples >= beyondBound && opened.samples < before);
            // Counting from the first block at 0: the first time lost is the next block's.
            const Samples &kept = opened.series.at(0x51);
            QCOMPARE(opened.takenBackFrom, qint64(kept.back().first) + 1000);
            QCOMPARE(opened.takenBackTo, (before - 1) * 1000);
            for (qsizetype i = 0; i < qsizetype(kept.size()); ++i)
                QCOMPARE(kept[size_t(i)].first, double(i) * 1000);
        }
        QCOMPARE(roads[1].samples, roads[0].samples);
        QVERIFY(roads[1].series == roads[0].series);
    }
}

void tst_DamagedCompactLogs::failedChecksumOfACompressedBodyTakesBackItsOwn_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keepsAll");
    const QByteArray stream = fixture(KalogWriter::Stored).mid(kContainerHeader);
    Lz4FrameOptions blocks;
    blocks.blockChecksums = true;
    blocks.contentChecksum = false;
    QByteArray withBlockSums = lz4Frame(stream, blocks);
    // A byte in the middle of the block three quarters in: its checksum fails. The blocks follow
    // the frame's 7-byte descriptor, each behind its size word and followed by its checksum.
    QList<qsizetype> starts;
    for (qsizetype at = 7; at + 4 <= withBlockSums.size();) {
        const quint32 word = qFromLittleEndian<quint32>(withBlockSums.constData() + at) & 0x7FFFFFFFu;
        if (word == 0)
            break;
        starts.append(at + 4 + qsizetype(word) / 2);
        at += 4 + qsizetype(word) + 4;
    }
    QVERIFY(starts.size() >= 4);
    const qsizetype flipped = starts.at(starts.size() * 3 / 4);
    withBlockSums[flipped] = char(withBlockSums.at(flipped) ^ 0x10);
    QTest::newRow("LZ4, a block's checksum") << withBlockSums << false;
    QByteArray withContentSum = lz4Frame(stream);
    withContentSum[withContentSum.size() - 1] = char(withContentSum.back() ^ 0x01);
    QTest::newRow("LZ4, the content checksum") << withContentSum << true;
    QByteArray zstd(qsizetype(ZSTD_compressBound(size_t(stream.size()))), Qt::Uninitialized);
    const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx *)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    const size_t written = ZSTD_compress2(context.get(), zstd.data(), size_t(zstd.size()), stream.constData(),
                                          size_t(stream.size()));
    QVERIFY(!ZSTD_isError(written));
    zstd.truncate(qsizetype(written));
    zstd[zstd.size() - 1] = char(zstd.back() ^ 0x01);
    QTest::newRow("zstd, the frame checksum") << zstd << true;
}

// A compressed body's own checksum that fails is damage the file shows: a block's takes back that
// block and what follows, no more; the whole frame's, which no block narrows down, keeps every
// sample and says the log is damaged.
void tst_DamagedCompactLogs::failedChecksumOfACompressedBodyTakesBackItsOwn()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, keepsAll);
    const QByteArray &storedIntact = fixture(KalogWriter::Stored);
    QByteArray file = storedIntact.left(kContainerHeader) + body;
    file[26] = char(body.startsWith("\x04\x22\x4d\x18") ? KalogWriter::Lz4 : KalogWriter::Zstd);
    const Opened intact = inTimeOrder(
        openLog(writeFixture(m_dir, QStringLiteral("intact.kalog"), storedIntact), false));
    const QByteArray decoded = decodedBody(file);
    const Opened least = inTimeOrder(openLog(
        writeFixture(m_dir, QStringLiteral("least.kalog"), storedIntact.left(kContainerHeader) + decoded), false));
    const QString path = writeFixture(m_dir, QStringLiteral("damaged.kalog"), file);
    for (const bool tempRoad : {false, true}) {
        const Opened opened = inTimeOrder(openLog(path, tempRoad));
        QVERIFY(opened.opened);
        QVERIFY(!opened.notice.isEmpty());
        QCOMPARE(opened.takenBackFrom, -1);
        QCOMPARE(foreignSamples(opened.series, intact.series), 0);
        QCOMPARE(opened.samples, keepsAll ? intact.samples : least.samples);
        QVERIFY(keepsAll || opened.samples < intact.samples);
    }
}

QTEST_GUILESS_MAIN(tst_DamagedCompactLogs)
#include "tst_damagedcompactlogs.moc"
