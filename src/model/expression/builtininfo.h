#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class BuiltinKind : uint8_t { Pure = 0, Stateful = 1, Timed = 2 };

// One row of the builtin catalogue shared by the parser, the compiler, the machine and the editor's
// completion list. `args` is the argument hint the completion list shows.
struct BuiltinInfo
{
    uint16_t id;
    BuiltinKind kind;
    std::string_view ns;
    std::string_view name;
    int32_t minArgs;
    int32_t maxArgs;
    std::string_view args;
};

inline constexpr uint16_t builtinCount = 75;

// Exact, case-sensitive match of both texts; the first row in identifier order wins.
std::optional<uint16_t> findBuiltin(std::string_view ns, std::string_view name);

// `id` must be below builtinCount (an identity findBuiltin produced or a compiled program holds).
const BuiltinInfo &builtinInfo(uint16_t id);

// The catalogue in identifier order, builtinCount rows.
const BuiltinInfo *builtinCatalogue();
