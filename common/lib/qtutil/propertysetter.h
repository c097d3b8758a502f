#pragma once

#include <QObject>

#include <functional>
#include <type_traits>

// The set_ rule of every property: store only a different value and say so. Comparison is the
// type's own ==: exact for a number, so a NaN never equals and always counts as a change, and -0.0
// equals 0.0. A QList of numbers compares its elements' bytes instead, so there a NaN equals a NaN
// of the same bits and -0.0 differs from 0.0. A property whose values are the same by another
// rule passes that rule as `same(held, value)`. The value is compared and stored as it
// comes, as a setter written out would do it (a plain pointer against a QPointer field, say).

template<typename T, typename V, typename Same = std::equal_to<>>
bool assignIfChanged(T &field, const V &value, Same same = {})
{
    if (same(field, value))
        return false;
    field = value;
    return true;
}

// The same, then the property's changed signal: with the stored value, or with nothing where the
// signal takes nothing.
template<typename Object, typename T, typename V, typename Signal, typename Same = std::equal_to<>>
bool assignAndNotify(Object *object, T &field, const V &value, Signal changed, Same same = {})
{
    if (!assignIfChanged(field, value, same))
        return false;
    if constexpr (std::is_invocable_v<Signal, Object *, const T &>)
        emit(object->*changed)(field);
    else
        emit(object->*changed)();
    return true;
}
