/*
 * Generates DBC databases in memory, either small and varied from a seed or large and regular for
 * load. Values come from one pseudo-random engine passed by reference through the helpers, so each
 * draw shifts what later draws return and the order of calls is part of the result. Small
 * databases are built from the top down: nodes, then messages with their signals, then value
 * tables and signal groups. The large one uses randomness only for factors and offsets; its names,
 * ids and layout follow from the loop counters.
 */
#pragma once

// Seeded DBC databases for tests, benchmarks and fuzz seeds. randomDatabase builds only what the
// writer can carry through its own text: word names, texts without quotes or line breaks, unique
// message ids and signal names, non-empty value tables, receivers and nodes, no type names, and
// numbers of at most 12 significant digits.

#include "dbcdatabase.h"
#include "dbcparser.h"
#include "dbcwriter.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>

// Qt's `signals` keyword macro is set aside here, so the header serves Qt and plain files alike.
#pragma push_macro("signals")
#undef signals

namespace DbcSynth {

// Holds the engine state behind every draw. The same seed repeats a sequence with the same
// standard library, but the standard leaves the distribution's algorithm open, so another library
// may give other values.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) { }

    // The distribution includes both ends, hence n - 1: below(4) gives 0 to 3. n must be at least
    // 1, since 0 would wrap to the largest 64-bit value.
    std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(m_engine); }
    bool chance(int percent) { return below(100) < std::uint64_t(percent); }
    std::uint32_t any32() { return std::uint32_t(m_engine()); }
    std::int64_t any64() { return std::int64_t((std::uint64_t(m_engine()) << 32) | m_engine()); }

    std::string word()
    {
        static const char first[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
        static const char rest[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789";
        // sizeof counts the terminating null, so 1 is taken off to keep it out of the words. The
        // first character comes from the set without digits; up to 11 more follow, giving 1 to 12
        // characters.
        std::string w(1, first[below(sizeof first - 1)]);
        for (std::uint64_t n = below(12); n > 0; --n)
            w += rest[below(sizeof rest - 1)];
        return w;
    }

    // Printable ASCII without the double quote, now and then a Windows-1252 degree sign or umlaut.
    std::string text(int maximum = 24)
    {
        std::string t;
        for (std::uint64_t n = below(std::uint64_t(maximum) + 1); n > 0; --n) {
            if (chance(4)) {
                t += chance(50) ? '\xB0' : '\xE4';
                continue;
            }
            // 95 values from the space reach '~' (32 + 94 = 126), the last printable ASCII
            // character.
            char c = char(' ' + below(95));
            t += c == '"' ? '\'' : c;
        }
        return t;
    }

    // A number as the writer leaves it: 12 significant digits read back.
    double number()
    {
        double x;
        switch (below(4)) {
        case 0:
            x = double(std::int64_t(below(2001)) - 1000);
            break;
        case 1:
            x = double(below(1000000)) / 1024.0;
            break;
        default:
            // Reached by two of the four cases: a fraction in [0, 1) scaled by a power of ten from
            // -15 to 24, so very small and very large magnitudes both occur.
            x = (double(below(1u << 30)) / double(1u << 30)) * std::pow(10.0, double(below(40)) - 15.0);
            break;
        }
        if (chance(30))
            x = -x;
        double normalised = 0.0;
        // Without this round trip a comparison after writing and parsing could fail: 999999 / 1024
        // is 976.5615234375, which has 13 digits.
        DbcText::parseDoubleExact(formatDbcNumber(x), normalised);
        return normalised;
    }

private:
    std::mt19937 m_engine;
};

// Draws again until the word is new to `taken`, and records it there. The caller chooses the scope
// of uniqueness by how long it keeps the set.
inline std::string uniqueWord(Random &random, std::set<std::string> &taken)
{
    for (;;) {
        std::string w = random.word();
        if (taken.insert(w).second)
            return w;
    }
}

inline std::vector<DbcValueDescription> descriptions(Random &random, int minimum)
{
    std::vector<DbcValueDescription> list;
    // Gives minimum to minimum + 3 entries. Half the values on average lie in -8 to 55, the rest
    // span 64 bits; repeated values are not filtered out.
    for (std::uint64_t n = std::uint64_t(minimum) + random.below(4); n > 0; --n)
        list.push_back({random.chance(50) ? std::int64_t(random.below(64)) - 8 : random.any64(), random.text(16)});
    return list;
}

inline std::vector<std::string> words(Random &random, int minimum, int maximum)
{
    std::vector<std::string> list;
    // Both limits are inclusive, and maximum must not be below minimum. Words may repeat within
    // the list.
    for (std::uint64_t n = std::uint64_t(minimum) + random.below(std::uint64_t(maximum - minimum + 1)); n > 0; --n)
        list.push_back(random.word());
    return list;
}

inline DbcSignal randomSignal(Random &random, std::string name)
{
    DbcSignal s;
    s.name = std::move(name);
    switch (random.below(4)) {
    case 0:
        s.multiplexKind = DbcMultiplexKind::Multiplexor;
        break;
    case 1:
        s.multiplexKind = DbcMultiplexKind::Multiplexed;
        s.multiplexValue = random.chance(50) ? std::uint32_t(random.below(16)) : random.any32();
        break;
    default:
        break;
    }
    s.startBit = random.chance(80) ? std::uint32_t(random.below(64)) : random.any32();
    // The max keeps a wide draw of 0 from becoming a zero length; other wide draws may run far
    // past 64 bits.
    s.length = random.chance(80) ? std::uint32_t(1 + random.below(64)) : std::max<std::uint32_t>(1, random.any32());
    s.byteOrder = random.chance(50) ? DbcByteOrder::Intel : DbcByteOrder::Motorola;
    s.isSigned = random.chance(50);
    s.factor = random.number();
    s.offset = random.number();
    // Drawn independently, so the minimum may exceed the maximum.
    s.minimum = random.number();
    s.maximum = random.number();
    s.unit = random.text(6);
    s.receivers = words(random, 1, 3);
    if (random.chance(40))
        s.comment = random.text();
    if (random.chance(40))
        s.valueDescriptions = descriptions(random, 1);
    s.isFloat = random.chance(15);
    return s;
}

inline DbcDatabase randomDatabase(std::uint32_t seed)
{
    Random random(seed);
    DbcDatabase db;
    if (random.chance(80))
        db.version = random.text(12);
    db.nodes = words(random, 1, 4);
    if (random.chance(50))
        db.comment = random.text();
    std::set<std::uint32_t> ids;
    for (std::uint64_t n = random.below(8); n > 0; --n) {
        DbcMessage m;
        m.isExtended = random.chance(40);
        // Standard ids stay below 2048 (11 bits), extended ones below 0x20000000 (29 bits). Both
        // kinds share one set, so the same number is not used once as standard and once as
        // extended.
        do {
            m.id = std::uint32_t(m.isExtended ? random.below(0x20000000) : random.below(2048));
        } while (!ids.insert(m.id).second);
        m.name = random.word();
        m.size = std::uint8_t(random.below(256));
        if (random.chance(80))
            m.transmitter = random.word();
        // A new set for each message: signal names are unique within a message but may recur in
        // another.
        std::set<std::string> names;
        for (std::uint64_t k = random.below(6); k > 0; --k)
            m.signals.push_back(randomSignal(random, uniqueWord(random, names)));
        if (random.chance(40))
            m.comment = random.text();
        db.messages.push_back(std::move(m));
    }
    for (std::uint64_t n = random.below(3); n > 0; --n)
        db.valueTables.push_back({random.word(), descriptions(random, 1)});
    // The message id is drawn freely and need not belong to a message in the database.
    for (std::uint64_t n = random.below(3); n > 0; --n)
        db.signalGroups.push_back(
            {std::uint32_t(random.below(0x20000000)), random.word(), random.any32(), words(random, 0, 3)});
    return db;
}

// The size of a large production database: messages of eight signals, a comment or value
// descriptions on part of them.
inline DbcDatabase largeDatabase(int messageCount = 5000, int signalsPerMessage = 8, int describedSignals = 20000)
{
    Random random(4242);
    DbcDatabase db;
    db.version = "1.0";
    db.nodes = {"ECU", "Dash", "Logger", "Gateway"};
    int described = 0;
    for (int i = 0; i < messageCount; ++i) {
        DbcMessage m;
        // The first 2000 ids fit the 11-bit range; from there on they are extended, so message
        // 2000 gets 0x18000000 + 2000.
        m.isExtended = i >= 2000;
        m.id = std::uint32_t(m.isExtended ? 0x18000000 + i : i);
        m.name = "Message_" + std::to_string(i);
        m.transmitter = db.nodes[std::size_t(i) % db.nodes.size()];
        for (int k = 0; k < signalsPerMessage; ++k) {
            DbcSignal s;
            s.name = "Signal_" + std::to_string(i) + "_" + std::to_string(k);
            s.startBit = std::uint32_t(k * 8);
            s.length = 8;
            s.byteOrder = k % 2 ? DbcByteOrder::Motorola : DbcByteOrder::Intel;
            s.isSigned = k % 3 == 0;
            s.factor = random.number();
            s.offset = random.number();
            s.minimum = -1000;
            s.maximum = 6553.5;
            // The literal is split because a hex escape takes every hex digit that follows, and C
            // would be read as part of it.
            s.unit = k % 2 ? "km/h"
                           : "\xB0"
                             "C";
            s.receivers = {"Dash", "Logger"};
            // Descriptions go to the earliest signals until the quota is used up. With the
            // defaults, 20000 / 8 fills the first 2500 messages, alternating value descriptions
            // and comments, 10000 of each.
            if (described < describedSignals) {
                if (described % 2)
                    s.comment = "Measured at the sensor, filtered " + std::to_string(k) + " ms";
                else
                    s.valueDescriptions = {{0, "Off"}, {1, "On"}, {-1, "Fault"}};
                ++described;
            }
            m.signals.push_back(std::move(s));
        }
        db.messages.push_back(std::move(m));
    }
    return db;
}

} // namespace DbcSynth

#pragma pop_macro("signals")
