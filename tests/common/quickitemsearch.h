#pragma once

#include <QQuickItem>

#include <functional>

// The first item, depth first from `from` itself, that `wanted` accepts; null when none does.
inline QQuickItem *findItem(QQuickItem *from, const std::function<bool(QQuickItem *)> &wanted)
{
    if (!from)
        return nullptr;
    if (wanted(from))
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findItem(child, wanted))
            return found;
    return nullptr;
}
