/*
 * Looks builtins up by a linear scan of the header's table, and proves at compile time that each
 * row's id equals its position, so indexing by id finds the right row.
 */
#include "builtininfo.h"

#include <stdexcept>

namespace {

constexpr bool identitiesMatchPositions()
{
    for (uint16_t i = 0; i < builtinCount; ++i) {
        if (builtinTable[i].id != i)
            return false;
    }
    return true;
}
static_assert(identitiesMatchPositions());

} // namespace

std::optional<uint16_t> findBuiltin(std::string_view ns, std::string_view name)
{
    for (const BuiltinInfo &row : builtinTable) {
        if (row.ns == ns && row.name == name)
            return row.id;
    }
    return std::nullopt;
}

void throwBuiltinCallError(const char *message)
{
    throw std::runtime_error(message);
}
