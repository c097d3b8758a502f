/*
 * Decodes a packed Cap'n Proto message into sample times and one float series per channel.
 * readLegacyDlf runs three stages in order, each needing the one before to succeed: Unpacker
 * expands the input into whole 64-bit words, SegmentTable reads the header at their start and
 * records where each segment lies, and DataLogReader walks the pointers from the root struct. The
 * last two read straight from the unpacked buffer, so it must stay alive and unchanged while they
 * run. resolvePointer turns a pointer word into a checked position, and the copied lists share one
 * word budget.
 */
#include "legacydlf.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

// Every index below is a signed 64-bit word or byte position: sizes and offsets come from the
// file, and sums or products of them in 32 bits could wrap into a range that passes a check.

namespace {

constexpr int64_t maxSegments = 1024;
// Bounds the hops in resolvePointer: the third far pointer in one chain fails, so far pointers
// that lead to each other in a circle still end.
constexpr int maxFarPointersInARow = 2;

enum PointerKind : uint64_t {
    StructPointer = 0,
    ListPointer = 1,
    FarPointer = 2
};
enum ElementSize : uint64_t {
    FourBytes = 4,
    EightBytes = 5,
    Composite = 7
};

uint64_t pointerKind(uint64_t word)
{
    return word & 3;
}
// Bits 2-31 as a signed 30-bit word offset.
int64_t signedOffset(uint64_t word)
{
    // The cast to a signed type before the shift keeps the sign: low bits 0xFFFFFFFC are -4, which
    // shifts to -1, while 0x0000000C gives 3.
    return int64_t(int32_t(uint32_t(word)) >> 2);
}
int64_t structDataWords(uint64_t word)
{
    return int64_t((word >> 32) & 0xFFFF);
}
int64_t structPointerCount(uint64_t word)
{
    return int64_t(word >> 48);
}
uint64_t listElementSize(uint64_t word)
{
    return (word >> 32) & 7;
}
int64_t listCount(uint64_t word)
{
    return int64_t(word >> 35);
}
bool isDoubleFar(uint64_t word)
{
    return (word & 4) != 0;
}
// Bits 3-31, unsigned, counted in words from the start of the target segment rather than from the
// pointer itself.
int64_t farPadOffset(uint64_t word)
{
    return int64_t((uint32_t(word) >> 3) & 0x1FFFFFFF);
}
int64_t farSegment(uint64_t word)
{
    return int64_t(word >> 32);
}

// Unpacks the packed encoding into whole words. Fails on input that ends inside an item and
// before the output would pass legacyDlfMaxUnpackedBytes.
class Unpacker
{
public:
    Unpacker(const uint8_t *in, size_t size, std::vector<uint8_t> &out) : m_in(in), m_size(size), m_out(out)
    {
        const size_t initial = size > legacyDlfMaxUnpackedBytes / 2 ? legacyDlfMaxUnpackedBytes : 2 * size;
        m_out.clear();
        m_out.reserve(initial);
        m_out.resize(initial);
    }

    bool run()
    {
        while (m_pos < m_size) {
            const uint8_t tag = m_in[m_pos++];
            const bool ok = tag == 0x00 ? zeroWords() : tag == 0xFF ? literalWords() : sparseWord(tag);
            if (!ok)
                return false;
        }
        m_out.resize(m_used);
        return true;
    }

private:
    size_t left() const { return m_size - m_pos; }

    // Makes room for n more bytes, growing by doubling but never past the cap.
    bool room(size_t n)
    {
        // m_used never passes the cap, so this subtraction can't wrap, and m_used + n is formed
        // only after the check.
        if (n > legacyDlfMaxUnpackedBytes - m_used)
            return false;
        if (m_used + n > m_out.size()) {
            const size_t grown = std::min(std::max(m_used + n, 2 * m_out.size()), legacyDlfMaxUnpackedBytes);
            // reserve first: resize alone may take more than asked for, past the cap.
            m_out.reserve(grown);
            m_out.resize(grown);
        }
        return true;
    }

    // The byte after a zero tag counts further zero words: 00 03 gives (3 + 1) * 8 = 32 zero
    // bytes.
    bool zeroWords()
    {
        if (left() < 1)
            return false;
        const size_t bytes = (size_t(m_in[m_pos++]) + 1) * 8;
        if (!room(bytes))
            return false;
        std::memset(m_out.data() + m_used, 0, bytes);
        m_used += bytes;
        return true;
    }

    // After the FF tag come 8 literal bytes, a count byte and that many words copied as they are.
    // With a count of 2, bytes is 24 and the input moves on by 25, the extra one being the count
    // byte.
    bool literalWords()
    {
        if (left() < 9)
            return false;
        const size_t bytes = 8 + size_t(m_in[m_pos + 8]) * 8;
        if (left() - 9 < bytes - 8 || !room(bytes))
            return false;
        std::memcpy(m_out.data() + m_used, m_in + m_pos, 8);
        std::memcpy(m_out.data() + m_used + 8, m_in + m_pos + 9, bytes - 8);
        m_pos += bytes + 1;
        m_used += bytes;
        return true;
    }

    // Each set bit in the tag takes one byte from the input and each clear bit gives a zero,
    // lowest bit first: tag 05 followed by AA BB unpacks to AA 00 BB 00 00 00 00 00.
    bool sparseWord(uint8_t tag)
    {
        if (left() < size_t(std::popcount(tag)) || !room(8))
            return false;
        // Taken only after room(), which may move the buffer.
        uint8_t *word = m_out.data() + m_used;
        for (int k = 0; k < 8; ++k)
            word[k] = (tag >> k) & 1 ? m_in[m_pos++] : 0;
        m_used += 8;
        return true;
    }

    const uint8_t *m_in;
    size_t m_size;
    size_t m_pos = 0;
    std::vector<uint8_t> &m_out;
    size_t m_used = 0;
};

// Holds segments as half-open ranges [start, end) of word positions counted over the whole
// message, header included. It points into the caller's vector without copying it, and start() and
// end() don't check the segment number, so the caller must.
class SegmentTable
{
public:
    explicit SegmentTable(const std::vector<uint8_t> &bytes)
        : m_bytes(bytes.data()), m_byteCount(int64_t(bytes.size())), m_wordCount(m_byteCount / 8)
    {
        build();
    }

    bool valid() const { return m_valid; }
    int64_t segmentCount() const { return int64_t(m_starts.size()); }
    int64_t start(int64_t segment) const { return m_starts[size_t(segment)]; }
    int64_t end(int64_t segment) const { return m_ends[size_t(segment)]; }
    int64_t byteCount() const { return m_byteCount; }
    uint32_t headerU32(int64_t index) const { return u32AtByte(index * 4).value_or(0); }

    // The segment whose words include position, or -1.
    int64_t segmentOf(int64_t position) const
    {
        // Empty segments share their start with the next one, and upper_bound leads to the last of
        // them. With starts 1, 5, 5 and ends 5, 5, 9, position 5 falls in segment 2, not in the
        // empty segment 1.
        const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
        if (after == m_starts.begin())
            return -1;
        const int64_t segment = int64_t(after - m_starts.begin()) - 1;
        return position < end(segment) ? segment : -1;
    }

    // Whether words [first, first + count) lie inside the segment.
    bool holds(int64_t segment, int64_t first, int64_t count) const
    {
        return count >= 0 && first >= start(segment) && first <= end(segment) && count <= end(segment) - first;
    }

    std::optional<uint64_t> word(int64_t index) const
    {
        if (index < 0 || index >= m_wordCount)
            return std::nullopt;
        return qFromLittleEndian<uint64_t>(m_bytes + index * 8);
    }

    std::optional<uint32_t> u32AtByte(int64_t offset) const
    {
        // The signed subtraction goes negative when fewer than 4 bytes exist, which refuses every
        // offset.
        if (offset < 0 || offset > m_byteCount - 4)
            return std::nullopt;
        return qFromLittleEndian<uint32_t>(m_bytes + offset);
    }

private:
    void build()
    {
        if (m_wordCount < 1)
            return;
        const int64_t n = headerU32(0);
        if (n >= maxSegments)
            return;
        // The header is one 32-bit count and n + 1 sizes, padded to a whole word: n = 0 gives 1
        // word, n = 1 and n = 2 give 2, n = 3 gives 3.
        const int64_t tableWords = (((n & 1) | 2) + n) / 2;
        if (tableWords > m_wordCount)
            return;
        int64_t position = tableWords;
        for (int64_t i = 0; i <= n; ++i) {
            m_starts.push_back(position);
            position += headerU32(1 + i);
            m_ends.push_back(position);
        }
        m_valid = position <= m_wordCount;
    }

    const uint8_t *m_bytes;
    int64_t m_byteCount;
    int64_t m_wordCount;
    std::vector<int64_t> m_starts;
    std::vector<int64_t> m_ends;
    bool m_valid = false;
};

// A resolved pointer: the word that describes the target, the target's word index and the
// segment that holds it.
struct Pointer
{
    bool null = true;
    uint64_t word = 0;
    int64_t target = 0;
    int64_t segment = -1;
};

// Resolves the pointer at word position, following far pointers; every position is checked
// against its segment before its word is read.
bool resolvePointer(const SegmentTable &table, int64_t position, Pointer &out)
{
    out = Pointer();
    int64_t segment = table.segmentOf(position);
    if (segment < 0)
        return false;
    std::optional<uint64_t> word = table.word(position);
    for (int farPointers = 0;; ++farPointers) {
        if (!word)
            return false;
        // A null pointer succeeds with out.null still set, also when it is reached through a far
        // pointer; callers decide whether null is allowed.
        if (*word == 0)
            return true;
        if (pointerKind(*word) != FarPointer)
            break;
        if (farPointers == maxFarPointersInARow)
            return false;
        const int64_t padSegment = farSegment(*word);
        if (padSegment >= table.segmentCount())
            return false;
        const int64_t pad = table.start(padSegment) + farPadOffset(*word);
        if (pad >= table.end(padSegment))
            return false;
        // A double far pointer leads to two words: a far pointer giving the start of the content,
        // and a tag describing it. The tag's own offset is not used and its kind is not tested
        // here; readRoot and resolveList do that.
        if (isDoubleFar(*word)) {
            if (pad + 1 >= table.end(padSegment))
                return false;
            const std::optional<uint64_t> landing = table.word(pad);
            const std::optional<uint64_t> tag = table.word(pad + 1);
            if (!landing || !tag || pointerKind(*landing) != FarPointer || isDoubleFar(*landing))
                return false;
            const int64_t contentSegment = farSegment(*landing);
            if (contentSegment >= table.segmentCount())
                return false;
            const int64_t target = table.start(contentSegment) + farPadOffset(*landing);
            if (target > table.end(contentSegment))
                return false;
            out = Pointer{false, *tag, target, contentSegment};
            return true;
        }
        // A single far pointer leads to an ordinary pointer, whose offset counts from its own
        // place, so position and segment must move along with the word.
        position = pad;
        segment = padSegment;
        word = table.word(position);
    }
    if (pointerKind(*word) != StructPointer && pointerKind(*word) != ListPointer)
        return false;
    // Offsets count from the word after the pointer: at position 10, offset 3 means word 14 and
    // offset -1 means word 10.
    const int64_t target = position + 1 + signedOffset(*word);
    if (target < table.start(segment) || target > table.end(segment))
        return false;
    out = Pointer{false, *word, target, segment};
    return true;
}

class DataLogReader
{
public:
    DataLogReader(const SegmentTable &table, DataLog &out)
        : m_table(table), m_out(out), m_listWordsLeft(table.byteCount() / 8)
    { }

    uint64_t rootWord() const { return m_rootWord; }

    bool readRoot()
    {
        if (m_table.start(0) >= m_table.end(0))
            return false;
        Pointer root;
        if (!resolvePointer(m_table, m_table.start(0), root) || root.null)
            return false;
        m_rootWord = root.word;
        // Pointers 2 and 3 are read below, so at least four must exist; further ones are ignored.
        if (pointerKind(root.word) != StructPointer || structPointerCount(root.word) < 4)
            return false;
        const int64_t pointers = root.target + structDataWords(root.word);
        // The data words lie between the target and the pointers, so this check covers the whole
        // struct.
        if (!m_table.holds(root.segment, pointers, structPointerCount(root.word)))
            return false;
        if (!readTimestamps(pointers + 2)) {
            qInfo() << "legacy dlf: timestamps list parse failed";
            return false;
        }
        if (!readChannels(pointers + 3)) {
            qInfo() << "legacy dlf: channels list parse failed";
            return false;
        }
        return !m_out.timestamps.empty();
    }

private:
    // A list's elements are copied out only while the lists read so far fit in the message:
    // lists of a sound message never share words, and lists that do (many channels pointing at
    // one long list) would otherwise multiply the output without bound.
    bool takeListWords(int64_t words)
    {
        // In a message of 1,000 words, a first 600-word list leaves 400, so a second channel
        // pointing at the same list is refused.
        if (words > m_listWordsLeft)
            return false;
        m_listWordsLeft -= words;
        return true;
    }

    // The list of 4- or 8-byte elements at position, with its elements checked against its
    // segment and the copy budget: false on a bad pointer or bounds, count 0 for a null list.
    bool resolveElements(int64_t position, uint64_t sizeCode, Pointer &list, int64_t &count)
    {
        count = 0;
        if (!resolveList(position, sizeCode, list))
            return false;
        if (list.null || listCount(list.word) == 0)
            return true;
        count = listCount(list.word);
        // Four-byte elements fill words in pairs, rounded up: 3 elements take (12 + 7) / 8 = 2
        // words.
        const int64_t words = sizeCode == EightBytes ? count : (count * 4 + 7) / 8;
        return m_table.holds(list.segment, list.target, words) && takeListWords(words);
    }

    // The list at position with the given element size code: false on a bad pointer, true with
    // a null pointer for an empty list.
    bool resolveList(int64_t position, uint64_t sizeCode, Pointer &list)
    {
        if (!resolvePointer(m_table, position, list))
            return false;
        return list.null || (pointerKind(list.word) == ListPointer && listElementSize(list.word) == sizeCode);
    }

    bool readTimestamps(int64_t position)
    {
        Pointer list;
        int64_t count = 0;
        if (!resolveElements(position, EightBytes, list, count))
            return false;
        m_out.timestamps.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            const std::optional<uint64_t> value = m_table.word(list.target + i);
            if (!value)
                return false;
            m_out.timestamps.push_back(int64_t(*value));
        }
        return true;
    }

    // A composite list starts with a tag word that gives the element count and the layout shared
    // by the elements; the list pointer itself counts words without the tag. With 1 data and 1
    // pointer word, 3 channels take 6 words, and channel 2 begins at target + 5 with its values
    // pointer at target + 6.
    bool readChannels(int64_t position)
    {
        Pointer list;
        if (!resolveList(position, Composite, list))
            return false;
        if (list.null)
            return true;
        const int64_t words = listCount(list.word);
        if (!m_table.holds(list.segment, list.target, words + 1))
            return false;
        const std::optional<uint64_t> tag = m_table.word(list.target);
        if (!tag || pointerKind(*tag) != StructPointer)
            return false;
        const int64_t count = int64_t((uint32_t(*tag) >> 2) & 0x3FFFFFFF);
        const int64_t dataWords = structDataWords(*tag);
        const int64_t pointerWords = structPointerCount(*tag);
        const int64_t elementWords = dataWords + pointerWords;
        if (count == 0)
            return true;
        // The product must match the word count, and each element needs a data word for the id and
        // a pointer for its values. This also bounds count before the resize below, as each
        // channel takes at least two checked words.
        if (elementWords == 0 || count * elementWords != words || dataWords < 1 || pointerWords < 1)
            return false;
        m_out.channels.resize(size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            const int64_t element = list.target + 1 + i * elementWords;
            const std::optional<uint32_t> id = m_table.u32AtByte(element * 8);
            if (!id)
                return false;
            m_out.channels[size_t(i)].id = *id;
            if (!readValues(element + dataWords, m_out.channels[size_t(i)].values))
                return false;
        }
        return true;
    }

    bool readValues(int64_t position, std::vector<float> &values)
    {
        Pointer list;
        int64_t count = 0;
        if (!resolveElements(position, FourBytes, list, count))
            return false;
        values.reserve(size_t(count));
        const int64_t first = list.target * 8;
        for (int64_t i = 0; i < count; ++i) {
            const std::optional<uint32_t> bits = m_table.u32AtByte(first + i * 4);
            if (!bits)
                return false;
            values.push_back(std::bit_cast<float>(*bits));
        }
        return true;
    }

    const SegmentTable &m_table;
    DataLog &m_out;
    int64_t m_listWordsLeft;
    uint64_t m_rootWord = 0;
};

} // namespace

bool readLegacyDlf(const char *data, size_t size, DataLog &out)
{
    out = DataLog();
    if (data == nullptr || size == 0)
        return false;

    std::vector<uint8_t> bytes;
    if (!Unpacker(reinterpret_cast<const uint8_t *>(data), size, bytes).run()) {
        qInfo() << "legacy dlf: pack unpack failed, packedSize" << size;
        return false;
    }

    const SegmentTable table(bytes);
    if (!table.valid()) {
        qInfo() << "legacy dlf: bad capnp segment header"
                << "unpackedBytes" << bytes.size() << "u32[0]" << table.headerU32(0) << "u32[1]" << table.headerU32(1);
        return false;
    }

    DataLogReader reader(table, out);
    if (!reader.readRoot()) {
        qInfo() << "legacy dlf: DataLog parse failed"
                << "segments" << table.segmentCount() << "rootWord" << Qt::hex << reader.rootWord() << Qt::dec
                << "timestamps" << out.timestamps.size() << "channels" << out.channels.size();
        return false;
    }

    // Times and values are stored as separate lists, so nothing but this check ties their lengths.
    // A channel with a null values list has length 0 and fails here, since readRoot requires at
    // least one timestamp.
    for (const DataLog::Channel &channel : out.channels) {
        if (channel.values.size() != out.timestamps.size()) {
            qInfo() << "legacy dlf: channel series length mismatch for id" << channel.id << "got"
                    << channel.values.size() << "expected" << out.timestamps.size();
            return false;
        }
    }
    return true;
}
