// The indexed log format: writer to reader round trip, layout, validation and lazy reading.
#include "kalog11reader.h"
#include "kalog11writer.h"
#include "logfixtures.h"
#include "logseriesstore.h"
#include "messagecatcher.h"
#include "openprofiler.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Each call makes a new list, so two calls with equal numbers give two separate arrays. The writer
// shares by pointer and not by content: roundTrip finds one time blob for channels 1 and 2, but
// another for channel 3.
SharedTimes times(QList<double> t)
{
    return std::make_shared<QList<double>>(std::move(t));
}

// Channels 1 and 2 share one time list; channel 3 has an equal but separate one.
LogSeriesStore sampleStore()
{
    LogSeriesStore store;
    const SharedTimes shared = times({1000, 2000, 3000, 4000});
    store.addSeries(1, shared, {1, 2, 3, 4});
    store.addSeries(2, shared, {10, 20, 30, 40});
    store.addSeries(3, times({1000, 2000, 3000, 4000}), {-1, -2, -3, -4});
    return store;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct Trailer
{
    quint64 offset;
    quint32 length;
};

// The trailer is the last 24 bytes of the file: eight of magic, eight of index offset, four of
// index length and four of version, all numbers little-endian. The file must have at least those
// 24 bytes, or the pointer would start before the data.
Trailer trailerOf(const QByteArray &file)
{
    const auto *t = reinterpret_cast<const uint8_t *>(file.constData() + file.size() - 24);
    return {qFromLittleEndian<quint64>(t + 8), qFromLittleEndian<quint32>(t + 16)};
}

// A file around an index of our making: header, `blobs`, index, trailer.
QByteArray assemble(const QByteArray &index, quint32 lengthDelta = 0, quint32 version = 1)
{
    // With no blobs in between, the index starts right behind the 32-byte header, and that is the
    // offset the trailer gets.
    QByteArray file = kalog11Header() + index;
    // The delta changes only the length the trailer declares, not the bytes. It is unsigned and
    // wraps, so quint32(-21) on a 28-byte index declares 7.
    QByteArray trailer = kalog11Trailer(32, quint32(index.size()) + lengthDelta);
    qToLittleEndian<quint32>(version, trailer.data() + 20);
    return file + trailer;
}

} // namespace

class tst_Kalog11 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and each data row. The profiler is a single
    // shared instance, so without this the details of one test would run into the next.
    void init() { OpenProfiler::instance().reset(); }
    void roundTrip();
    void layout();
    void validation_data();
    void validation();
    void corruptValueBlobRetries();
    void readManyAtOnce();
    void requests();
    void writerEdgeCases();

private:
    // QVERIFY returns from a void function and cannot be used here, so a failed write is told by
    // an empty path, which callers check first.
    QString writeSample(const QString &name)
    {
        LogSeriesStore store = sampleStore();
        const QString path = m_dir.filePath(name);
        return writeKalog11File(path, store) == LogFileNoError ? path : QString();
    }

    // Deleted with all its files when the test object goes. Tests share it, so they keep to
    // different file names; the validation rows write over the same one in turn.
    QTemporaryDir m_dir;
};

void tst_Kalog11::roundTrip()
{
    const QString path = writeSample("round.kalog");
    QVERIFY(!path.isEmpty());

    Kalog11Reader reader;
    QVERIFY(reader.open(path));
    QVERIFY(reader.hasValueData());
    const auto &records = reader.index.channelRecords;
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).channelId, 1);
    QCOMPARE(records.at(2).channelId, 3);
    QCOMPARE(records.at(1).sampleCount, 4);
    QCOMPARE(reader.index.totalSamples, 12);
    QCOMPARE(reader.index.firstTimestamp, 1000);
    QCOMPARE(reader.index.lastTimestamp, 4000);
    QCOMPARE(records.at(1).timeBlobOffset, records.at(0).timeBlobOffset);
    QCOMPARE(records.at(1).timeBlobCompressedSize, records.at(0).timeBlobCompressedSize);
    QVERIFY(records.at(2).timeBlobOffset != records.at(0).timeBlobOffset);

    // Blob bytes: everything between the header and the index, the shared time blob once.
    const QByteArray file = readAll(path);
    // The sum below matches only if the blobs lie packed, with no padding between them or before
    // the index.
    const qint64 blobBytes = qint64(trailerOf(file).offset) - 32;
    QCOMPARE(blobBytes,
             records.at(0).timeBlobCompressedSize + records.at(2).timeBlobCompressedSize
                 + records.at(0).valueBlobCompressedSize + records.at(1).valueBlobCompressedSize
                 + records.at(2).valueBlobCompressedSize);
    // Taken before the channel reads below, so this is the last detail that writing and opening
    // left behind.
    QCOMPARE(OpenProfiler::instance().details().last().value, QString::number(blobBytes));

    SharedTimes t1, t2;
    QList<double> v1, v2;
    QVERIFY(reader.readChannel(1, t1, v1));
    QVERIFY(reader.readChannel(2, t2, v2));
    // Compares pointers, not contents: channel 2 is handed the very array decoded for channel 1,
    // which is why the cache ends up with one entry for two channels.
    QCOMPARE(t1.get(), t2.get());
    QCOMPARE(*t1, QList<double>({1000, 2000, 3000, 4000}));
    QCOMPARE(v2, QList<double>({10, 20, 30, 40}));
    QCOMPARE(reader.timeCache.size(), 1);
}

void tst_Kalog11::layout()
{
    const QString path = writeSample("layout.kalog");
    QVERIFY(!path.isEmpty());
    const QByteArray file = readAll(path);
    QByteArray header("KALOG1.1", 8);
    // 8 + 18 + 2 + 4 bytes make up the 32 of the header.
    header += QByteArray(18, '\0') + QByteArray::fromHex("0002") + QByteArray(4, '\0');
    QCOMPARE(file.left(32), header);
    QCOMPARE(file.mid(file.size() - 24, 8), QByteArray("KALOGIDX"));
    QCOMPARE(file.right(4).toHex(), QByteArray("01000000"));
    const Trailer t = trailerOf(file);
    // The index ends exactly where the trailer begins, with nothing in between.
    QCOMPARE(qint64(t.offset + t.length), qint64(file.size() - 24));
    const QByteArray index = file.mid(qsizetype(t.offset), t.length);
    // kind 2, first 1000, last 4000, no aux records, three channels of 62 bytes each.
    QCOMPARE(index.left(28).toHex(),
             QByteArray("02000000"
                        "e803000000000000"
                        "a00f000000000000"
                        "00000000"
                        "03000000"));
    // The head is 4 + 8 + 8 + 4 + 4 = 28 bytes. The 62 holds for the channels of this store, which
    // gives them no names; a name makes its record longer.
    QCOMPARE(index.size(), 28 + 3 * 62);
    QCOMPARE(index.mid(28, 14).toHex(),
             QByteArray("01000000"
                        "00000000"
                        "04000000"
                        "00"
                        "00"));
}

void tst_Kalog11::validation_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("opens");

    Kalog11Index one;
    one.indexKind = 2;
    Kalog11ChannelRecord r;
    r.channelId = 5;
    r.name = QString(200, u'n');
    one.channelRecords = {r};
    const QByteArray oneIndex = serializeKalog11Index(one);
    const QByteArray emptyIndex = serializeKalog11Index(Kalog11Index());

    QTest::newRow("valid") << assemble(oneIndex) << true;
    QTest::newRow("no channels") << assemble(emptyIndex) << true;
    // The reader takes as many records as the count says and ignores what is left of the index.
    QTest::newRow("bytes after records") << assemble(oneIndex + "xyz") << true;
    // Header and trailer alone take 32 + 24 = 56 bytes, so this is one byte below the smallest
    // possible file.
    QTest::newRow("55 bytes") << QByteArray("KALOG1.1") + QByteArray(47, '\0') << false;
    // The trailer declares 8 index bytes at offset 32, but that is where the trailer itself
    // starts, so there is no room for them.
    QByteArray minimal = kalog11Header() + kalog11Trailer(32, 8);
    QTest::newRow("56 bytes, index of 8") << minimal << false;
    // 28 - 21 = 7: all the index bytes are present, and only the declared length is too small.
    QTest::newRow("index of 7") << assemble(emptyIndex, quint32(-21)) << false;
    QTest::newRow("version 0") << assemble(emptyIndex, 0, 0) << false;
    QTest::newRow("version 2") << assemble(emptyIndex, 0, 2) << false;
    QByteArray badMagic = assemble(emptyIndex);
    // Twenty from the end is the fifth letter of the magic, so it is wrong merely in the case of
    // one letter.
    badMagic[badMagic.size() - 20] = 'g';
    QTest::newRow("trailer magic") << badMagic << false;
    QTest::newRow("index past the file") << assemble(emptyIndex, 1000) << false;
    QTest::newRow("one byte short") << assemble(oneIndex.left(oneIndex.size() - 1)) << false;
    // This leaves 112 bytes of the record, fewer than its name of 200 characters needs.
    QTest::newRow("name cut short") << assemble(oneIndex.left(28 + 12 + 100)) << false;
    QByteArray negative = emptyIndex;
    // The channel count is the last field of the 28-byte head, at offset 24; the aux count stands
    // before it, at 20.
    qToLittleEndian<qint32>(-1, negative.data() + 24);
    QTest::newRow("negative count") << assemble(negative) << false;
    QByteArray huge = emptyIndex;
    // Room reserved on the word of this count, at 62 bytes a record, would come to some 133 GB.
    // The count has to be held against the bytes of the index first.
    qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 24);
    QTest::newRow("count beyond the index") << assemble(huge) << false;
    QByteArray hugeAux = emptyIndex;
    // 0x40000000 times any multiple of four is 0 in 32-bit arithmetic, so a size check done at
    // that width could take this count for no records at all.
    qToLittleEndian<qint32>(0x40000000, hugeAux.data() + 20);
    QTest::newRow("aux count beyond the index") << assemble(hugeAux) << false;
}

void tst_Kalog11::validation()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, opens);
    const QString path = writeFixture(m_dir, "v.kalog", file);
    Kalog11Reader reader;
    QCOMPARE(reader.open(path), opens);
    // No row carries blobs, so even a file that opens has no value data. A refused file must not
    // be left open either, as the next line checks.
    QVERIFY(!reader.hasValueData());
    QCOMPARE(reader.file.isOpen(), opens);
    if (opens && !reader.index.channelRecords.isEmpty())
        QCOMPARE(reader.index.channelRecords.at(0).name.size(), 200);
}

void tst_Kalog11::corruptValueBlobRetries()
{
    const QString path = writeSample("corrupt.kalog");
    QVERIFY(!path.isEmpty());
    Kalog11Reader probe;
    QVERIFY(probe.open(path));
    // A copy, since the probe is closed and the file rewritten before the offsets are used.
    const Kalog11ChannelRecord r = probe.index.channelRecords.at(0);
    probe.close();
    QByteArray file = readAll(path);
    // The first four bytes, the zstd magic number, stay intact, so the blob still starts like a
    // frame and the damage lies behind that.
    for (qint64 i = 4; i < r.valueBlobCompressedSize; ++i)
        file[qsizetype(r.valueBlobOffset + i)] = '\xff';
    writeFixture(m_dir, "corrupt.kalog", file);

    Kalog11Reader reader;
    QVERIFY(reader.open(path));
    SharedTimes t;
    // The 99 is there to be cleared: a failed read must not leave earlier values in the caller's
    // list.
    QList<double> v{99};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^kalog11 zstd decompress: "));
    QVERIFY(!reader.readChannel(1, t, v));
    // The time blob is undamaged, so its array is handed out and cached although the call as a
    // whole returns false.
    QVERIFY(t);
    QVERIFY(v.isEmpty());
    QCOMPARE(reader.timeCache.size(), 1);
    const QList<double> *first = t.get();
    SharedTimes again;
    // The failure is not remembered. The second call tries the value blob again and warns again,
    // while the times come from the cache as the same array.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^kalog11 zstd decompress: "));
    QVERIFY(!reader.readChannel(1, again, v));
    QCOMPARE(again.get(), first);

    // A raw size the frame does not declare is refused before anything is allocated.
    QList<double> out;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^kalog11 zstd decompress: "));
    QVERIFY(!Kalog11Reader::readBlob(reader.file, r.timeBlobOffset, r.timeBlobCompressedSize, 8LL << 30, out));
    // 12 bytes are no whole number of doubles, and the 2^40 compressed bytes asked for next reach
    // far beyond the file. The right raw size is 4 samples of 8 bytes, 32.
    QVERIFY(!Kalog11Reader::readBlob(reader.file, r.timeBlobOffset, r.timeBlobCompressedSize, 12, out));
    QVERIFY(!Kalog11Reader::readBlob(reader.file, r.timeBlobOffset, 1LL << 40, 32, out));
    QVERIFY(Kalog11Reader::readBlob(reader.file, r.timeBlobOffset, r.timeBlobCompressedSize, 32, out));
    QCOMPARE(out.size(), 4);
}

void tst_Kalog11::readManyAtOnce()
{
    const QString path = writeSample("many.kalog");
    QVERIFY(!path.isEmpty());
    // Serves as the reference, reading one channel at a time. It has a cache of its own, so its
    // time arrays can be compared with the other reader's by content only.
    Kalog11Reader alone;
    QVERIFY(alone.open(path));
    Kalog11Reader reader;
    QVERIFY(reader.open(path));

    // Unknown and repeated identities among them, in no particular order.
    const std::vector<unsigned int> ids{3, 1, 8, 2, 1};
    std::vector<SharedTimes> t;
    std::vector<QList<double>> v;
    // The results run parallel to `ids`, one slot per request with repeats included. The unknown 8
    // keeps its slot, with null times and no values.
    reader.readChannels(ids, t, v);
    QCOMPARE(t.size(), ids.size());
    QCOMPARE(v.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SharedTimes oneTimes;
        QList<double> oneValues;
        const bool read = alone.readChannel(ids[i], oneTimes, oneValues);
        QCOMPARE(bool(t[i]), read);
        QCOMPARE(v[i], oneValues);
        if (read)
            QCOMPARE(*t[i], *oneTimes);
    }
    QCOMPARE(t[1].get(), t[3].get()); // channels 1 and 2 share their time array
    QCOMPARE(t[1].get(), t[4].get());
    QVERIFY(t[0].get() != t[1].get());
    // One array for channels 1 and 2 and one for channel 3; the unknown and the repeated request
    // add none.
    QCOMPARE(reader.timeCache.size(), 2);

    // Through the store: the channels asked for load in one go, and series() then finds them.
    LogSeriesStore store;
    int singleLoads = 0;
    for (unsigned int id : {1u, 2u, 3u})
        store.registerChannel(id, 4);
    // Both loaders capture by reference, so `reader` and the counter must outlive the store's use
    // of them. They are declared before it for that matter.
    store.loader = [&](unsigned int id, SharedTimes &times, QList<double> &values) {
        ++singleLoads;
        return reader.readChannel(id, times, values);
    };
    store.bulkLoader = [&](const std::vector<unsigned int> &many, std::vector<SharedTimes> &times,
                           std::vector<QList<double>> &values) { reader.readChannels(many, times, values); };
    // Channel 9 was never registered and channel 2 is not asked for, so neither gets data from
    // this call.
    store.load({KavoriId(3), KavoriId(1), KavoriId(9)});
    // Looks into seriesById directly, because series() loads a channel that is still empty, as the
    // count going to 1 for channel 2 shows below.
    QCOMPARE(store.seriesById.value(KavoriId(1)).values, QList<double>({1, 2, 3, 4}));
    QCOMPARE(store.seriesById.value(KavoriId(3)).values, QList<double>({-1, -2, -3, -4}));
    QVERIFY(store.seriesById.value(KavoriId(2)).values.isEmpty());
    QVERIFY(store.series(1));
    QCOMPARE(singleLoads, 0);
    QVERIFY(store.series(2));
    QCOMPARE(singleLoads, 1);

    // A value array that does not decode leaves its channel without values, and only it.
    reader.close();
    QByteArray file = readAll(path);
    // `alone` still holds the index read from the undamaged file, and rewriting blob bytes in
    // place moves no offsets.
    const Kalog11ChannelRecord r = alone.index.channelRecords.at(0);
    for (qint64 i = 4; i < r.valueBlobCompressedSize; ++i)
        file[qsizetype(r.valueBlobOffset + i)] = '\xff';
    writeFixture(m_dir, "many.kalog", file);
    QVERIFY(reader.open(path));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^kalog11 zstd decompress: "));
    // `t` and `v` still hold the five results of the earlier call, so the read has to replace them
    // and not add to them.
    reader.readChannels({1, 2}, t, v);
    QVERIFY(v[0].isEmpty());
    QCOMPARE(v[1], QList<double>({10, 20, 30, 40}));

    // A time array that does not decode leaves its channel with neither times nor values, told
    // once as the arrays decode and once as the channel is tried alone; its values, decoded
    // beside it, damaged or not, are not told of, nor kept.
    reader.close();
    const Kalog11ChannelRecord third = alone.index.channelRecords.at(2);
    QCOMPARE(third.channelId, 3);
    for (const bool valuesToo : {false, true}) {
        // This copy already carries the damage to channel 1's values, which does not matter here
        // because only 3 and 2 are read.
        QByteArray damaged = readAll(path);
        for (qint64 i = 4; i < third.timeBlobCompressedSize; ++i)
            damaged[qsizetype(third.timeBlobOffset + i)] = '\xff';
        // With valuesToo false the condition stops the loop before its first turn, so the first
        // pass damages the times alone.
        for (qint64 i = 4; valuesToo && i < third.valueBlobCompressedSize; ++i)
            damaged[qsizetype(third.valueBlobOffset + i)] = '\xff';
        writeFixture(m_dir, "damaged.kalog", damaged);
        Kalog11Reader damagedReader;
        QVERIFY(damagedReader.open(m_dir.filePath("damaged.kalog")));
        QStringList told;
        {
            // The inner block ends the catcher's life before the checks, so the messages are
            // copied out while it still exists.
            const MessageCatcher catcher;
            damagedReader.readChannels({3, 2}, t, v);
            told = catcher.messages();
        }
        QVERIFY(!t[0]);
        QVERIFY(v[0].isEmpty());
        // Channel 2 takes its times from the blob it shares with channel 1, which is untouched.
        QVERIFY(t[1]);
        QCOMPARE(v[1], QList<double>({10, 20, 30, 40}));
        // Both passes must give two messages; a third in the second pass would mean that the
        // damaged values were reported as well.
        QCOMPARE(told.size(), 2);
        for (const QString &message : std::as_const(told))
            QVERIFY2(message.startsWith(QLatin1String("warning: kalog11 zstd decompress: ")), qPrintable(message));
    }
}

void tst_Kalog11::requests()
{
    LogSeriesStore store;
    store.addSeries(7, times({1, 2}), {1, 2});
    const QString path = m_dir.filePath("requests.kalog");
    QCOMPARE(writeKalog11File(path, store), LogFileNoError);
    Kalog11Reader reader;
    QVERIFY(reader.open(path));
    SharedTimes t;
    QList<double> v;
    QVERIFY(!reader.readChannel(8, t, v));
    QVERIFY(!t);

    // Two records with one identity: the later one serves.
    Kalog11Index twice = reader.index;
    twice.channelRecords.append(twice.channelRecords.at(0));
    // Both blobs hold two doubles, so the time blob decodes at the raw size expected for the
    // values.
    twice.channelRecords[1].valueBlobOffset = twice.channelRecords[0].timeBlobOffset;
    twice.channelRecords[1].valueBlobCompressedSize = twice.channelRecords[0].timeBlobCompressedSize;
    QByteArray file = readAll(path);
    const Trailer tr = trailerOf(file);
    // Cutting at the old index keeps every blob in its place, so the offsets in the copied records
    // stay right. The longer index then starts at the same offset, which the new trailer repeats.
    file.truncate(qsizetype(tr.offset));
    const QByteArray index = serializeKalog11Index(twice);
    file += index + kalog11Trailer(tr.offset, quint32(index.size()));
    const QString path2 = writeFixture(m_dir, "twice.kalog", file);
    Kalog11Reader reader2;
    QVERIFY(reader2.open(path2));
    QVERIFY(reader2.readChannel(7, t, v));
    QCOMPARE(v, QList<double>({1, 2})); // the time array, read as the later record's values

    reader2.close();
    // After close() even a channel read a moment ago is refused.
    QVERIFY(!reader2.readChannel(7, t, v));
}

void tst_Kalog11::writerEdgeCases()
{
    const QString path = writeFixture(m_dir, "keep.kalog", "precious");
    LogSeriesStore empty;
    // A store without any channel is refused, and the file already at that path keeps its content.
    QCOMPARE(writeKalog11File(path, empty), LogFileTooShort);
    QCOMPARE(readAll(path), QByteArray("precious"));

    // A channel with values but an empty time list fails the write; the old file stays.
    LogSeriesStore broken;
    broken.registerChannel(4, 1);
    // The loader reports success with one value and no times, so it is the writer that has to
    // notice the mismatch.
    broken.loader = [](unsigned, SharedTimes &t, QList<double> &v) {
        t = std::make_shared<QList<double>>();
        v = {1};
        return true;
    };
    QCOMPARE(writeKalog11File(path, broken), LogFileReadWriteFailed);
    QCOMPARE(readAll(path), QByteArray("precious"));

    // Only registered, never loaded: a file with no channel records, refused as a log.
    LogSeriesStore registered;
    registered.registerChannel(4, 10);
    // One registered channel is enough for the write to go ahead, unlike the empty store above.
    // Its announced 10 samples were never loaded, so it gets no record.
    QCOMPARE(writeKalog11File(path, registered), LogFileNoError);
    Kalog11Reader reader;
    QVERIFY(reader.open(path));
    QVERIFY(reader.index.channelRecords.isEmpty());
    QVERIFY(!reader.hasValueData());

    // The writer does not create missing folders; it fails as soon as it has no place for its
    // temporary file.
    QCOMPARE(writeKalog11File(m_dir.filePath("no/such/folder/x.kalog"), registered), LogFileTempFileUnavailable);
}

QTEST_GUILESS_MAIN(tst_Kalog11)
#include "tst_kalog11.moc"
