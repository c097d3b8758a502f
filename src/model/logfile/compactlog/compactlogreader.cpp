// Reading a compact log: the header, then the body's block stream, parsed into the caller's sink.
// The reader is cut by concern:
//   compactlogreader.cpp             the read itself (readCompactLog), the parse entry points that
//                                    take a window of blocks, and the loop over the body's pieces;
//   compactlogreader_parser_p.h      the block parser, a template on the sink so that the series
//                                    sink's road needs no virtual call, and its decode helpers;
//   compactlogreader_p.h             the group lanes' class, shared by the read and the lanes;
//   compactlogreader_lanes.cpp       the group lanes: the values blocks of a streaming read parsed
//                                    by group on several threads;
//   compactlogreader_source_p.h      the compressed (or stored) body handed out in pieces;
//   compactlogreader_readahead_p.h   the body decoded ahead on a thread of its own;
//   compactlogreader_relay_p.h       the sink relay: parsing on one thread, building the series on
//                                    another.
// Data flows: body source -> read-ahead -> pieces -> parse window -> block parser or group lanes
// -> sink (through the relay on the pipelined road).

#include "compactlogreader.h"
#include "compactlogreader_parser_p.h"
#include "compactlogreader_readahead_p.h"
#include "compactlogreader_relay_p.h"

#include "compactlogsinks.h"
#include "crc32.h"
#include "decodesteps.h"
#include "logfileerror.h"
#include "mappedfile.h"
#include "varint.h"

#include "openprofiler.h"
#include "threadlimit.h"

#include <QDebug>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <lz4frame.h>
#include <zstd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

namespace compactlogloader {

WarnOnce &warnOnce()
{
    static WarnOnce sets;
    return sets;
}

void CompactLogSink::onGroupDefined(quint32, const std::vector<quint32> &, quint32) { }
void CompactLogSink::onFrameStart(quint32, quint64) { }
void CompactLogSink::onSample(int, quint32 channelId, quint64 time, double value)
{
    onEvent(time, channelId, value);
}
void CompactLogSink::onFrameEnd(quint32) { }
void CompactLogSink::onFrame(quint32 groupId, quint64 time, const quint32 *channelIds, const double *values,
                             size_t count)
{
    onFrameStart(groupId, time);
    for (size_t i = 0; i < count; ++i)
        onSample(int(i), channelIds[i], time, values[i]);
    onFrameEnd(groupId);
}
bool CompactLogSink::wantsHeader() const
{
    return false;
}
void CompactLogSink::onVerified() { }
CompactLogTakenBack CompactLogSink::takeBackUnverified()
{
    return {};
}

double decimalFactor(quint8 decimalPlaces)
{
    static constexpr double table[16] = {1.0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                         1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    return decimalPlaces < 16 ? table[decimalPlaces] : std::pow(10.0, -double(decimalPlaces));
}

bool readVarint64(const uint8_t *, const uint8_t *end, const uint8_t *&position, quint64 &value)
{
    return varint64(end, position, value) == Decode::Ok;
}

bool readVarint32(const uint8_t *, const uint8_t *end, const uint8_t *&position, quint32 &value)
{
    return varint32(end, position, value) == Decode::Ok;
}

bool decodeCompactLogValues(const uint8_t *, const uint8_t *end, const uint8_t *&position, bool packed, int count,
                            std::vector<quint64> &values)
{
    return decodeValues(end, position, packed, count, values) == Decode::Ok;
}

namespace {

bool hardStop(BlockStop stop)
{
    return stop != BlockStop::None && stop != BlockStop::Incomplete;
}

int enterStreaming(CompactLogReadState &state)
{
    if (state.sink->wantsHeader() && state.output) {
        if (const int code = appendAaFrameHeader(*state.output, state.groups); code != LogFileNoError)
            return code;
    }
    state.streaming = true;
    state.stop = BlockStop::None;
    return LogFileNoError;
}

} // namespace

BlockParseResult parseCompactLogBlocks(const uint8_t *buffer, size_t length, CompactLogReadState &state)
{
    if (auto *series = dynamic_cast<SeriesSink *>(state.sink))
        return parseBlocks(*series, buffer, length, state);
    return parseBlocks(*state.sink, buffer, length, state);
}

size_t parseCompactLogWindow(const uint8_t *bytes, size_t length, CompactLogReadState &state, int &code)
{
    code = LogFileNoError;
    size_t taken = 0;
    auto pass = [&] {
        const BlockParseResult r = state.lanes && state.streaming
            ? state.lanes->parse(bytes + taken, length - taken, state)
            : parseCompactLogBlocks(bytes + taken, length - taken, state);
        state.stop = r.stop;
        taken += r.consumed;
        state.consumedBytes += r.consumed;
    };
    if (!state.streaming) {
        pass();
        if (hardStop(state.stop))
            return taken;
        const bool dataWaits = taken < length && isDataBlock(bytes[taken]);
        // Data ahead of every group definition: the stream can never be read.
        if (state.groups.isEmpty()) {
            code = dataWaits ? LogFileTooShort : LogFileNoError;
            return taken;
        }
        // The header lists every group defined ahead of the first data block, wherever the
        // pieces are cut; a cut group definition waits for the next piece.
        if (!dataWaits)
            return taken;
        if ((code = enterStreaming(state)) != LogFileNoError)
            return taken;
    }
    if (taken < length)
        pass();
    return taken;
}

int feedCompactLogChunk(const uint8_t *bytes, size_t length, CompactLogReadState &state)
{
    int code = LogFileNoError;
    if (state.carry.empty()) {
        const size_t taken = parseCompactLogWindow(bytes, length, state, code);
        state.carry.assign(bytes + taken, bytes + length);
        return code;
    }
    state.carry.insert(state.carry.end(), bytes, bytes + length);
    const size_t taken = parseCompactLogWindow(state.carry.data(), state.carry.size(), state, code);
    state.carry.erase(state.carry.begin(), state.carry.begin() + qsizetype(taken));
    return code;
}

namespace {

const char *damageText(BlockStop stop)
{
    switch (stop) {
    case BlockStop::ChecksumMismatch:
        return "a checksum that does not match";
    case BlockStop::UnknownGroup:
        return "values of a group never defined";
    case BlockStop::InvalidValues:
        return "values that do not parse";
    default:
        return "a block of unknown kind";
    }
}

// A body that ends inside its last block: said once, for the block's kind, at the end of the read.
// A block cut where a window or piece ends is completed from the next one, and is not said.
// Offsets count from the start of the bytes carried over, where the cut block begins.
void warnCutLastBlock(const std::vector<uint8_t> &tail)
{
    const uint8_t *const end = tail.data() + tail.size();
    switch (tail.front() >> 3) {
    case EventBlock:
        qWarning() << "compactlog: incomplete Event entry at pos" << 0;
        break;
    case MetaBlock:
        if (tail.size() < 3)
            qWarning() << "compactlog: incomplete Meta entry at pos" << 0;
        else if (tail.size() < 3 + size_t(tail[1]))
            qWarning() << "compactlog: incomplete Meta key at pos" << 0;
        else
            qWarning() << "compactlog: incomplete Meta value at pos" << 0;
        break;
    case DeltaValuesBlock:
    case AbsoluteValuesBlock: {
        // Cut before its values, a values block goes without a word.
        const uint8_t *p = tail.data() + 5;
        quint32 delta = 0;
        const bool timeWhole = (tail.front() >> 3) == DeltaValuesBlock
            ? tail.size() > 5 && readVarint32(tail.data(), end, p, delta)
            : tail.size() >= 13;
        if (timeWhole)
            qWarning() << "compactlog: incomplete/invalid values for group" << readU32(tail.data() + 1) << "at pos"
                       << 0;
        break;
    }
    default:
        break; // a group definition or a checksum block
    }
}

// The most bytes the block at the start of `bytes` can take, as far as its first bytes tell.
size_t longestBlock(const std::vector<uint8_t> &bytes, const CompactLogGroupTable &groups)
{
    // A channel entry: id, decimal places, two lengths of at most 255 bytes and the name.
    constexpr size_t kLongestChannelEntry = 7 + 255 + 255;
    constexpr size_t kLongestVarint = 10;
    constexpr size_t kMostChannels = 65535;
    switch (bytes.front() >> 3) {
    case GroupDefinitionBlock:
        if (bytes.size() < 7)
            return 7;
        return 11 + size_t(qFromLittleEndian<quint16>(bytes.data() + 5)) * kLongestChannelEntry;
    case DeltaValuesBlock:
    case AbsoluteValuesBlock: {
        size_t channels = kMostChannels;
        if (bytes.size() >= 5) {
            const auto it = groups.constFind(readU32(bytes.data() + 1));
            if (it != groups.cend())
                channels = it->channelCount;
        }
        // Packed values take at most two bytes for each of their plain ones.
        return 13 + 5 + 2 * kLongestVarint * channels;
    }
    case EventBlock:
    case ChecksumBlock:
        return 17;
    case MetaBlock:
        return 3 + 255 + 255;
    default:
        return 1;
    }
}

// Says where the damage that ends the read lies, and how much of the log before it stays: the
// blocks up to the reader's last mark (the last checksum that held, or kMostTakenBack at most
// before the damage), or all of them when even that mark lies further back.
void warnDamage(const CompactLogReadState &state, quint64 at, const char *why)
{
    const quint64 position = quint64(kHeaderSize) + at;
    const quint64 kept = at - state.markedBytes > kMostTakenBack ? at : state.markedBytes;
    qWarning().nospace() << "compactlog: the log is damaged at stream position " << position << " (" << why
                         << "); it is read up to stream position " << quint64(kHeaderSize) + kept
                         << (kept == state.verifiedBytes && kept > 0 ? ", where its last checksum held" : "");
}

// A block that can never be read ends the read, and the code tells the opener that the log was
// cut there. Damage ahead of every group definition leaves nothing to open.
int damagedBlockCode(const CompactLogReadState &state)
{
    warnDamage(state, state.consumedBytes, damageText(state.stop));
    if (state.groups.isEmpty())
        return LogFileTooShort;
    return state.stop == BlockStop::ChecksumMismatch ? LogFileChecksumMismatch : LogFileHeaderNotDecoded;
}

// The read stopped at damage at stream position `at`: what the blocks after the last mark
// delivered goes, and what they replaced comes back, the latest first. A mark further back than
// kMostTakenBack (a block longer than the pieces between two marks) takes back nothing.
CompactLogTakenBack takeBackUnverified(CompactLogReadState &state, quint64 at)
{
    if (at - state.markedBytes > kMostTakenBack)
        return {};
    for (auto it = state.groupsAside.rbegin(); it != state.groupsAside.rend(); ++it) {
        if (it->second)
            state.groups.insert(it->first, std::move(*it->second));
        else
            state.groups.remove(it->first);
    }
    state.groupsAside.clear();
    if (state.constants) {
        for (auto it = state.constantsAside.rbegin(); it != state.constantsAside.rend(); ++it) {
            if (it->second)
                state.constants->insert(it->first, *it->second);
            else
                state.constants->remove(it->first);
        }
    }
    state.constantsAside.clear();
    state.groupCache.clear();
    return state.sink->takeBackUnverified();
}

// Parses `length` bytes at `bytes`: how many it took, or minus the code that ends the read.
qint64 parsePiece(const uint8_t *bytes, size_t length, CompactLogReadState &state)
{
    int code = LogFileNoError;
    if (state.consumedBytes - state.markedBytes >= kMarkStep)
        state.markDue = true;
    const size_t taken = parseCompactLogWindow(bytes, length, state, code);
    if (code != LogFileNoError)
        return -qint64(code);
    if (hardStop(state.stop))
        return -qint64(damagedBlockCode(state));
    return qint64(taken);
}

// Bytes handed to the parser that stay until its next call, or not.
void setBytesLast(CompactLogReadState &state, bool last)
{
    if (state.lanes)
        state.lanes->setBytesLast(last);
}

// One piece after the other, parsed where it lies. Only the block cut by a piece's end moves, to
// a window of its own, where the front of the next piece completes it.
int readPieces(BodyAhead &ahead, BodySource &source, CompactLogReadState &state, std::vector<uint8_t> &tail)
{
    // What the window takes of the next piece at first to complete a cut block: blocks are short.
    constexpr size_t kJoinStep = 4096;
    std::vector<uint8_t> window(kWindowSize);
    size_t held = 0; // bytes in the window, none taken yet
    const auto keep = [&](const uint8_t *bytes, size_t count) {
        if (held + count > window.size())
            window.resize(std::max(2 * window.size(), held + count));
        std::memcpy(window.data() + held, bytes, count);
        held += count;
    };
    while (true) {
        const uint8_t *piece = nullptr;
        const qint64 produced = ahead.next(piece);
        if (produced < 0) {
            if (state.lanes)
                state.lanes->settle();
            source.warnFailure();
            return int(-produced);
        }
        if (produced == 0)
            break;
        const size_t size = size_t(produced);
        size_t joined = 0; // bytes of the piece copied to the window
        size_t older = held; // bytes in the window from earlier pieces
        for (size_t step = kJoinStep; older > 0 && joined < size; step *= 2) {
            const size_t more = std::min(step, size - joined);
            keep(piece + joined, more);
            joined += more;
            setBytesLast(state, false);
            const qint64 taken = parsePiece(window.data(), held, state);
            if (taken < 0)
                return int(-taken);
            held -= size_t(taken);
            older -= std::min(older, size_t(taken));
            if (taken > 0 && held > 0)
                std::memmove(window.data(), window.data() + taken, held);
        }
        if (older > 0)
            continue; // the whole piece went into the window behind a block still cut
        // What the window holds now comes from this piece: the parser goes on where it lies.
        const size_t at = joined - held;
        held = 0;
        setBytesLast(state, true);
        const qint64 taken = parsePiece(piece + at, size - at, state);
        if (taken < 0)
            return int(-taken);
        keep(piece + at + size_t(taken), size - at - size_t(taken));
    }
    tail.assign(window.begin(), window.begin() + qsizetype(held));
    return LogFileNoError;
}

int readBodySingleThreaded(BodySource &source, CompactLogReadState &state, std::vector<uint8_t> &tail)
{
    // The pieces are as large on every road: a warning names a position within its piece.
    BodyAhead ahead(source);
    // Whatever way the read ends, the lanes are done with the pieces before the pieces go.
    struct Settled
    {
        CompactLogReadState &state;
        ~Settled()
        {
            if (state.lanes)
                state.lanes->settle(true);
        }
    } settled{state};
    const int code = readPieces(ahead, source, state, tail);
    if (state.lanes)
        state.lanes->settle();
    return code;
}

// Decoding and parsing on a thread of their own, building the series on the caller's: the
// sink gets the same calls in the same order as on one thread.
int readBodyPipelined(BodySource &source, CompactLogReadState &state, std::vector<uint8_t> &tail)
{
    CompactLogSink &sink = *state.sink;
    SinkRelay relay;
    state.sink = &relay;
    int code = LogFileNoError;
    std::thread parser([&] {
        code = readBodySingleThreaded(source, state, tail);
        relay.finish();
    });
    relay.replayInto(sink);
    parser.join();
    state.sink = &sink;
    return code;
}

// Threads the groups' lanes may take: one is left for decoding the body ahead.
int groupLaneCount()
{
    return std::clamp(parallelThreadLimit() - 1, 1, kMostLanes);
}

CompactLogRoad chosenRoad(CompactLogRoad road)
{
    if (road != CompactLogRoad::Automatic)
        return road;
    const QByteArray asked = qgetenv("PELLARIS_COMPACTLOG_ROAD");
    if (asked == "pipelined")
        return CompactLogRoad::Pipelined;
    if (asked == "single")
        return CompactLogRoad::SingleThread;
    if (asked == "groups" || groupLaneCount() > 1)
        return CompactLogRoad::GroupThreads;
    return CompactLogRoad::SingleThread;
}

} // namespace

int readCompactLog(QIODevice *device, CompactLogSink &sink, std::vector<uint8_t> *output,
                   CompactLogConstants *constants, CompactLogGroupTable *groupsOut, CompactLogRoad road,
                   CompactLogTakenBack *takenBack)
{
    if (takenBack)
        *takenBack = {};
    if (!device || !device->isOpen())
        return LogFileReadWriteFailed;
    if (constants)
        constants->clear();
    if (!device->seek(0))
        return LogFileReadWriteFailed;
    const QByteArray header = device->read(kHeaderSize);
    if (header.size() < kMinHeaderSize)
        return LogFileReadWriteFailed;
    if (!header.startsWith("KALOG1.0") && !header.startsWith("KALOG1.1"))
        return LogFileNotKavoriLog;
    const uint8_t compression = uint8_t(header.at(26));

    const qint64 size = device->size();
    qint64 bodyEnd = size;
    if (size >= kTrailerSize && device->seek(size - kTrailerSize)) {
        const QByteArray trailer = device->read(16);
        if (trailer.size() == 16 && trailer.startsWith("KALOGIDX")) {
            const quint64 indexOffset = qFromLittleEndian<quint64>(trailer.constData() + 8);
            if (indexOffset >= quint64(kHeaderSize) && indexOffset < quint64(size))
                bodyEnd = qint64(indexOffset);
        }
    }
    if (bodyEnd > kHeaderSize && !device->seek(kHeaderSize))
        return LogFileReadWriteFailed;
    // The record buffer grows with what the blocks produce; reserving from the input size
    // would ask for forty times a large compressed file up front.
    if (output)
        output->clear();

    CompactLogReadState state;
    state.sink = &sink;
    state.output = output;
    state.constants = constants;
    BodySource source(device, bodyEnd, compression);
    if (const int code = source.open(); code != LogFileNoError)
        return code;

    std::vector<uint8_t> tail;
    const CompactLogRoad chosen = chosenRoad(road);
    std::unique_ptr<CompactLogGroupLanes> lanes;
    if (auto *series = dynamic_cast<SeriesSink *>(&sink); series && chosen == CompactLogRoad::GroupThreads) {
        // Asked for by name, the lanes are several even on a machine of one or two threads.
        const int count = road == CompactLogRoad::GroupThreads ? std::max(4, groupLaneCount()) : groupLaneCount();
        lanes = std::make_unique<CompactLogGroupLanes>(*series, count);
        state.lanes = lanes.get();
    }
    // The record stream's header goes out as the first data block comes: that sink stays on one thread.
    const bool pipelined = chosen == CompactLogRoad::Pipelined && !sink.wantsHeader();
    OpenProfiler::instance().addDetail(QStringLiteral("compactlogRoad"),
                                       lanes           ? QStringLiteral("groups' threads")
                                           : pipelined ? QStringLiteral("pipelined")
                                                       : QStringLiteral("one thread"));
    int code = pipelined ? readBodyPipelined(source, state, tail) : readBodySingleThreaded(source, state, tail);
    // A read that fails anywhere fails the open as a whole, whatever came through before it.
    if (source.lost())
        code = LogFileReadWriteFailed;
    // The groups the series sink holds bound go back before the table leaves with the state.
    if (auto *series = dynamic_cast<SeriesSink *>(&sink))
        series->unbindAll();

    // Where the damage lies in the block stream, when the file shows some that takes back what
    // came before it.
    bool takesBack = hardStop(state.stop);
    quint64 damageAt = state.consumedBytes;
    if (code == LogFileNoError) {
        // A stream of group definitions alone: nothing is left to wait for.
        if (!state.streaming && !state.groups.isEmpty() && !(!tail.empty() && isDataBlock(tail.front())))
            code = enterStreaming(state);
        if (code == LogFileNoError && !state.streaming)
            return LogFileTooShort;
        if (!tail.empty() && tail.size() > longestBlock(tail, state.groups)) {
            // Bytes that read as the start of a block longer than any can be are no block: they
            // would otherwise hold the rest of the body back unseen, as a block the end cut.
            warnDamage(state, damageAt, "a block longer than it can be");
            code = LogFileHeaderNotDecoded;
            takesBack = true;
        } else if (!tail.empty()) {
            warnCutLastBlock(tail);
            code = kCompactLogEndsEarly;
        } else if (source.endedEarly()) {
            code = kCompactLogEndsEarly;
        }
    } else if (source.decoderFailed() && !source.lost()) {
        // The decoder's output stops before the block it refused; a checksum of a block, or of
        // the whole content, that fails says which bytes are in doubt itself.
        damageAt += tail.size();
        takesBack = source.failureTakesBack();
        if (takesBack)
            warnDamage(state, damageAt, "data the decoder refuses");
    }
    CompactLogTakenBack lost;
    if (takesBack)
        lost = takeBackUnverified(state, damageAt);
    if (takenBack)
        *takenBack = lost;
    // A read that broke off keeps the groups it read: they describe the data the sink holds.
    if (groupsOut)
        *groupsOut = std::move(state.groups);
    OpenProfiler::instance().addCounter(QStringLiteral("compactlogCompression"), compression);
    if (output)
        OpenProfiler::instance().addCounter(QStringLiteral("decompressedBytes"), qint64(output->size()));
    return code;
}

} // namespace compactlogloader
