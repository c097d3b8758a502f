#pragma once

#include "kavoriid.h"

#include <QList>
#include <QMap>

// One sample of a computed channel: x is the log time stamp in microseconds, y the value.
struct ChannelSeriesPoint
{
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const ChannelSeriesPoint &a, const ChannelSeriesPoint &b)
    {
        return a.x == b.x && a.y == b.y;
    }
    friend bool operator!=(const ChannelSeriesPoint &a, const ChannelSeriesPoint &b) { return !(a == b); }
};

Q_DECLARE_TYPEINFO(ChannelSeriesPoint, Q_PRIMITIVE_TYPE);

// Computed channels by id, each series in ascending x. Implicitly shared, so handing a series
// from one map to another copies no points.
using ChannelSeriesMap = QMap<KavoriId, QList<ChannelSeriesPoint>>;

// Constant values the user set for channels, by id.
using ChannelConstantOverrides = QMap<KavoriId, double>;
