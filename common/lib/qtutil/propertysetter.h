#pragma once

// The set_ rule of every property: store only a different value and say so. Comparison is exact,
// so a NaN never equals and always counts as a change.

template<typename T>
bool assignIfChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// The same, then the property's changed signal with the stored value.
template<typename Object, typename T, typename Signal>
bool assignAndNotify(Object *object, T &field, const T &value, Signal changed)
{
    if (!assignIfChanged(field, value))
        return false;
    emit(object->*changed)(field);
    return true;
}
