// Helpers shared by the pieces of LogDataModel (logdatamodel_*.cpp); included by those only.
#pragma once

#include "logdatamodel.h"

#include <QList>

namespace {

QList<DistanceTimePair> toPairs(const DistanceTimePoints &points)
{
    QList<DistanceTimePair> pairs;
    pairs.reserve(points.size());
    for (const QPointF &p : points)
        pairs.append({p.x(), p.y()});
    return pairs;
}

} // namespace
