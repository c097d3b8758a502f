#pragma once

// The in-memory form of a CAN database in the DBC text format. Plain values only: records own
// their lists, and cross references (a signal group's message and signals) are by id and name.
// Standard C++ only, so the parser and writer serve tools without Qt as well.

#include <cstdint>
#include <string>
#include <vector>

enum class DbcMultiplexKind : std::int32_t {
    None = 0,
    Multiplexor = 1, // the switch, "M" in text
    Multiplexed = 2, // present for one switch value, "m<value>" in text
};

// Stored as read; the codec treats exactly Intel as Intel and every other value as Motorola.
enum class DbcByteOrder : std::int32_t {
    Motorola = 0,
    Intel = 1,
};

struct DbcValueDescription
{
    std::int64_t value = 0;
    std::string description;

    friend bool operator==(const DbcValueDescription &, const DbcValueDescription &) = default;
};

struct DbcSignal
{
    std::string name;
    DbcMultiplexKind multiplexKind = DbcMultiplexKind::None;
    std::uint32_t multiplexValue = 0;
    // Intel: the least significant bit; Motorola: the most significant bit (DBC bit numbering).
    std::uint32_t startBit = 0;
    std::uint32_t length = 0;
    DbcByteOrder byteOrder = DbcByteOrder::Intel;
    bool isSigned = false;
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::string unit;
    std::vector<std::string> receivers;
    std::string comment;
    std::vector<DbcValueDescription> valueDescriptions;
    std::string typeName;
    // The raw bits hold an IEEE single (length 32) or double (length 64).
    bool isFloat = false;

    friend bool operator==(const DbcSignal &, const DbcSignal &) = default;
};

// Qt defines `signals` as a keyword macro; the field keeps its name, so the record is declared with
// the macro set aside, and a translation unit that includes Qt and reads the field undefines it
// after its includes.
#pragma push_macro("signals")
#undef signals

struct DbcMessage
{
    // Without the extended-frame flag: 11 bits, or 29 for an extended frame.
    std::uint32_t id = 0;
    bool isExtended = false;
    std::string name;
    std::uint8_t size = 8;
    std::string transmitter;
    std::vector<DbcSignal> signals;
    std::string comment;

    friend bool operator==(const DbcMessage &, const DbcMessage &) = default;
};

#pragma pop_macro("signals")

struct DbcValueTable
{
    std::string name;
    std::vector<DbcValueDescription> descriptions;

    friend bool operator==(const DbcValueTable &, const DbcValueTable &) = default;
};

struct DbcSignalGroup
{
    std::uint32_t messageId = 0; // without the extended-frame flag
    std::string name;
    std::uint32_t repetitions = 1;
    std::vector<std::string> signalNames;

    friend bool operator==(const DbcSignalGroup &, const DbcSignalGroup &) = default;
};

struct DbcDatabase
{
    std::string version;
    std::vector<std::string> nodes;
    std::string comment;
    std::vector<DbcMessage> messages;
    std::vector<DbcValueTable> valueTables;
    std::vector<DbcSignalGroup> signalGroups;

    friend bool operator==(const DbcDatabase &, const DbcDatabase &) = default;
};

struct DbcParseError
{
    std::string message;
    int line = 0; // 1-based line where parsing stopped; 0 when the file could not be read
};

struct DbcDecodedSignal
{
    std::string name;
    double physical = 0.0;
    std::uint64_t raw = 0;
};

// Exact, case-sensitive comparison of bytes; the first match in list order wins.
const DbcMessage *findMessageById(const DbcDatabase &database, std::uint32_t id);
const DbcMessage *findMessageByName(const DbcDatabase &database, const std::string &name);
const DbcSignal *findSignal(const DbcMessage &message, const std::string &name);
const DbcValueTable *findValueTable(const DbcDatabase &database, const std::string &name);
bool hasMultiplexor(const DbcMessage &message);
