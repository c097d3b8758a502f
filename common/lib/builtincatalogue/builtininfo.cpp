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

void checkBuiltinCall(uint16_t id, int count, BuiltinKind kind, const char *unknownMessage)
{
    if (id >= builtinCount || builtinTable[id].kind != kind)
        throw std::runtime_error(unknownMessage);
    const BuiltinInfo &info = builtinTable[id];
    if (count < info.minArgs || count > info.maxArgs)
        throw std::runtime_error(builtinArgumentCountError);
}
