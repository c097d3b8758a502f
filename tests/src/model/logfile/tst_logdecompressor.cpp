// Conversion of logs into the plain record stream, in memory and through a temporary file.
#include "cpumask.h"
#include "framedrecordstream.h"
#include "logdecompressor.h"
#include "logfixtures.h"
#include "mappedfile.h"
#include "openprofiler.h"
#include "standinlogreaders.h"
#include "threadlimit.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <optional>

#include <unistd.h>

namespace {

QByteArray toBytes(const std::vector<unsigned char> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// What a decode tells beside its bytes: where its blocks begin, and whether a content checksum failed.
struct DecodeNotes
{
    std::vector<size_t> blockStarts;
    bool contentChecksumFailed = false;

    void take(const LogDecompressor &decompressor)
    {
        blockStarts = decompressor.decodedBlocks().starts();
        contentChecksumFailed = decompressor.contentChecksumFailed();
    }
};

int runMemory(const QByteArray &input, QByteArray *output, ChannelConstants *constants = nullptr,
              DecodeNotes *notes = nullptr)
{
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    std::vector<unsigned char> out;
    ChannelConstants c;
    LogDecompressor decompressor;
    const int code = decompressor.decompressToBuffer(in, out, {}, constants ? *constants : c);
    *output = toBytes(out);
    if (notes)
        notes->take(decompressor);
    return code;
}

int runStream(const QByteArray &input, QByteArray *output, DecodeNotes *notes = nullptr)
{
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QTemporaryFile out;
    if (!out.open())
        qFatal("no temporary file");
    ChannelConstants c;
    LogDecompressor decompressor;
    const int code = decompressor.decompressStream(in, out, {}, c);
    out.seek(0);
    *output = out.readAll();
    if (notes)
        notes->take(decompressor);
    return code;
}

// The file road: the compressed file on disk, mapped or read.
int runFile(const QByteArray &input, QByteArray *output, bool maps, DecodeNotes *notes = nullptr)
{
    QTemporaryFile in;
    if (!in.open() || in.write(input) != input.size() || !in.flush())
        qFatal("no temporary file");
    DecodedBytes out;
    ChannelConstants c;
    LogDecompressor decompressor;
    decompressor.setMapsFiles(maps);
    const int code = decompressor.decompressToBuffer(in, out, {}, c);
    *output = QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
    if (notes)
        notes->take(decompressor);
    return code;
}

struct Decoded
{
    int code = 0;
    QByteArray bytes;
    qint64 stoppedAt = -1;
};

// Any device, decoded into a block the way a log opens.
Decoded decodeDevice(QIODevice &input, bool maps = true, DecodeObserver *observer = nullptr)
{
    DecodedBytes out;
    ChannelConstants constants;
    LogDecompressor decompressor;
    decompressor.setMapsFiles(maps);
    Decoded d;
    d.code = int(decompressor.decompressToBuffer(input, out, {}, constants, observer));
    d.bytes = QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
    d.stoppedAt = decompressor.stoppedAt();
    return d;
}

// Where block `index` of the LZ4 frame at `frame` keeps its bytes (a frame without content size).
qsizetype lz4BlockAt(const QByteArray &bytes, qsizetype frame, int index, bool blockChecksums)
{
    qsizetype at = frame + 7;
    for (int i = 0; i < index; ++i)
        at += 4 + qFromLittleEndian<quint32>(bytes.constData() + at) + (blockChecksums ? 4 : 0);
    return at + 4;
}

QByteArray skippableFrame(const QByteArray &content)
{
    QByteArray frame(8, '\0');
    qToLittleEndian<quint32>(0x184D2A53, frame.data());
    qToLittleEndian<quint32>(quint32(content.size()), frame.data() + 4);
    return frame + content;
}

QByteArray headerWith(const char *identity, api::LogCompressionType type)
{
    api::LogFileHeader h;
    h.set_fileidentity(identity);
    h.set_compressiontype(type);
    return headerRecord(h);
}

// A file that hands out at most `piece` bytes a read and fails every read past `failAt`.
class UnevenDevice : public QBuffer
{
public:
    UnevenDevice(const QByteArray &bytes, qint64 piece, qint64 failAt) : m_piece(piece), m_failAt(failAt)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() >= m_failAt)
            return -1;
        return QBuffer::readData(data, std::min({maxSize, m_piece, m_failAt - pos()}));
    }

private:
    qint64 m_piece;
    qint64 m_failAt;
};

// Cuts the file short the first time records come out, so that bytes the decoder reads after
// that are gone from the file.
class ShrinkingObserver : public DecodeObserver
{
public:
    ShrinkingObserver(QFile &file, qint64 size, size_t after) : m_file(file), m_size(size), m_after(after) { }
    void decodedUpTo(const uint8_t *, size_t size) override
    {
        if (!m_shrunk && size > m_after)
            m_shrunk = m_file.resize(m_size);
    }
    void bufferMoving() override { }
    void bytesRedecoded() override { }
    bool shrunk() const { return m_shrunk; }

private:
    QFile &m_file;
    qint64 m_size;
    size_t m_after;
    bool m_shrunk = false;
};

QByteArray noisyRecords(int channels, int count)
{
    QList<FixtureRecord> noisy = rampRecords(channels, count);
    quint32 state = 12345;
    for (FixtureRecord &r : noisy) {
        state = state * 1664525u + 1013904223u;
        r.value += double(state >> 8) / 4096.0;
    }
    return recordBytes(noisy);
}

// A file that hands out `piece` bytes a read, a millisecond apart: the blocks come in while
// those before them decode.
class SlowDevice : public QBuffer
{
public:
    SlowDevice(const QByteArray &bytes, qint64 piece) : m_piece(piece)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        QThread::msleep(1);
        return QBuffer::readData(data, std::min(maxSize, m_piece));
    }

private:
    qint64 m_piece;
};

// Hands back all it is told but its first page and its last 64 KiB, as the record scan hands
// back what it has written into the series.
class HandingBackObserver : public DecodeObserver
{
public:
    explicit HandingBackObserver(DecodedBytes &block) : m_block(block) { }
    void decodedUpTo(const uint8_t *data, size_t size) override
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t from = std::max(m_handedEnd, page);
        if (size < 65536 || size - 65536 <= from)
            return;
        m_block.recycler().handBack(const_cast<uint8_t *>(data) + from, const_cast<uint8_t *>(data) + size - 65536);
        m_handed.emplace_back((from + page - 1) / page * page, (size - 65536) / page * page);
        m_handedEnd = size - 65536;
    }
    void bufferMoving() override { }
    void bytesRedecoded() override { ++redecoded; }
    // Zeros over the whole pages handed back.
    QByteArray masked(QByteArray bytes) const
    {
        for (const auto &[from, to] : m_handed) {
            if (from < to && to <= size_t(bytes.size()))
                std::memset(bytes.data() + from, 0, to - from);
        }
        return bytes;
    }
    int redecoded = 0;

private:
    DecodedBytes &m_block;
    std::vector<std::pair<size_t, size_t>> m_handed;
    size_t m_handedEnd = 0;
};

} // namespace

class tst_LogDecompressor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { logFormatReaders() = builtInLogReaders(); }
    void bothFormsAgree_data();
    void bothFormsAgree();
    void headerKeptButCompression();
    void refusals_data();
    void refusals();
    void bodyEdgeCases_data();
    void bodyEdgeCases();
    void independentBlocks_data();
    void independentBlocks();
    void blockStartsOnEveryRoad_data();
    void blockStartsOnEveryRoad();
    void bytesInDoubt_data();
    void bytesInDoubt();
    void recycledPages();
    void blocksDecodeIntoHandedBackPages_data();
    void blocksDecodeIntoHandedBackPages();
    void readsThatBreakOffOrComeShort_data();
    void readsThatBreakOffOrComeShort();
    void piecesComingInOutOfOrder_data();
    void piecesComingInOutOfOrder();
    void fileReadOnSeveralThreads_data();
    void fileReadOnSeveralThreads();
    void mapOfAShrinkingFile();
    void fileShrinkingWhileMapped_data();
    void fileShrinkingWhileMapped();
    void recognition_data();
    void recognition();
    void otherContainersGoToTheirReaders();
    void missingReaders();
};

void tst_LogDecompressor::init()
{
    OpenProfiler::instance().reset();
}

void tst_LogDecompressor::bothFormsAgree_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("type");
    QTest::newRow("one frame") << 1 << int(api::LZ44KBlock);
    QTest::newRow("three frames") << 3 << int(api::LZ41KBlock);
}

void tst_LogDecompressor::bothFormsAgree()
{
    QFETCH(int, frames);
    QFETCH(int, type);
    const QList<FixtureRecord> records = rampRecords(7, 3000);
    const QByteArray input = compressedStream(records, frames, api::LogCompressionType(type));
    QByteArray memory;
    QByteArray stream;
    QCOMPARE(runMemory(input, &memory), LogFileNoError);
    QCOMPARE(profileValue("lz4Frames"), QString::number(frames));
    QCOMPARE(profileValue("decompressedBytes"), QString::number(memory.size()));
    QCOMPARE(runStream(input, &stream), LogFileNoError);
    QCOMPARE(memory, plainStream(records));
    QCOMPARE(stream, memory);
}

void tst_LogDecompressor::headerKeptButCompression()
{
    api::LogFileHeader h = plainLogFileHeader();
    h.set_compressiontype(api::LZ41KBlock);
    h.set_description("bench run 3");
    h.set_thislognumber(4);
    auto *info = h.add_channelinfo();
    info->set_id(0x1234);
    info->set_name("RPM");
    const QByteArray input = headerRecord(h) + lz4Frame(recordBytes(rampRecords(1, 10)));
    QByteArray memory;
    QCOMPARE(runMemory(input, &memory), LogFileNoError);
    const FramePrefix f = parseAaFrameHeader(reinterpret_cast<const uint8_t *>(memory.constData()), memory.size());
    api::LogFileHeader out;
    QVERIFY(out.ParseFromArray(f.payloadBegin, int(f.payloadLength)));
    h.set_compressiontype(api::NoCompression);
    QCOMPARE(out.SerializeAsString(), h.SerializeAsString());
}

void tst_LogDecompressor::refusals_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("memoryCode");
    QTest::addColumn<int>("streamCode");
    const QByteArray body = lz4Frame(recordBytes(rampRecords(1, 10)));
    QTest::newRow("empty") << QByteArray() << int(LogFileTooShort) << int(LogFileStreamFailed);
    QTest::newRow("seven bytes") << QByteArray::fromHex("aa0901020304") + "x" << int(LogFileTooShort)
                                 << int(LogFileReadWriteFailed);
    QTest::newRow("KALOG1.") << QByteArray("KALOG1.") << int(LogFileUnknownFormat) << int(LogFileUnknownFormat);
    QTest::newRow("not a log") << QByteArray("hello, world") << int(LogFileUnknownFormat) << int(LogFileUnknownFormat);
    QTest::newRow("no compression") << headerWith("KAVORILOG", api::NoCompression) + body << int(LogFileBadCompression)
                                    << int(LogFileBadCompression);
    QTest::newRow("invalid compression") << headerWith("KAVORILOG", api::InvalidCompression) + body
                                         << int(LogFileBadCompression) << int(LogFileBadCompression);
    QTest::newRow("identity longer") << headerWith("KAVORILOGX", api::LZ44KBlock) + body << int(LogFileNotKavoriLog)
                                     << int(LogFileNotKavoriLog);
    QTest::newRow("identity shorter") << headerWith("KAVORILO", api::LZ44KBlock) + body << int(LogFileNotKavoriLog)
                                      << int(LogFileNotKavoriLog);
    QTest::newRow("zero length") << QByteArray::fromHex("aa00") + body << int(LogFileBadLength)
                                 << int(LogFileBadLength);
    QTest::newRow("header past end") << QByteArray::fromHex("aaffff01") + QByteArray(20, '\x01')
                                     << int(LogFileReadWriteFailed) << int(LogFileReadWriteFailed);
    QTest::newRow("header garbage") << QByteArray::fromHex("aa08ffffffffffffffff") + body
                                    << int(LogFileHeaderNotDecoded) << int(LogFileHeaderNotDecoded);
}

void tst_LogDecompressor::refusals()
{
    QFETCH(QByteArray, input);
    QFETCH(int, memoryCode);
    QFETCH(int, streamCode);
    QByteArray out;
    QCOMPARE(runMemory(input, &out), memoryCode);
    QVERIFY(out.isEmpty());
    QCOMPARE(runStream(input, &out), streamCode);
}

void tst_LogDecompressor::bodyEdgeCases_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected"); // what both forms hold afterwards
    QTest::addColumn<int>("memoryCode");
    QTest::addColumn<int>("streamCode");
    const QByteArray header = headerWith("KAVORILOG", api::LZ44KBlock);
    const QByteArray plainHeader = headerRecord(plainLogFileHeader());
    const QByteArray records = recordBytes(rampRecords(5, 2000)); // 180 kB: three 64 KiB blocks
    const QByteArray frame = lz4Frame(records);
    // A body the file's end cuts is no failure on either form: what came through stays.
    QTest::newRow("empty body") << header << plainHeader << int(LogFileNoError) << int(LogFileNoError);
    QTest::newRow("trailing zeros") << header + frame + QByteArray(8, '\0') << plainHeader + records
                                    << int(LogFileLz4Error) << int(LogFileLz4Error);
    QTest::newRow("cut in last block") << header + frame.left(frame.size() - 12)
                                       << plainHeader + records.left(2 * 65536) << int(LogFileNoError)
                                       << int(LogFileNoError);
    QByteArray corrupt = header + frame;
    corrupt[header.size() + 3] = '\x7f'; // frame descriptor flags
    QTest::newRow("corrupt descriptor") << corrupt << plainHeader << int(LogFileLz4Error) << int(LogFileLz4Error);
}

void tst_LogDecompressor::bodyEdgeCases()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(int, memoryCode);
    QFETCH(int, streamCode);
    QByteArray out;
    if (memoryCode == 14)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LZ4F_decompress: ERROR_"));
    QCOMPARE(runMemory(input, &out), memoryCode);
    QCOMPARE(out.size(), expected.size());
    QCOMPARE(out, expected);
    QCOMPARE(runStream(input, &out), streamCode);
    QCOMPARE(out.size(), expected.size());
    QCOMPARE(out, expected);
}

void tst_LogDecompressor::independentBlocks_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected"); // what every road holds afterwards
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("parallelFrames");
    const QByteArray header = headerWith("KAVORILOG", api::LZ44KBlock);
    const QByteArray plainHeader = headerRecord(plainLogFileHeader());
    const QByteArray records = recordBytes(rampRecords(5, 2000)); // three 64 KiB blocks, the last short
    const QByteArray a = records.left(70000);
    const QByteArray b = records.mid(70000);
    Lz4FrameOptions independent;
    independent.independentBlocks = true;
    Lz4FrameOptions checked = independent;
    checked.blockChecksums = true;
    Lz4FrameOptions sized = independent;
    sized.contentSize = true;
    sized.contentChecksum = false;

    QTest::newRow("independent") << header + lz4Frame(records, independent) << plainHeader + records
                                 << int(LogFileNoError) << 1;
    QTest::newRow("block checksums") << header + lz4Frame(records, checked) << plainHeader + records
                                     << int(LogFileNoError) << 1;
    QTest::newRow("content size") << header + lz4Frame(records, sized) << plainHeader + records << int(LogFileNoError)
                                  << 1;
    QTest::newRow("linked, skippable, independent frames")
        << header + lz4Frame(a) + skippableFrame("skip me") + lz4Frame(b, independent) + lz4Frame(a, independent)
        << plainHeader + records + a << int(LogFileNoError) << 2;
    // Far more decoded bytes than the compressed ones promise: the later blocks wait for more room.
    const QByteArray repetitive = QByteArray(18, '\xaa').repeated(200000);
    QTest::newRow("beyond the first room") << header + lz4Frame(repetitive, independent) << plainHeader + repetitive
                                           << int(LogFileNoError) << 1;
    // Damage sends the frame to the serial decoder, which reports it and keeps every block before
    // the one it lies in.
    const QByteArray frame = lz4Frame(records, independent);
    QByteArray corrupt = header + lz4Frame(records, checked);
    corrupt[lz4BlockAt(corrupt, header.size(), 1, true) + 2] = '\xff';
    QTest::newRow("corrupt second block") << corrupt << plainHeader + records.left(65536) << int(LogFileLz4Error) << 0;
    QByteArray badBlockSum = header + lz4Frame(records, checked);
    badBlockSum[lz4BlockAt(badBlockSum, header.size(), 2, true) - 5] ^= 1;
    QTest::newRow("wrong block checksum")
        << badBlockSum << plainHeader + records.left(65536) << int(LogFileLz4Error) << 0;
    QByteArray badContentSum = header + frame;
    badContentSum[badContentSum.size() - 1] ^= 1;
    // No block narrows a failed content checksum: every byte stays, and the decoder says so.
    QTest::newRow("wrong content checksum") << badContentSum << plainHeader + records << int(LogFileNoError) << 0;
    QTest::newRow("cut in last block") << header + frame.left(frame.size() - 12)
                                       << plainHeader + records.left(2 * 65536) << int(LogFileNoError) << 0;
    QTest::newRow("good frame, then a cut one")
        << header + lz4Frame(a, independent) + frame.left(frame.size() - 12)
        << plainHeader + a + records.left(2 * 65536) << int(LogFileNoError) << 1;
}

void tst_LogDecompressor::independentBlocks()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(int, code);
    QFETCH(int, parallelFrames);
    QByteArray out;
    const bool checksumFails = QByteArray(QTest::currentDataTag()).contains("content checksum");
    // In memory, a file read, a file mapped.
    for (int road = 0; road < 3; ++road) {
        OpenProfiler::instance().reset();
        if (code == 14)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LZ4F_decompress: ERROR_"));
        DecodeNotes notes;
        QCOMPARE(road == 0 ? runMemory(input, &out, nullptr, &notes) : runFile(input, &out, road == 2, &notes), code);
        QCOMPARE(notes.contentChecksumFailed, checksumFails);
        QCOMPARE(profileValue("compressedInput"), road == 2 ? QStringLiteral("mapped") : QStringLiteral("read"));
        QCOMPARE(profileValue("lz4ParallelFrames"), QString::number(parallelFrames));
        QCOMPARE(out.size(), expected.size());
        QCOMPARE(out, expected);
    }
    // The serial stream decoder agrees wherever the frames are whole, damaged ones included.
    if (!QByteArray(QTest::currentDataTag()).contains("cut")) {
        DecodeNotes notes;
        QCOMPARE(runStream(input, &out, &notes), code);
        QCOMPARE(out, expected);
        QCOMPARE(notes.contentChecksumFailed, checksumFails);
    }
}

void tst_LogDecompressor::blockStartsOnEveryRoad_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<qsizetype>>("contentStarts"); // of each block, from the first record
    QTest::addColumn<int>("code");
    const QByteArray records = noisyRecords(4, 3000); // 216,000 bytes: three whole blocks and a part
    const QByteArray header = headerWith("KAVORILOG", api::LZ44KBlock);
    const QList<qsizetype> four{0, 65536, 2 * 65536, 3 * 65536};
    const Lz4FrameOptions independent{.independentBlocks = true, .contentChecksum = false};
    const Lz4FrameOptions checked{.independentBlocks = true, .blockChecksums = true};
    QTest::newRow("linked blocks") << header + lz4Frame(records) << four << int(LogFileNoError);
    QTest::newRow("independent blocks") << header + lz4Frame(records, independent) << four << int(LogFileNoError);
    QTest::newRow("block and content checksums") << header + lz4Frame(records, checked) << four << int(LogFileNoError);
    const QByteArray a = records.left(100000);
    QTest::newRow("two frames back to back")
        << header + lz4Frame(a) + lz4Frame(records, independent)
        << QList<qsizetype>{0, 65536, 100000, 100000 + 65536, 100000 + 2 * 65536, 100000 + 3 * 65536}
        << int(LogFileNoError);
    QByteArray badBlockSum = header + lz4Frame(records, checked);
    badBlockSum[lz4BlockAt(badBlockSum, header.size(), 2, true) + 7] ^= 1;
    QTest::newRow("a failed block checksum") << badBlockSum << QList<qsizetype>{0, 65536} << int(LogFileLz4Error);
    QByteArray badContentSum = header + lz4Frame(records);
    badContentSum[badContentSum.size() - 2] ^= 1;
    QTest::newRow("a failed content checksum") << badContentSum << four << int(LogFileNoError);
}

// Every road tells where each block of every frame put its bytes, and keeps the blocks before one
// whose checksum fails.
void tst_LogDecompressor::blockStartsOnEveryRoad()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<qsizetype>, contentStarts);
    QFETCH(int, code);
    for (int road = 0; road < 3; ++road) {
        // The stream road leaves the warning to its caller.
        if (code == LogFileLz4Error && road < 2)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LZ4F_decompress: ERROR_blockChecksum"));
        QByteArray out;
        DecodeNotes notes;
        const int got = road == 0 ? runMemory(input, &out, nullptr, &notes)
            : road == 1           ? runFile(input, &out, true, &notes)
                                  : runStream(input, &out, &notes);
        QCOMPARE(got, code);
        const auto *data = reinterpret_cast<const uint8_t *>(out.constData());
        const auto first = size_t(parseAaFrameHeader(data, out.size()).payloadEnd - data);
        std::vector<size_t> expected;
        for (const qsizetype at : contentStarts)
            expected.push_back(first + size_t(at));
        QCOMPARE(notes.blockStarts, expected);
        // What the blocks hold: each but the last 64 KiB, the last of a frame what is left of it.
        const qsizetype content = QByteArray(QTest::currentDataTag()).contains("two frames") ? 316000 : 216000;
        QCOMPARE(out.size(), qsizetype(first) + (code == LogFileNoError ? content : 2 * 65536));
        QCOMPARE(notes.contentChecksumFailed, QByteArray(QTest::currentDataTag()).contains("failed content"));
    }
}

void tst_LogDecompressor::bytesInDoubt_data()
{
    // A linked frame at 10 of blocks at 10, 100010 and 200010, then a frame of independent blocks
    // at 300010 and 400010; records of 18 bytes from 10 on.
    QTest::addColumn<qsizetype>("record");
    QTest::addColumn<qsizetype>("from");
    QTest::newRow("linked, inside its block") << qsizetype(216010) << qsizetype(200010 - 65536);
    QTest::newRow("linked, first in its block") << qsizetype(200026) << qsizetype(100010 - 65536);
    QTest::newRow("linked, the 64 KiB before reaching past the frame's start") << qsizetype(100018) << qsizetype(10);
    QTest::newRow("linked, inside the second block") << qsizetype(108010) << qsizetype(100010 - 65536);
    QTest::newRow("the first record") << qsizetype(10) << qsizetype(10);
    QTest::newRow("first in a frame, after a linked one") << qsizetype(300016) << qsizetype(200010 - 65536);
    QTest::newRow("independent, inside its block") << qsizetype(414010) << qsizetype(400010);
    QTest::newRow("independent, first in its block") << qsizetype(400024) << qsizetype(300010);
}

// A record without its marker puts in doubt the block holding its marker, the block before when
// it is the first record of its block, and the 64 KiB before those when the blocks are linked.
void tst_LogDecompressor::bytesInDoubt()
{
    QFETCH(qsizetype, record);
    QFETCH(qsizetype, from);
    DecodedBlocks blocks;
    QCOMPARE(blocks.doubtFrom(size_t(record), 10, 18), size_t(record));
    blocks.frameBegins(10, true);
    for (const size_t at : {10, 100010, 200010})
        blocks.blockBegins(at);
    blocks.frameBegins(300010, false);
    for (const size_t at : {300010, 400010})
        blocks.blockBegins(at);
    QCOMPARE(blocks.doubtFrom(size_t(record), 10, 18), size_t(from));
}

// Pages handed back go under the bytes written next, whatever mapping they come from; the block
// keeps every byte not handed back through growing and shrinking.
void tst_LogDecompressor::recycledPages()
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    DecodedBytes block;
    QVERIFY(block.resize(64 * page));
    for (size_t i = 0; i < block.size(); ++i)
        block.data()[i] = uint8_t(i % 251 + 1);
    const QByteArray before(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()));
    const auto pageOf = [&](size_t index) {
        return QByteArray(reinterpret_cast<const char *>(block.data() + index * page), qsizetype(page));
    };
    const QByteArray zeros(qsizetype(page), '\0');
    PageRecycler &recycler = block.recycler();
    recycler.setKeeps(true);

    block.releasePages(2 * page + 5, 10 * page); // pages 3 to 9
    QCOMPARE(pageOf(2), before.mid(qsizetype(2 * page), qsizetype(page)));
    // The pages handed back last move first, their bytes with them.
    recycler.reuseFor(block.data() + 20 * page - 1, block.data() + 24 * page + 1); // pages 20 to 23
    QCOMPARE(recycler.reusedBytes(), 4 * page);
    QCOMPARE(pageOf(20), before.mid(qsizetype(3 * page), qsizetype(page)));
    QCOMPARE(pageOf(3), zeros);
    std::memset(block.data() + 20 * page, 0x5a, 4 * page);

    // Handed back across the place the first pages went to: two mappings, one move each.
    block.releasePages(18 * page, 26 * page);
    recycler.reuseFor(block.data() + 40 * page, block.data() + 50 * page);
    QCOMPARE(recycler.reusedBytes(), 14 * page);
    recycler.giveBackKept(); // page 9
    std::memset(block.data() + 40 * page, 0x3c, 10 * page);
    QByteArray now = before;
    std::memset(now.data() + 3 * page, 0, 7 * page);
    std::memset(now.data() + 18 * page, 0, 8 * page);
    std::memset(now.data() + 40 * page, 0x3c, 10 * page);
    QVERIFY(QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size())) == now);

    // Grown out of several mappings, then shrunk: every byte where it was.
    QVERIFY(block.reserve(4096 * page));
    QVERIFY(QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size())) == now);
    QVERIFY(block.resize(4000 * page));
    std::memset(block.data() + 64 * page, 0x77, 3936 * page);
    QVERIFY(block.resize(45 * page));
    block.shrinkToFit();
    QCOMPARE(block.capacity(), 45 * page);
    QVERIFY(QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()))
            == now.left(qsizetype(45 * page)));

    // Once the block moved, pages handed back go back at once.
    block.releasePages(41 * page, 43 * page);
    QCOMPARE(pageOf(41), zeros);
    recycler.reuseFor(block.data() + 30 * page, block.data() + 40 * page);
    QCOMPARE(recycler.reusedBytes(), 14 * page);
    QCOMPARE(pageOf(30), now.mid(qsizetype(30 * page), qsizetype(page)));
}

void tst_LogDecompressor::blocksDecodeIntoHandedBackPages_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("oneCpu"); // each block decoded as soon as it is laid out
    const QByteArray header = headerWith("KAVORILOG", api::LZ44KBlock);
    // About 16 MB in 64 KiB blocks that the records cross.
    const QByteArray records = noisyRecords(9, 100000);
    Lz4FrameOptions independent;
    independent.independentBlocks = true;
    independent.contentChecksum = false;
    QTest::newRow("whole frame") << header + lz4Frame(records, independent) << false;
    // The frame's content checksum covers bytes handed back before the frame is whole.
    const QByteArray checked = header + lz4Frame(records, {.independentBlocks = true});
    QTest::newRow("whole frame with its content checksum") << checked << false;
    QTest::newRow("whole frame with its content checksum, one CPU") << checked << true;
    independent.blockChecksums = true;
    QByteArray damaged = header + lz4Frame(records, independent);
    damaged[damaged.size() * 3 / 4] = char(damaged[damaged.size() * 3 / 4] ^ 0x40);
    QTest::newRow("a damaged block late") << damaged << false;
}

// Blocks decode into the pages the observer handed back of those before them: every byte not
// handed back as without, and the same stop where a late block turns out damaged.
void tst_LogDecompressor::blocksDecodeIntoHandedBackPages()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, oneCpu);
    std::optional<OneCpuMask> mask;
    if (oneCpu)
        QVERIFY(mask.emplace().isSet());
    const bool damaged = QByteArray(QTest::currentDataTag()).contains("damaged");
    if (damaged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LZ4F_decompress: ERROR_"));
    SlowDevice plain(input, 256 * 1024);
    const Decoded expected = decodeDevice(plain, false);
    QCOMPARE(expected.code, damaged ? int(LogFileLz4Error) : int(LogFileNoError));

    if (damaged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LZ4F_decompress: ERROR_"));
    SlowDevice device(input, 256 * 1024);
    DecodedBytes out;
    HandingBackObserver observer(out);
    ChannelConstants constants;
    LogDecompressor decompressor;
    decompressor.setMapsFiles(false);
    OpenProfiler::instance().reset();
    QCOMPARE(int(decompressor.decompressToBuffer(device, out, {}, constants, &observer)), expected.code);
    QCOMPARE(decompressor.stoppedAt(), expected.stoppedAt);
    QVERIFY2(profileValue("decodedIntoReusedBytes").toLongLong() > 1000000,
             qPrintable(profileValue("decodedIntoReusedBytes")));
    QCOMPARE(observer.redecoded, damaged ? 1 : 0);
    // A sound frame decodes once, on the parallel road.
    QCOMPARE(profileValue("lz4ParallelFrames"), damaged ? QStringLiteral("0") : QStringLiteral("1"));
    const QByteArray bytes(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
    QCOMPARE(bytes.size(), expected.bytes.size());
    QVERIFY(observer.masked(bytes) == observer.masked(expected.bytes));
}

void tst_LogDecompressor::readsThatBreakOffOrComeShort_data()
{
    QTest::addColumn<bool>("independent");
    QTest::addColumn<qint64>("piece");
    QTest::addColumn<qint64>("failAt"); // from the end of the input
    QTest::addColumn<int>("code");
    QTest::newRow("linked, short reads") << false << qint64(777) << qint64(0) << int(LogFileNoError);
    QTest::newRow("independent, short reads") << true << qint64(777) << qint64(0) << int(LogFileNoError);
    QTest::newRow("linked, fails in the body") << false << qint64(4096) << qint64(50000)
                                               << int(LogFileReadWriteFailed);
    QTest::newRow("independent, fails in the body") << true << qint64(4096) << qint64(50000)
                                                    << int(LogFileReadWriteFailed);
    QTest::newRow("fails at the last byte") << false << qint64(1 << 20) << qint64(1) << int(LogFileReadWriteFailed);
}

// The file is read while the frames decode: a read that comes short goes on, and one that fails
// fails the whole conversion with nothing handed over, as a failed read of the whole file would.
void tst_LogDecompressor::readsThatBreakOffOrComeShort()
{
    QFETCH(bool, independent);
    QFETCH(qint64, piece);
    QFETCH(qint64, failAt);
    QFETCH(int, code);
    const QByteArray records = recordBytes(rampRecords(5, 2000));
    Lz4FrameOptions options;
    options.independentBlocks = independent;
    const QByteArray input = headerWith("KAVORILOG", api::LZ44KBlock) + lz4Frame(records, options)
        + lz4Frame(records.left(40000), options);
    UnevenDevice device(input, piece, failAt > 0 ? input.size() - failAt : input.size());
    DecodedBytes out;
    ChannelConstants constants;
    LogDecompressor decompressor;
    QCOMPARE(int(decompressor.decompressToBuffer(device, out, {}, constants)), code);
    const QByteArray expected = code == LogFileNoError
        ? headerRecord(plainLogFileHeader()) + records + records.left(40000)
        : QByteArray();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size())), expected);
    QCOMPARE(decompressor.stoppedAt(), -1);
}

void tst_LogDecompressor::piecesComingInOutOfOrder_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QList<int>>("order"); // the pieces as they come in
    QTest::addColumn<QList<int>>("inFromStart"); // after each
    QTest::newRow("in order") << 10 << 4 << QList<int>{0, 1, 2} << QList<int>{4, 8, 10};
    QTest::newRow("last first") << 10 << 4 << QList<int>{2, 1, 0} << QList<int>{0, 0, 10};
    QTest::newRow("a gap filled late") << 16 << 4 << QList<int>{0, 2, 3, 1} << QList<int>{4, 4, 4, 16};
    QTest::newRow("the first late") << 12 << 4 << QList<int>{1, 0, 2} << QList<int>{0, 8, 12};
    QTest::newRow("one piece") << 3 << 4 << QList<int>{0} << QList<int>{3};
    QTest::newRow("twice, or past the end") << 8 << 4 << QList<int>{1, 1, 5, 0} << QList<int>{0, 0, 0, 8};
}

// The decoder waits for the bytes from the start without a gap, however the readers finish.
void tst_LogDecompressor::piecesComingInOutOfOrder()
{
    QFETCH(int, size);
    QFETCH(int, pieceSize);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, inFromStart);
    PiecesInOrder pieces{size_t(size), size_t(pieceSize)};
    QCOMPARE(pieces.pieceCount(), size_t((size + pieceSize - 1) / pieceSize));
    QCOMPARE(pieces.inFromStart(), size_t(0));
    QList<int> seen;
    for (int piece : order)
        seen.append(int(pieces.markIn(size_t(piece))));
    QCOMPARE(seen, inFromStart);
    QCOMPARE(pieces.inFromStart(), size_t(inFromStart.last()));
}

void tst_LogDecompressor::fileReadOnSeveralThreads_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<qsizetype>("recordBytes"); // decoded, or -1 for what one reader gives
    QTest::addColumn<bool>("oneCpu"); // every read kept to one CPU, which leaves one reader
    // Noisy values, so that the frame spans a few dozen of the pieces the file is read in.
    const QByteArray records = noisyRecords(10, 24000);
    const QByteArray header = headerWith("KAVORILOG", api::LZ44KBlock);
    const Lz4FrameOptions checked{.independentBlocks = true, .blockChecksums = true};
    const QByteArray frame = lz4Frame(records, checked);
    const int blocks = int((records.size() + 65535) / 65536);
    const QByteArray whole = header + frame;
    QTest::newRow("whole") << whole << int(LogFileNoError) << records.size() << false;
    QTest::newRow("whole, one CPU") << whole << int(LogFileNoError) << records.size() << true;
    // Damage sends the frame to the serial decoder, which reads the bytes given back again.
    QByteArray damaged = whole;
    damaged[lz4BlockAt(damaged, header.size(), blocks / 2, true) + 100] ^= 0x10;
    QTest::newRow("a damaged block in the middle") << damaged << int(LogFileLz4Error) << qsizetype(-1) << false;
    QTest::newRow("a damaged block in the middle, one CPU") << damaged << int(LogFileLz4Error) << qsizetype(-1) << true;
    QByteArray damagedLast = whole;
    damagedLast[lz4BlockAt(damagedLast, header.size(), blocks - 1, true) + 10] ^= 0x10;
    QTest::newRow("a damaged last block") << damagedLast << int(LogFileLz4Error) << qsizetype(-1) << false;
    QTest::newRow("a good frame, then a damaged one")
        << header + lz4Frame(records.left(65536 * 3), checked) + damaged.mid(header.size()) << int(LogFileLz4Error)
        << qsizetype(-1) << false;
    // A file cut short keeps every whole block.
    const qsizetype middle = lz4BlockAt(whole, header.size(), blocks / 2, true) + 1000;
    QTest::newRow("cut in the middle") << whole.left(middle) << int(LogFileNoError) << qsizetype(blocks / 2) * 65536
                                       << false;
    // The cut falls where one piece of the read ends and the next would begin.
    const qsizetype pieceEnd = 8 * 65536;
    int before = 0;
    while (lz4BlockAt(whole, header.size(), before + 1, true) + 4 <= pieceEnd)
        ++before;
    QTest::newRow("cut where a piece ends")
        << whole.left(pieceEnd) << int(LogFileNoError) << qsizetype(before) * 65536 << false;
}

// A file is read on several threads at once while its blocks decode; whatever the bytes hold,
// the result is the one a device read on one thread from start to end gives, warnings and all.
void tst_LogDecompressor::fileReadOnSeveralThreads()
{
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(qsizetype, recordBytes);
    QFETCH(bool, oneCpu);
    std::optional<OneCpuMask> mask;
    if (oneCpu)
        QVERIFY(mask.emplace().isSet());
    QVERIFY2(input.size() >= 8 * 65536, qPrintable(QString::number(input.size())));
    const QByteArray plainHeader = headerRecord(plainLogFileHeader());
    const QRegularExpression warning("^LZ4F_decompress: ERROR_blockChecksum_invalid");

    if (code == LogFileLz4Error)
        QTest::ignoreMessage(QtWarningMsg, warning);
    QBuffer device;
    device.setData(input);
    device.open(QIODevice::ReadOnly);
    OpenProfiler::instance().reset();
    const Decoded oneReader = decodeDevice(device);
    QCOMPARE(profileValue("compressedReadThreads"), QStringLiteral("1"));

    if (code == LogFileLz4Error)
        QTest::ignoreMessage(QtWarningMsg, warning);
    QTemporaryFile file;
    QVERIFY(file.open() && file.write(input) == input.size() && file.flush() && file.seek(0));
    OpenProfiler::instance().reset();
    const Decoded severalReaders = decodeDevice(file, false);
    QCOMPARE(profileValue("compressedReadThreads").toInt() > 1, parallelThreadLimit() > 1);

    if (code == LogFileLz4Error)
        QTest::ignoreMessage(QtWarningMsg, warning);
    OpenProfiler::instance().reset();
    const Decoded mapped = decodeDevice(file);
    QCOMPARE(profileValue("compressedInput"), QStringLiteral("mapped"));
    QCOMPARE(mapped.code, code);
    QCOMPARE(mapped.stoppedAt, oneReader.stoppedAt);
    QVERIFY(mapped.bytes == oneReader.bytes);

    QCOMPARE(severalReaders.code, code);
    QCOMPARE(oneReader.code, code);
    QCOMPARE(severalReaders.stoppedAt, oneReader.stoppedAt);
    QCOMPARE(severalReaders.bytes.size(), oneReader.bytes.size());
    QVERIFY(severalReaders.bytes == oneReader.bytes);
    QVERIFY(severalReaders.bytes.startsWith(plainHeader));
    if (recordBytes >= 0)
        QCOMPARE(severalReaders.bytes.size() - plainHeader.size(), recordBytes);
}

// Bytes cut off the file read as zeros and count as lost, where a plain map would end the
// program; the rest of the map and other maps read as before.
void tst_LogDecompressor::mapOfAShrinkingFile()
{
    const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    QTemporaryFile file;
    QTemporaryFile other;
    QVERIFY(file.open() && file.write(QByteArray(3 * page, 'x')) == 3 * page && file.flush());
    QVERIFY(other.open() && other.write(QByteArray(page, 'y')) == page && other.flush());
    MappedFile map;
    MappedFile otherMap;
    QVERIFY(map.map(file.handle(), size_t(3 * page)));
    QVERIFY(otherMap.map(other.handle(), size_t(page)));
    const volatile uint8_t *bytes = map.data();
    QCOMPARE(int(bytes[2 * page]), int('x'));
    // The decoder hands back the pages it is done with; they read the same again.
    auto *mapped = const_cast<uint8_t *>(map.data());
    releaseWholePages(mapped, mapped + 3 * page);
    QCOMPARE(int(bytes[2 * page + 1]), int('x'));
    QVERIFY(!map.lost());

    QVERIFY(file.resize(page));
    QCOMPARE(int(bytes[page - 1]), int('x'));
    QVERIFY(!map.lost());
    QCOMPARE(int(bytes[2 * page + 5]), 0);
    QVERIFY(map.lost());
    QCOMPARE(int(bytes[page + 7]), 0);
    QVERIFY(!otherMap.lost());
    QCOMPARE(int(otherMap.data()[0]), int('y'));

    QVERIFY(!MappedFile().map(-1, 16));
}

void tst_LogDecompressor::fileShrinkingWhileMapped_data()
{
    QTest::addColumn<bool>("independent");
    QTest::newRow("linked frames") << false;
    QTest::newRow("independent blocks") << true;
}

// A mapped file cut short while its frames decode fails the conversion with nothing handed over,
// as a read that fails does.
void tst_LogDecompressor::fileShrinkingWhileMapped()
{
    QFETCH(bool, independent);
    Lz4FrameOptions options;
    options.independentBlocks = independent;
    const QByteArray header = headerWith("KAVORILOG", api::LZ44KBlock);
    const QByteArray first = lz4Frame(recordBytes(rampRecords(5, 2000)), options);
    const QByteArray second = lz4Frame(noisyRecords(10, 24000), options);
    QVERIFY(second.size() > 16 * sysconf(_SC_PAGESIZE));
    QTemporaryFile file;
    QVERIFY(file.open() && file.write(header + first + second) == header.size() + first.size() + second.size()
            && file.flush() && file.seek(0));
    ShrinkingObserver observer(file, header.size() + first.size() + second.size() / 2,
                               size_t(headerRecord(plainLogFileHeader()).size()));
    OpenProfiler::instance().reset();
    const Decoded d = decodeDevice(file, true, &observer);
    QVERIFY(observer.shrunk());
    QCOMPARE(profileValue("compressedInput"), QStringLiteral("mapped"));
    QCOMPARE(d.code, int(LogFileReadWriteFailed));
    QCOMPARE(d.bytes, QByteArray());
    QCOMPARE(d.stoppedAt, -1);
}

void tst_LogDecompressor::recognition_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("container");
    QTest::newRow("zip") << QByteArray::fromHex("504b030400") << int(LogContainer::ZippedCsv);
    QTest::newRow("KALOG1.0") << QByteArray("KALOG1.0") << int(LogContainer::CompactLog);
    QTest::newRow("KALOG1.1") << QByteArray("KALOG1.1") << int(LogContainer::CompactLog);
    QTest::newRow("KALOG1.") << QByteArray("KALOG1.") << int(LogContainer::Unknown);
    QTest::newRow("log2") << QByteArray::fromHex("beefcafe0000") << int(LogContainer::Log2);
    QTest::newRow("framed") << QByteArray::fromHex("aa0d0a09") << int(LogContainer::FramedStream);
    QTest::newRow("other") << QByteArray("abcd") << int(LogContainer::Unknown);
    QTest::newRow("three bytes") << QByteArray("abc") << int(LogContainer::FramedStream);
}

void tst_LogDecompressor::recognition()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, container);
    QCOMPARE(int(recogniseLogContainer(bytes)), container);
}

void tst_LogDecompressor::otherContainersGoToTheirReaders()
{
    QStringList calls;
    putLogReader(std::make_shared<ConvertingStandIn>(
        "zipped CSV", [&](QIODevice &in, QIODevice &out, const ChannelIdTranslation &) {
            calls << QStringLiteral("zip@%1").arg(in.pos());
            out.write("zipped");
            return 0;
        }));
    putLogReader(
        std::make_shared<ConvertingStandIn>("log2", [&](QIODevice &in, QIODevice &out, const ChannelIdTranslation &) {
            calls << QStringLiteral("log2@%1").arg(in.pos());
            out.write("log2");
            return 7;
        }));
    auto container = std::make_shared<CompactLogStandIn>();
    container->toBuffer = [&](QIODevice &in, std::vector<uint8_t> &out, ChannelConstants &constants) {
        calls << QStringLiteral("buffer@%1").arg(in.pos());
        out.assign(3, 1);
        constants.insert(KavoriId(9), 2.5);
        return 0;
    };
    container->toDevice = [&](QIODevice &in, QFileDevice &out, ChannelConstants &) {
        calls << QStringLiteral("device@%1").arg(in.pos());
        out.write("ka");
        return 0;
    };
    putLogReader(container);

    QByteArray out;
    QCOMPARE(runMemory(QByteArray::fromHex("504b030400"), &out), LogFileNoError);
    QCOMPARE(out, QByteArray("zipped"));
    QCOMPARE(runMemory(QByteArray::fromHex("beefcafe00000000"), &out), 7);
    ChannelConstants constants;
    QCOMPARE(runMemory(QByteArray("KALOG1.1 and more"), &out, &constants), LogFileNoError);
    QCOMPARE(constants.value(KavoriId(9)), 2.5);
    QCOMPARE(runStream(QByteArray("KALOG1.0 and more"), &out), LogFileNoError);
    QCOMPARE(out, QByteArray("ka"));
    QCOMPARE(runStream(QByteArray::fromHex("504b0304"), &out), LogFileNoError);
    QCOMPARE(calls, QStringList({"zip@0", "log2@0", "buffer@0", "device@0", "zip@0"}));
}

void tst_LogDecompressor::missingReaders()
{
    // The default list holds every reader; those taken out stand for a build without them.
    QVERIFY(logReaderNamed("CompactLog") && logReaderNamed("log2"));
    removeLogReader("CompactLog");
    removeLogReader("log2");
    QByteArray out;
    QTest::ignoreMessage(QtWarningMsg, "LogDecompressor: this build has no reader for CompactLog logs");
    QCOMPARE(runMemory(QByteArray("KALOG1.0xxxxxxxx"), &out), LogFileCompactLogUnsupported);
    QTest::ignoreMessage(QtWarningMsg, "LogDecompressor: this build has no reader for log2 logs");
    QCOMPARE(runStream(QByteArray::fromHex("beefcafe00000000"), &out), LogFileUnknownFormat);
}

QTEST_GUILESS_MAIN(tst_LogDecompressor)
#include "tst_logdecompressor.moc"
