#pragma once

// What the files of LogsDataPresenter share and nothing else reads: how long a toast stays, and
// the comparison of the set_ rule with the setter built on it.

#include "logsdatapresenter.h"
#include "propertysetter.h"

#include <algorithm>

namespace {

constexpr int kToastShortMs = 4000;
constexpr int kToastLongMs = 8000;

// Equality of the set_ rule: exact, so a NaN always differs; a list that shares its storage with
// the held one is the same list without its elements being looked at.
template<typename T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}

template<typename T>
bool sameValue(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    if (a.isSharedWith(b))
        return true;
    // Element by element: Qt compares lists of plain numbers byte-wise, where a NaN would equal
    // itself and 0.0 would differ from -0.0.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const T &x, const T &y) { return x == y; });
}

} // namespace

template<typename T, typename Signal>
bool LogsDataPresenter::store(T &field, const T &value, Signal changed)
{
    return assignAndNotify(this, field, value, changed, [](const T &a, const T &b) { return sameValue(a, b); });
}
