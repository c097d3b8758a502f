/*
 * Looks up records of a database by a linear scan and returns a pointer into the caller's lists,
 * or null when nothing matches. The four find functions share the template firstOf and differ only
 * in the list and the field compared.
 */
#include "dbcdatabase.h"

#include <algorithm>

namespace {

// The result points at the list's own element, so it holds only until the list is changed or
// destroyed.
template<typename List, typename Predicate>
auto firstOf(const List &list, Predicate predicate) -> decltype(&*list.begin())
{
    const auto it = std::find_if(list.begin(), list.end(), predicate);
    return it == list.end() ? nullptr : &*it;
}

} // namespace

const DbcMessage *findMessageById(const DbcDatabase &database, std::uint32_t id)
{
    return firstOf(database.messages, [id](const DbcMessage &m) { return m.id == id; });
}

const DbcMessage *findMessageByName(const DbcDatabase &database, const std::string &name)
{
    return firstOf(database.messages, [&name](const DbcMessage &m) { return m.name == name; });
}

const DbcSignal *findSignal(const DbcMessage &message, const std::string &name)
{
    return firstOf(message.signals, [&name](const DbcSignal &s) { return s.name == name; });
}

const DbcValueTable *findValueTable(const DbcDatabase &database, const std::string &name)
{
    return firstOf(database.valueTables, [&name](const DbcValueTable &t) { return t.name == name; });
}

bool hasMultiplexor(const DbcMessage &message)
{
    return std::any_of(message.signals.begin(), message.signals.end(),
                       [](const DbcSignal &s) { return s.multiplexKind == DbcMultiplexKind::Multiplexor; });
}
