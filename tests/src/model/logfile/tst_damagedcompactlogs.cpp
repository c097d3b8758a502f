// CompactLogs from our own writer, damaged as a card that goes bad or a power cut leaves them,
// keep every window their checksums vouch for and nothing of a window whose checksum fails, the
// same on the memory road and through the temporary file, and say that they are damaged.
#include "crc32.h"
#include "damagedlogchecks.h"
#include "decodesteps.h"
#include "kalogwriter.h"
#include "logfixtures.h"
#include "logsynth.h"
#include "testlogreaders.h"

#include <QRandomGenerator>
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

} // namespace

Q_DECLARE_METATYPE(Spoils)

class tst_DamagedCompactLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keepsTheWindowsItsChecksumsVouchFor_data();
    void keepsTheWindowsItsChecksumsVouchFor();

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
    const struct
    {
        const char *name;
        KalogWriter::Compression compression;
    } compressions[] = {{"stored", KalogWriter::Stored}, {"LZ4", KalogWriter::Lz4}, {"zstd", KalogWriter::Zstd}};
    for (const auto &c : compressions) {
        const auto row = [&](const char *what, const Spoils &spoils) {
            QTest::addRow("%s, %s", c.name, what) << int(c.compression) << spoils;
        };
        row("4 KiB of zeros at 10 %", {{Damage::ZeroSector, 0.1}});
        row("4 KiB of zeros at 37 %", {{Damage::ZeroSector, 0.37}});
        row("4 KiB of zeros at 55 %", {{Damage::ZeroSector, 0.55}});
        row("4 KiB of zeros at 83 %", {{Damage::ZeroSector, 0.83}});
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
        row("zeros at 30 % and 16 bytes at 70 %", {{Damage::ZeroSector, 0.3}, {Damage::RandomRun, 0.7}});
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
    }
    QCOMPARE(roads[1].opened, roads[0].opened);
    QCOMPARE(roads[1].partial, roads[0].partial);
    QCOMPARE(roads[1].notice, roads[0].notice);
    QCOMPARE(roads[1].samples, roads[0].samples);
    QVERIFY(roads[1].series == roads[0].series);
}

QTEST_GUILESS_MAIN(tst_DamagedCompactLogs)
#include "tst_damagedcompactlogs.moc"
