// The record scan: handed the stream piece by piece while it decodes, or whole at the end, it
// finds the same order and builds the same series as one plain walk over the records.
#include "framedrecordstream.h"
#include "logfixtures.h"
#include "logmessage.h"
#include "recordscan.h"

#include <QtTest>

#include <algorithm>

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

QTEST_GUILESS_MAIN(tst_RecordScan)
#include "tst_recordscan.moc"
