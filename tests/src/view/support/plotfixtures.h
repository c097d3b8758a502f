#pragma once

// Small inputs the plot tests build by hand.

#include "logbar.h"

#include <initializer_list>

// One bar holding exactly these (x, value) points, in the order given.
inline LogBar barOf(std::initializer_list<QPointF> points)
{
    LogBar bar;
    for (const QPointF &p : points)
        bar.addPoint(p);
    return bar;
}
