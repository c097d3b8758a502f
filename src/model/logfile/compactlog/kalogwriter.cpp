/*
 * Turns channel values into a compact block stream held in memory. Values set for a group wait as
 * scaled integers until a record is written, which encodes either the values themselves or their
 * differences from the group's previous record. The encoded integers go through zero-run packing
 * where that saves space, and finished blocks join the body, whose running checksum and position
 * advance with them. A group has to be defined before it takes values or records, and nothing but
 * the header reaches the device until the stream is finished.
 */
#include "kalogwriter.h"

#include "crc32.h"
#include "varint.h"

#include <QIODevice>

#include <lz4frame.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kalogencoding {

void appendUInt16LE(QByteArray &out, uint16_t value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void appendUInt32LE(QByteArray &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

void appendUInt64LE(QByteArray &out, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// A lone zero grows to two bytes, so the result can be longer than the input and the caller has to
// compare sizes. For example 05 00 00 00 07 becomes 05 00 03 07, and a run of 300 zeros becomes 00
// FF 00 2D (255 + 45).
QByteArray packZeroRuns(const QByteArray &plain)
{
    QByteArray packed;
    packed.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size();) {
        if (plain.at(i) != 0) {
            packed.append(plain.at(i++));
            continue;
        }
        int run = 0;
        while (i < plain.size() && plain.at(i) == 0 && run < 255) {
            ++run;
            ++i;
        }
        packed.append(char(0));
        packed.append(char(run));
    }
    return packed;
}

uint32_t crc32Update(uint32_t crc, const char *data, qsizetype length)
{
    return length > 0 ? Crc32::update(crc, reinterpret_cast<const uint8_t *>(data), size_t(length)) : crc;
}

// A second has 10000 ticks, so 100 Hz gives 100 and 3 Hz gives 3333, the fraction being dropped.
// Rates above 10000 Hz give 0, as 0 Hz does.
uint32_t periodTicksForRate(uint32_t rateHz)
{
    return rateHz == 0 ? 0 : 10000 / rateHz;
}

int64_t scaledValue(double value, int decimalPlaces)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    // NaN has to leave here: it compares false with both limits below and would reach the integer
    // cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Halves round away from zero: 1.25 with one decimal place gives 13, -1.25 gives -13. The
    // clamp keeps the index inside the table.
    const double scaled = std::round(value * powers[std::clamp(decimalPlaces, 0, 12)]);
    // 2^63 is exact as a double; anything at or beyond it does not fit and saturates.
    constexpr double limit = 9223372036854775808.0;
    if (scaled >= limit)
        return std::numeric_limits<int64_t>::max();
    if (scaled <= -limit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(scaled);
}

} // namespace kalogencoding

using namespace kalogencoding;

namespace {

constexpr char kMagic[] = "KALOG1.0";
constexpr int kHeaderSize = 32;
constexpr int kIdentifierSize = 16;
constexpr char kAbsoluteTag = 0x10;
constexpr char kDeltaTag = 0x08;
constexpr char kPackedBit = 0x01;
constexpr char kChecksumTag = 0x28;

} // namespace

KalogWriter::KalogWriter(QIODevice *output, const QByteArray &identifier, bool compress)
    : KalogWriter(output, identifier, compress ? Lz4 : Stored)
{ }

// The header fills up as 8 + 2 + 16 bytes, which puts the compression at byte 26, and zeros
// complete the 32. A longer identifier is cut to 16 bytes, a shorter one padded with zeros.
KalogWriter::KalogWriter(QIODevice *output, const QByteArray &identifier, Compression compression)
    : m_output(output), m_compression(compression)
{
    QByteArray header(kMagic, 8);
    header.append(char(0x00));
    header.append(char(0x01));
    QByteArray id = identifier.left(kIdentifierSize);
    id.append(QByteArray(kIdentifierSize - id.size(), '\0'));
    header.append(id);
    header.append(char(compression));
    header.append(QByteArray(kHeaderSize - header.size(), '\0'));
    if (m_output)
        m_output->write(header);
    // Positions count the header and the uncompressed blocks, whatever compression finish applies.
    m_logicalPosition = kHeaderSize;
}

// Ids start at 1 and follow the order of definition, so id 1 is entry 0. The pointer goes into
// m_groups and may dangle once another group is defined.
KalogGroupState *KalogWriter::groupById(uint32_t groupId)
{
    if (groupId == 0 || groupId > uint32_t(m_groups.size()))
        return nullptr;
    return &m_groups[qsizetype(groupId) - 1];
}

uint32_t KalogWriter::defineGroup(const QList<KalogChannelDef> &channels, uint32_t periodTicks)
{
    if (channels.isEmpty() || channels.size() > kMaxChannels)
        return 0;
    // All texts are checked before any state changes, so a refusal uses up no id. The limit
    // applies to UTF-8 bytes, not characters, because each length is stored in one byte.
    QList<std::pair<QByteArray, QByteArray>> texts;
    texts.reserve(channels.size());
    for (const KalogChannelDef &channel : channels) {
        QByteArray name = channel.name.toUtf8();
        QByteArray units = channel.units.toUtf8();
        if (channel.decimalPlaces > kMaxDecimalPlaces || name.size() > kMaxTextBytes || units.size() > kMaxTextBytes)
            return 0;
        texts.append({std::move(name), std::move(units)});
    }

    KalogGroupState group;
    // The counter and the list have to grow together, since groupById derives the index from the
    // id.
    group.groupId = ++m_groupCounter;
    group.channels = channels;
    group.period = periodTicks;
    group.previousValues = QList<int64_t>(channels.size(), 0);
    group.currentValues = QList<int64_t>(channels.size(), 0);
    m_groups.append(group);

    QByteArray block;
    block.append(char(0x00));
    appendUInt32LE(block, group.groupId);
    appendUInt16LE(block, uint16_t(channels.size()));
    for (qsizetype i = 0; i < channels.size(); ++i) {
        appendUInt32LE(block, channels.at(i).channelId);
        block.append(char(channels.at(i).decimalPlaces));
        block.append(char(texts.at(i).first.size()));
        block.append(texts.at(i).first);
        block.append(char(texts.at(i).second.size()));
        block.append(texts.at(i).second);
    }
    appendUInt32LE(block, periodTicks);
    appendBlock(block);
    return group.groupId;
}

void KalogWriter::setValue(uint32_t groupId, KavoriId::Raw channelId, double value)
{
    if (!std::isfinite(value))
        return;
    KalogGroupState *group = groupById(groupId);
    if (!group)
        return;
    // An id listed twice in a group takes values in its first column only. A channel that is not
    // set again keeps its value for the following records.
    for (qsizetype i = 0; i < group->channels.size(); ++i) {
        if (group->channels.at(i).channelId == channelId) {
            group->currentValues[i] = scaledValue(value, group->channels.at(i).decimalPlaces);
            return;
        }
    }
}

bool KalogWriter::writeRecord(uint32_t groupId, uint64_t timestampNs)
{
    KalogGroupState *group = groupById(groupId);
    if (!group)
        return false;
    // A reader counts times from the first non-zero time stamp and treats a group reference of
    // 0 as none, so a log that starts at 0 is shifted by one tick: the times read back stay the
    // same, and delta records keep a reference.
    if (!m_timeShiftDecided) {
        m_timeShift = timestampNs == 0 ? kNanosecondsPerTick : 0;
        m_timeShiftDecided = true;
    }
    const uint64_t stored = timestampNs > std::numeric_limits<uint64_t>::max() - m_timeShift
        ? std::numeric_limits<uint64_t>::max()
        : timestampNs + m_timeShift;

    bool absolute = !group->hasReference || group->lastRecordTime == 0;
    int32_t tickDelta = 0;
    if (!absolute) {
        // The delta is what remains after one period: with a period of 100 ticks, a last record at
        // tick 50 and this one at tick 160, it is 10. A record exactly on schedule gives 0.
        const int64_t ticks = int64_t(stored / kNanosecondsPerTick) - int64_t(group->period)
            - int64_t(group->lastRecordTime / kNanosecondsPerTick);
        // A gap that a 32-bit tick delta cannot carry is bridged by an absolute record.
        if (ticks < std::numeric_limits<int32_t>::min() || ticks > std::numeric_limits<int32_t>::max())
            absolute = true;
        else
            tickDelta = int32_t(ticks);
    }

    if (absolute) {
        appendValuesBlock(*group, stored, true, 0, group->currentValues);
        // An absolute record cannot bring a channel back to 0: a delta record at the same time
        // (one period back) carries those channels' way down.
        QList<int64_t> corrections(group->currentValues.size(), 0);
        bool needed = false;
        for (qsizetype i = 0; i < corrections.size(); ++i) {
            if (group->currentValues.at(i) == 0 && group->previousValues.at(i) != 0) {
                // The subtraction is unsigned because negating the smallest 64-bit integer would
                // overflow as signed.
                corrections[i] = int64_t(0 - uint64_t(group->previousValues.at(i)));
                needed = true;
            }
        }
        // The period has to fit a signed 32-bit integer, as its negative becomes the tick delta
        // that cancels it.
        if (needed && group->hasReference && stored != 0
            && group->period <= uint32_t(std::numeric_limits<int32_t>::max()))
            appendValuesBlock(*group, stored, false, -int32_t(group->period), corrections);
    } else {
        // Differences wrap modulo 2^64, so values at opposite ends of the range still have a
        // defined delta, and adding it back with the same wrapping restores the value. Unchanged
        // channels give 0, which packs well.
        QList<int64_t> deltas(group->currentValues.size(), 0);
        for (qsizetype i = 0; i < deltas.size(); ++i)
            deltas[i] = int64_t(uint64_t(group->currentValues.at(i)) - uint64_t(group->previousValues.at(i)));
        appendValuesBlock(*group, stored, false, tickDelta, deltas);
    }

    // This comes last because the blocks above still need the previous time and values.
    group->lastRecordTime = stored;
    group->hasReference = true;
    group->previousValues = group->currentValues;
    return true;
}

void KalogWriter::appendValuesBlock(const KalogGroupState &group, uint64_t timestampNs, bool absolute,
                                    int32_t tickDelta, const QList<int64_t> &values)
{
    QByteArray plain;
    for (int64_t value : values)
        varint::append(plain, varint::zigZagEncode64(value));
    // Only the value bytes are packed, not the id or the time; the tag's lowest bit records
    // whether they were.
    const QByteArray packed = packZeroRuns(plain);
    const bool usePacked = packed.size() < plain.size();

    QByteArray block;
    block.append(char((absolute ? kAbsoluteTag : kDeltaTag) | (usePacked ? kPackedBit : 0)));
    appendUInt32LE(block, group.groupId);
    if (absolute)
        appendUInt64LE(block, timestampNs);
    else
        varint::append(block, varint::zigZagEncode32(tickDelta));
    block.append(usePacked ? packed : plain);
    appendBlock(block);
}

// Takes whole blocks only, so a checksum never falls inside one and a run may pass the interval:
// blocks of 1000 and 100 bytes give a run of 1100 at an interval of 1024.
void KalogWriter::appendBlock(const QByteArray &block)
{
    m_body.append(block);
    m_checksum = crc32Update(m_checksum, block.constData(), block.size());
    m_coveredCount += int32_t(block.size());
    m_logicalPosition += uint64_t(block.size());
    if (m_checksumInterval > 0 && m_coveredCount >= m_checksumInterval)
        writeChecksumBlock();
}

void KalogWriter::writeChecksumBlock()
{
    // Without this, finish would add an empty checksum block when the last block had just
    // completed a run.
    if (m_coveredCount == 0)
        return;
    QByteArray block;
    block.append(kChecksumTag);
    // The position is that of the run's first byte: a first run of 1100 bytes ends at 1132 and is
    // noted as starting at 32.
    appendUInt64LE(block, m_logicalPosition - uint64_t(m_coveredCount));
    appendUInt32LE(block, m_checksum);
    appendUInt32LE(block, m_checksum);
    // Appended directly rather than through appendBlock, so the 17 bytes enter no checksum but
    // still count in the position; the next run in the example starts at 1149.
    m_body.append(block);
    m_logicalPosition += uint64_t(block.size());
    m_checksum = 0;
    m_coveredCount = 0;
}

bool KalogWriter::finish()
{
    if (m_finished)
        return true;
    m_finished = true;
    // The tail after the last checksum block would otherwise go unverified.
    if (m_checksumInterval > 0)
        writeChecksumBlock();
    if (!m_output)
        return false;

    if (m_compression == Stored)
        return m_body.isEmpty() || m_output->write(m_body) == m_body.size();

    // The body in one frame of the chosen library: its bound, then the frame; false on failure.
    const auto *body = m_body.constData();
    const size_t bodySize = size_t(m_body.size());
    LZ4F_preferences_t preferences;
    std::memset(&preferences, 0, sizeof preferences);
    // The LZ4 bound depends on the preferences, so the same ones have to go to the compression
    // call; all zeros selects the library's defaults. An empty body still yields a frame here,
    // whereas the stored form writes nothing.
    const size_t bound = m_compression == Zstd ? ZSTD_compressBound(bodySize)
                                               : LZ4F_compressFrameBound(bodySize, &preferences);
    QByteArray compressed;
    try {
        compressed.resize(qsizetype(bound));
    } catch (const std::bad_alloc &) {
        return false;
    }
    size_t written = 0;
    if (m_compression == Zstd) {
        written = ZSTD_compress(compressed.data(), bound, body, bodySize, ZSTD_CLEVEL_DEFAULT);
        if (ZSTD_isError(written))
            return false;
    } else {
        written = LZ4F_compressFrame(compressed.data(), bound, body, bodySize, &preferences);
        if (LZ4F_isError(written))
            return false;
    }
    // The buffer was sized for the worst case; only the bytes actually produced may be written.
    compressed.truncate(qsizetype(written));
    return m_output->write(compressed) == compressed.size();
}
