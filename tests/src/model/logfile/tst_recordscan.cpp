// The record scan: handed the stream piece by piece while it decodes, or whole at the end, it
// finds the same order and builds the same series as one plain walk over the records.
#include "framedrecordstream.h"
#include "logfixtures.h"
#include "logmessage.h"
#include "recordscan.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Walk
{
    bool sorted = true;
    std::vector<uint32_t> ids;
    std::vector<QList<double>> times;
    std::vector<QList<double>> values;
};

// One plain pass: order over every record, series up to the first record without the marker.
Walk walk(const QByteArray &records)
{
    Walk w;
    const auto *p = reinterpret_cast<const uint8_t *>(records.constData());
    const qsizetype count = records.size() / kRecordSize;
    for (qsizetype i = 1; i < count; ++i)
        w.sorted = w.sorted && recordSortKey(p + (i - 1) * kRecordSize) <= recordSortKey(p + i * kRecordSize);
    for (qsizetype i = 0; i < count; ++i) {
        LogMessage m;
        if (m.fromAaFrame(p + i * kRecordSize) != kRecordSize)
            break;
        auto at = std::find(w.ids.begin(), w.ids.end(), m.id);
        const size_t slot = size_t(at - w.ids.begin());
        if (at == w.ids.end()) {
            w.ids.push_back(m.id);
            w.times.emplace_back();
            w.values.emplace_back();
        }
        w.times[slot].append(m.timestamp);
        w.values[slot].append(m.value);
    }
    return w;
}

// Channel 1 every instant, 2 with a jitter (uneven times), 3 at every other instant.
QList<FixtureRecord> threeChannels()
{
    QList<FixtureRecord> records;
    for (int i = 0; i < 24000; ++i) {
        records.append({quint64(i) * 10, 1, double(i)});
        records.append({quint64(i) * 10 + quint64(i % 3 == 0), 2, -double(i)});
        if (i % 2 == 0)
            records.append({quint64(i) * 10 + 2, 3, 0.25 * i});
    }
    return records;
}

// The records behind a header record, and where they begin and end.
struct Stream
{
    QByteArray bytes;
    size_t first = 0;
    size_t end = 0;
};

Stream streamOf(const QByteArray &records)
{
    Stream s;
    s.bytes = plainStream({}) + records;
    s.first = size_t(s.bytes.size() - records.size());
    s.end = size_t(s.bytes.size());
    return s;
}

QByteArray withoutMarker(QByteArray records, qsizetype index)
{
    records[index * kRecordSize] = '\0';
    return records;
}

} // namespace

class tst_RecordScan : public QObject
{
    Q_OBJECT

private slots:
    void matchesOnePlainWalk_data();
    void matchesOnePlainWalk();
    void recordsGoWhileDecoding_data();
    void recordsGoWhileDecoding();
    void blocksHandedOverMatchOnePlainWalk_data();
    void blocksHandedOverMatchOnePlainWalk();
};

void tst_RecordScan::matchesOnePlainWalk_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("sorted");
    // Pieces of 7 records; the decoder reports every 50 bytes, so pieces end inside records.
    const QList<FixtureRecord> ramp = rampRecords(3, 40);
    QTest::newRow("sorted, over many pieces") << recordBytes(ramp) << true;
    QList<FixtureRecord> acrossBoundary = ramp;
    std::swap(acrossBoundary[6], acrossBoundary[7]); // the last of the first piece, the first of the next
    acrossBoundary[6].time = acrossBoundary[7].time + 1;
    QTest::newRow("unsorted across a piece boundary") << recordBytes(acrossBoundary) << false;
    QTest::newRow("no marker mid-stream") << withoutMarker(recordBytes(ramp), 30) << false;
    QTest::newRow("no marker opening a piece") << withoutMarker(recordBytes(ramp), 21) << false;
    QTest::newRow("no marker on the last record") << withoutMarker(recordBytes(ramp), 119) << false;
    // Times that step evenly but for one gap, for a jitter, or at one instant twice.
    QList<FixtureRecord> uneven;
    for (int i = 0; i < 60; ++i) {
        uneven.append({quint64(i) * 10 + (i >= 14 ? 5 : 0), 1, double(i)}); // the gap opens a piece
        uneven.append({quint64(i) * 10 + quint64(i % 4 == 1), 2, double(-i)});
        uneven.append({quint64(i) * 10, 3, 0.5});
        if (i == 20 || i == 21)
            uneven.append({quint64(i) * 10, 3, 1.5});
        if (i % 9 == 0)
            uneven.append({quint64(i) * 10 + 9, 4, 4});
    }
    std::stable_sort(uneven.begin(), uneven.end(),
                     [](const FixtureRecord &a, const FixtureRecord &b) { return a.time < b.time; });
    QTest::newRow("uneven steps") << recordBytes(uneven) << true;
    QTest::newRow("one record") << recordBytes({{5, 7, 1}}) << true;
    // More channels than the channel table has room for at first: scanned whole, the table grows
    // and moves in the middle of a stretch.
    QList<FixtureRecord> manyChannels;
    for (int i = 0; i < 4000; ++i)
        manyChannels.append({quint64(i) * 10, quint32(100 + (i * 7) % 1500), double(i)});
    QTest::newRow("more channels than the table starts with") << recordBytes(manyChannels) << true;
}

void tst_RecordScan::matchesOnePlainWalk()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, sorted);
    const Walk expected = walk(records);
    QCOMPARE(expected.sorted, sorted);
    const QByteArray stream = plainStream({}) + records;
    const size_t first = size_t(stream.size() - records.size());
    const size_t end = size_t(stream.size());
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());

    // Piece by piece, the stream moving to another buffer halfway, and whole at the end.
    QByteArray moved;
    RecordScan pieces(7);
    for (size_t size = 50; size < end; size += 50) {
        if (size >= end / 2 && moved.isEmpty()) {
            pieces.bufferMoving();
            moved = QByteArray(stream.constData(), stream.size());
        }
        pieces.decodedUpTo(moved.isEmpty() ? bytes : reinterpret_cast<const uint8_t *>(moved.constData()), size);
    }
    const auto *last = reinterpret_cast<const uint8_t *>((moved.isEmpty() ? stream : moved).constData());
    pieces.finish(last, first, end);
    RecordScan whole;
    whole.finish(bytes, first, end);

    for (const auto &[scan, data] : {std::pair{&pieces, last}, std::pair{&whole, bytes}}) {
        QCOMPARE(scan->sorted(), sorted);
        const RecordScan::Series series = scan->fillSeries(data);
        QCOMPARE(series.ids, expected.ids);
        QCOMPARE(series.times, expected.times);
        QCOMPARE(series.values, expected.values);
    }
}

void tst_RecordScan::recordsGoWhileDecoding_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("lost");
    // The size the decoder tells it expects, over the stream's own (0: none told), and whether
    // every stretch handed over is written before the next step.
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("waits");
    const QList<FixtureRecord> records = threeChannels();
    QTest::newRow("in order") << recordBytes(records) << false << 0.0 << true;
    // The lists grow beyond what was expected, or end far short of it.
    QTest::newRow("in order, expected too small, not waiting") << recordBytes(records) << false << 0.3 << false;
    QTest::newRow("in order, expected too large, not waiting") << recordBytes(records) << false << 5.0 << false;
    QTest::newRow("in order, nothing expected, not waiting") << recordBytes(records) << false << 0.0 << false;
    // Channel 5 comes in late; channel 6's times step evenly until long after its first pieces
    // are written, and channel 7's only in its first piece.
    QList<FixtureRecord> late;
    for (int i = 0; i < 40000; ++i) {
        late.append({quint64(i) * 10, 1, double(i)});
        if (i >= 25000)
            late.append({quint64(i) * 10 + 1, 5, 2.0 * i});
        late.append({quint64(i) * 10 + 2 + quint64(i > 33000 && i % 2 == 1), 6, -0.5 * i});
        if (i % 3 == 0)
            late.append({quint64(i) * 10 + 3 + quint64(i > 6000 && i % 9 == 3), 7, 1.0 * i});
    }
    QTest::newRow("late channel, late unevenness") << recordBytes(late) << false << 1.0 << false;
    QTest::newRow("late channel, late unevenness, waiting") << recordBytes(late) << false << 0.0 << true;
    QList<FixtureRecord> even;
    std::copy_if(records.cbegin(), records.cend(), std::back_inserter(even),
                 [](const FixtureRecord &r) { return r.id != 2; });
    QTest::newRow("in order, every time stepping evenly") << recordBytes(even) << false << 0.0 << true;
    QList<FixtureRecord> lateSwap = records;
    std::swap(lateSwap[lateSwap.size() - 2], lateSwap[lateSwap.size() - 1]);
    lateSwap[lateSwap.size() - 2].time += 20;
    QTest::newRow("out of order at the end") << recordBytes(lateSwap) << true << 0.0 << true;
    QTest::newRow("no marker at the end") << withoutMarker(recordBytes(records), records.size() - 3) << true << 0.0
                                          << true;
    QList<FixtureRecord> channelZero = records;
    channelZero.last().id = 0;
    QTest::newRow("channel 0 at the end") << recordBytes(channelZero) << true << 0.0 << true;
    // Evenly stepping time lists longer than a piece of written stamps, one of them shared by
    // two channels: every piece lands at its place.
    QList<FixtureRecord> longEven;
    const auto instants = int(seriesfill::kEvenTimesPiece) + 4321;
    for (int i = 0; i < instants; ++i) {
        longEven.append({1000 + quint64(i) * 10, 1, double(i)});
        longEven.append({1000 + quint64(i) * 10, 4, 0.5 * i});
        if (i % 2 == 1)
            longEven.append({1000 + quint64(i) * 10 + 3, 3, -double(i)});
    }
    QTest::newRow("long even lists") << recordBytes(longEven) << false << 0.0 << true;
}

// Stretches written into the series while the stream decoded, their records gone back to the
// system, and those scanned after it make the same series as one walk; a stream that turns out to
// be needed whole says so.
void tst_RecordScan::recordsGoWhileDecoding()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, lost);
    QFETCH(double, expected);
    QFETCH(bool, waits);
    const Walk walked = walk(records);
    const auto [stream, first, end] = streamOf(records);
    // Page aligned and writable, as the decoder's block is.
    const size_t page = 4096;
    std::unique_ptr<uint8_t, decltype(&std::free)> block(
        static_cast<uint8_t *>(std::aligned_alloc(page, (end + page - 1) / page * page)), &std::free);
    std::memcpy(block.get(), stream.constData(), end);

    // Pieces of 288 KiB, of which the last 10240 records stay.
    constexpr int64_t kPiece = 16384;
    RecordScan scan(kPiece);
    scan.setKeepsRecordSlots(true);
    scan.setReleasesRecords(true);
    // A long stream in at most about a hundred steps.
    const size_t step = std::max<size_t>(20000, end / 100);
    for (size_t size = step; size < end + step; size += step) {
        if (waits)
            scan.bufferMoving(); // every piece handed over is written before the next step
        if (expected > 0)
            scan.expectSize(first + size_t(double(end - first) * expected));
        scan.decodedUpTo(block.get(), std::min(size, end));
    }
    scan.finish(block.get(), first, end);
    QVERIFY(scan.releasedRecords());
    QCOMPARE(scan.recordsLost(), lost);
    // A page 64 KiB into the second piece reads as zeros now.
    const size_t inSecondPiece = first + kPiece * kRecordSize + 65536;
    const size_t zeroAt = (inSecondPiece + page - 1) / page * page;
    const QByteArray zeros(qsizetype(page), '\0');
    QVERIFY(stream.mid(qsizetype(zeroAt), qsizetype(page)) != zeros);
    QVERIFY(std::memcmp(block.get() + zeroAt, zeros.constData(), page) == 0);
    if (lost)
        return;
    const RecordScan::Series series = scan.fillSeries(block.get());
    QCOMPARE(series.ids, walked.ids);
    QCOMPARE(series.times, walked.times);
    QCOMPARE(series.values, walked.values);
    // Every list holds its samples and no room beyond them.
    for (const auto *lists : {&series.times, &series.values}) {
        for (const QList<double> &list : *lists)
            QCOMPARE(list.capacity(), list.size());
    }
}

void tst_RecordScan::blocksHandedOverMatchOnePlainWalk_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("reversed"); // the blocks come in last first
    QTest::addColumn<int>("shortBlock"); // the block that does not come whole, or -1
    QTest::addColumn<bool>("lost");
    const QList<FixtureRecord> records = threeChannels();
    QTest::newRow("in order") << recordBytes(records) << false << -1 << false;
    QTest::newRow("in order, last block first") << recordBytes(records) << true << -1 << false;
    QTest::newRow("a block short") << recordBytes(records) << false << 40 << true;
    QTest::newRow("a block short, last block first") << recordBytes(records) << true << 40 << true;
    QList<FixtureRecord> swapped = records;
    std::swap(swapped[20000], swapped[20100]);
    QTest::newRow("out of order in the middle") << recordBytes(swapped) << false << -1 << true;
    QTest::newRow("no marker in the middle")
        << withoutMarker(recordBytes(records), records.size() / 2) << true << -1 << true;
}

// Blocks of a size that records cross, handed over in any order with a few bytes of the next
// one, make the same series as one walk, and each block's bytes go back once written or once
// the filling has stopped; a block that does not come whole makes the stream needed again.
void tst_RecordScan::blocksHandedOverMatchOnePlainWalk()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, reversed);
    QFETCH(int, shortBlock);
    QFETCH(bool, lost);
    const Walk walked = walk(records);
    const auto [stream, first, end] = streamOf(records);
    constexpr size_t kBlock = 4000;
    const size_t blocks = (end - first + kBlock - 1) / kBlock;
    const size_t lastAt = first + (blocks - 1) * kBlock;
    // What the decoder leaves in the stream: the first block and those near the end.
    QByteArray kept = stream;
    for (size_t b = 1; b + 1 < blocks; ++b) {
        const size_t at = first + b * kBlock;
        if (at + kBlock + DecodeObserver::kStreamTailBytes <= lastAt)
            std::memset(kept.data() + at, 0, kBlock);
    }
    const auto *data = reinterpret_cast<const uint8_t *>(kept.constData());

    RecordScan scan;
    scan.setKeepsRecordSlots(true);
    scan.setReleasesRecords(true);
    scan.decodedUpTo(data, first);
    QVERIFY(scan.takesBlocks(first));
    std::vector<size_t> tokens;
    for (size_t b = 0; b + 1 < blocks; ++b)
        tokens.push_back(scan.blockComing(first + b * kBlock, first + (b + 1) * kBlock));
    std::vector<std::weak_ptr<const uint8_t>> lent;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const size_t b = reversed ? tokens.size() - 1 - k : k;
        const size_t at = first + b * kBlock;
        const size_t size = std::min(kBlock + DecodeObserver::kNextBlockBytes, end - at);
        std::shared_ptr<uint8_t> bytes(new uint8_t[size], std::default_delete<uint8_t[]>());
        std::memcpy(bytes.get(), stream.constData() + at, size);
        lent.push_back(bytes);
        scan.blockDecoded(tokens[b], int(b) == shortBlock ? nullptr : std::move(bytes), at, size);
    }
    // The decoder moves its block only once every stretch is written.
    scan.bufferMoving();
    for (const std::weak_ptr<const uint8_t> &bytes : lent)
        QVERIFY(bytes.expired());
    scan.decodedUpTo(data, end);
    scan.finish(data, first, end);
    QCOMPARE(scan.recordsLost(), lost);
    if (lost)
        return;
    QVERIFY(scan.rebuildable());
    const RecordScan::Series series = scan.fillSeries(data);
    QCOMPARE(series.ids, walked.ids);
    QCOMPARE(series.times, walked.times);
    QCOMPARE(series.values, walked.values);
}

QTEST_GUILESS_MAIN(tst_RecordScan)
#include "tst_recordscan.moc"
