#pragma once

// Test-side writer of legacy data-log files: messages in the framed Cap'n Proto layout built from
// a readable text form, and a packer that follows the published packing.
//
// The text form, one item per line ("#" starts a comment, "name:" labels the item's first word):
//   segment                          starts the next segment
//   table U32...                     the segment table's u32 values as given (default: computed)
//   null | zeros N | word HEX        one zero word, N zero words, a raw word
//   struct TARGET data=D ptrs=P      struct pointer; TARGET is a label in the same segment or a
//                                    signed word offset
//   list TARGET size=C count=N       list pointer with element size code C
//   tag data=D ptrs=P count=N        the tag word of a composite list
//   far SEG.PAD | doublefar SEG.PAD  far pointer to a landing pad (label or word index in SEG)
//   i64 V... | u32 V... | f32 V...   values, one word per i64, two u32 or f32 per word

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace dlfbuilder {

using Segments = std::vector<std::vector<uint64_t>>;

inline uint64_t structPointer(int32_t offset, uint16_t dataWords, uint16_t pointers)
{
    return uint64_t(uint32_t(offset) << 2) | (uint64_t(dataWords) << 32) | (uint64_t(pointers) << 48);
}

inline uint64_t listPointer(int32_t offset, unsigned sizeCode, uint32_t count)
{
    return uint64_t(uint32_t(offset) << 2) | 1 | (uint64_t(sizeCode & 7) << 32) | (uint64_t(count) << 35);
}

inline uint64_t farPointer(uint32_t segment, uint32_t pad, bool doubleFar)
{
    return 2 | (doubleFar ? 4 : 0) | (uint64_t(pad & 0x1FFFFFFF) << 3) | (uint64_t(segment) << 32);
}

// The element count sits where a struct pointer holds its offset.
inline uint64_t compositeTag(uint32_t count, uint16_t dataWords, uint16_t pointers)
{
    return structPointer(int32_t(count), dataWords, pointers);
}

inline void appendWord(QByteArray &bytes, uint64_t word)
{
    char le[8];
    qToLittleEndian(word, le);
    bytes.append(le, 8);
}

// The segment table (or the u32 values given for it, padded to a word), then the segments.
inline QByteArray frame(const Segments &segments, const std::vector<uint32_t> *table = nullptr)
{
    std::vector<uint32_t> header;
    if (table) {
        header = *table;
    } else {
        header.push_back(uint32_t(segments.size() - 1));
        for (const auto &segment : segments)
            header.push_back(uint32_t(segment.size()));
    }
    if (header.size() % 2)
        header.push_back(0);
    QByteArray bytes;
    for (size_t i = 0; i < header.size(); i += 2)
        appendWord(bytes, uint64_t(header[i]) | (uint64_t(header[i + 1]) << 32));
    for (const auto &segment : segments)
        for (uint64_t word : segment)
            appendWord(bytes, word);
    return bytes;
}

// Packs whole words: a zero word as 00 and a count of the zero words after it, a word without
// zero bytes as FF, the word, a count and that many following words with at most one zero byte
// copied as they are, any other word as its tag and its non-zero bytes.
inline QByteArray pack(const QByteArray &unpacked)
{
    const auto byteAt = [&](qsizetype word, int k) { return uint8_t(unpacked[word * 8 + k]); };
    const auto tagOf = [&](qsizetype word) {
        uint8_t tag = 0;
        for (int k = 0; k < 8; ++k)
            tag |= uint8_t(byteAt(word, k) != 0) << k;
        return tag;
    };
    const qsizetype words = unpacked.size() / 8;
    QByteArray out;
    for (qsizetype w = 0; w < words;) {
        const uint8_t tag = tagOf(w);
        out.append(char(tag));
        if (tag == 0x00) {
            qsizetype run = 0;
            while (run < 255 && w + 1 + run < words && tagOf(w + 1 + run) == 0)
                ++run;
            out.append(char(run));
            w += 1 + run;
        } else if (tag == 0xFF) {
            out.append(unpacked.mid(w * 8, 8));
            qsizetype run = 0;
            while (run < 255 && w + 1 + run < words && std::popcount(tagOf(w + 1 + run)) >= 7)
                ++run;
            out.append(char(run));
            out.append(unpacked.mid((w + 1) * 8, run * 8));
            w += 1 + run;
        } else {
            for (int k = 0; k < 8; ++k)
                if (tag & (1 << k))
                    out.append(char(byteAt(w, k)));
            ++w;
        }
    }
    return out;
}

namespace detail {

struct Item
{
    QString label;
    QStringList tokens;
    int segment = 0;
    int index = 0;
};

inline int wordsOf(const QStringList &tokens)
{
    const QString &op = tokens.first();
    const int values = int(tokens.size()) - 1;
    if (op == QLatin1String("zeros"))
        return values > 0 ? tokens[1].toInt() : 0;
    if (op == QLatin1String("i64"))
        return values;
    if (op == QLatin1String("u32") || op == QLatin1String("f32"))
        return (values + 1) / 2;
    return 1;
}

inline bool number(const QString &text, int64_t &value)
{
    bool ok = false;
    value = text.startsWith(QLatin1String("0x")) ? int64_t(text.mid(2).toULongLong(&ok, 16)) : text.toLongLong(&ok);
    return ok;
}

} // namespace detail

// The unpacked message of the text form; empty with *error set when the text is not understood.
inline QByteArray fromText(const QString &text, QString *error = nullptr)
{
    using detail::Item;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    std::vector<Item> items;
    QHash<QString, std::pair<int, int>> labels;
    std::vector<uint32_t> table;
    bool tableGiven = false;
    Segments segments;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QStringList tokens = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (tokens.first() == QLatin1String("segment")) {
            segments.emplace_back();
            continue;
        }
        if (tokens.first() == QLatin1String("table")) {
            tableGiven = true;
            for (qsizetype i = 1; i < tokens.size(); ++i) {
                int64_t value = 0;
                if (!detail::number(tokens[i], value))
                    return fail(QStringLiteral("bad table value: ") + tokens[i]);
                table.push_back(uint32_t(value));
            }
            continue;
        }
        if (segments.empty())
            return fail(QStringLiteral("an item before the first segment: ") + line);
        Item item;
        if (tokens.first().endsWith(QLatin1Char(':'))) {
            item.label = tokens.takeFirst().chopped(1);
            if (tokens.isEmpty())
                return fail(QStringLiteral("a label without an item: ") + line);
        }
        item.tokens = tokens;
        item.segment = int(segments.size()) - 1;
        item.index = int(segments.back().size());
        if (!item.label.isEmpty())
            labels.insert(item.label, {item.segment, item.index});
        segments.back().resize(segments.back().size() + size_t(detail::wordsOf(tokens)), 0);
        items.push_back(item);
    }

    for (const Item &item : items) {
        const QString &op = item.tokens.first();
        QHash<QString, int64_t> keys;
        QStringList args;
        for (qsizetype i = 1; i < item.tokens.size(); ++i) {
            const QString &token = item.tokens[i];
            int64_t value = 0;
            if (token.contains(QLatin1Char('='))) {
                if (!detail::number(token.section(QLatin1Char('='), 1), value))
                    return fail(QStringLiteral("bad value: ") + token);
                keys.insert(token.section(QLatin1Char('='), 0, 0), value);
            } else {
                args.append(token);
            }
        }
        // A label's word index, or a number as it stands.
        const auto place = [&](const QString &target, int64_t &value) {
            if (labels.contains(target)) {
                value = labels.value(target).second;
                return true;
            }
            return detail::number(target, value);
        };
        std::vector<uint64_t> &words = segments[size_t(item.segment)];
        uint64_t &word = words[size_t(item.index)];
        int64_t value = 0;
        if (op == QLatin1String("null") || op == QLatin1String("zeros")) {
        } else if (op == QLatin1String("word") && args.size() == 1) {
            bool ok = false;
            word = QString(args[0]).remove(QLatin1String("0x")).toULongLong(&ok, 16);
            if (!ok)
                return fail(QStringLiteral("bad word: ") + args[0]);
        } else if ((op == QLatin1String("struct") || op == QLatin1String("list")) && args.size() == 1) {
            if (!place(args[0], value))
                return fail(QStringLiteral("unknown target: ") + args[0]);
            const int32_t offset = int32_t(labels.contains(args[0]) ? value - (item.index + 1) : value);
            word = op == QLatin1String("struct") ? structPointer(offset, uint16_t(keys.value(QStringLiteral("data"))),
                                                                 uint16_t(keys.value(QStringLiteral("ptrs"))))
                                                 : listPointer(offset, unsigned(keys.value(QStringLiteral("size"))),
                                                               uint32_t(keys.value(QStringLiteral("count"))));
        } else if (op == QLatin1String("tag")) {
            word = compositeTag(uint32_t(keys.value(QStringLiteral("count"))),
                                uint16_t(keys.value(QStringLiteral("data"))),
                                uint16_t(keys.value(QStringLiteral("ptrs"))));
        } else if ((op == QLatin1String("far") || op == QLatin1String("doublefar")) && args.size() == 1) {
            int64_t segment = 0;
            if (!detail::number(args[0].section(QLatin1Char('.'), 0, 0), segment)
                || !place(args[0].section(QLatin1Char('.'), 1), value))
                return fail(QStringLiteral("bad far target: ") + args[0]);
            word = farPointer(uint32_t(segment), uint32_t(value), op == QLatin1String("doublefar"));
        } else if (op == QLatin1String("i64") || op == QLatin1String("u32") || op == QLatin1String("f32")) {
            for (qsizetype i = 0; i < args.size(); ++i) {
                uint64_t bits = 0;
                if (op == QLatin1String("f32")) {
                    bool ok = false;
                    const float f = args[i].toFloat(&ok);
                    if (!ok)
                        return fail(QStringLiteral("bad float: ") + args[i]);
                    bits = std::bit_cast<uint32_t>(f);
                } else if (!detail::number(args[i], value)) {
                    return fail(QStringLiteral("bad value: ") + args[i]);
                } else {
                    bits = uint64_t(value);
                }
                if (op == QLatin1String("i64"))
                    words[size_t(item.index + i)] = bits;
                else
                    words[size_t(item.index + i / 2)] |= (bits & 0xFFFFFFFF) << (32 * (i % 2));
            }
        } else {
            return fail(QStringLiteral("not understood: ") + item.tokens.join(QLatin1Char(' ')));
        }
    }
    if (segments.empty() && !tableGiven)
        return fail(QStringLiteral("no segment"));
    return frame(segments, tableGiven ? &table : nullptr);
}

// A sound single-segment recording as a writer lays it out: the root, the DataLog struct, the
// times, the channel list and then every channel's values.
inline QByteArray dataLog(const std::vector<int64_t> &times,
                          const std::vector<std::pair<uint32_t, std::vector<float>>> &channels)
{
    const int64_t t = int64_t(times.size());
    const int64_t c = int64_t(channels.size());
    std::vector<uint64_t> words;
    words.push_back(structPointer(0, 1, 4));
    words.insert(words.end(), {0, 0, 0, listPointer(1, 5, uint32_t(t)), listPointer(int32_t(t), 7, uint32_t(2 * c))});
    for (int64_t time : times)
        words.push_back(uint64_t(time));
    words.push_back(compositeTag(uint32_t(c), 1, 1));
    const int64_t valuesStart = 7 + t + 2 * c;
    int64_t next = valuesStart;
    for (int64_t i = 0; i < c; ++i) {
        const int64_t pointerAt = 7 + t + 2 * i + 1;
        const auto &values = channels[size_t(i)].second;
        words.push_back(channels[size_t(i)].first);
        words.push_back(listPointer(int32_t(next - (pointerAt + 1)), 4, uint32_t(values.size())));
        next += (int64_t(values.size()) + 1) / 2;
    }
    for (const auto &channel : channels) {
        const auto &values = channel.second;
        for (size_t k = 0; k < values.size(); k += 2) {
            uint64_t word = std::bit_cast<uint32_t>(values[k]);
            if (k + 1 < values.size())
                word |= uint64_t(std::bit_cast<uint32_t>(values[k + 1])) << 32;
            words.push_back(word);
        }
    }
    return frame({words});
}

// One segment: three samples of two channels.
inline const char *const basicText = R"(
segment
        struct dl data=1 ptrs=4
dl:     word 7
        null
        null
        list ts size=5 count=3
        list ch size=7 count=4
ts:     i64 0 10 -20
ch:     tag data=1 ptrs=1 count=2
        u32 256
        list v0 size=4 count=3
        u32 16777473
        list v1 size=4 count=3
v0:     f32 1.5 2 3
v1:     f32 -1 0 0.25
)";

// Four segments: the root behind a far pointer, the times behind a double-far one whose landing
// pad and content sit in two further segments, the values behind a far pointer.
inline const char *const segmentsText = R"(
segment
        far 1.root
segment
root:   struct dl data=1 ptrs=4
dl:     word 0
        null
        null
        doublefar 2.pad
        list ch size=7 count=2
ch:     tag data=1 ptrs=1 count=1
        u32 42
        far 2.vpad
segment
pad:    far 3.ts
        list 0 size=5 count=2
vpad:   list v size=4 count=2
v:      f32 0.5 -0.5
segment
ts:     i64 100 200
)";

} // namespace dlfbuilder
