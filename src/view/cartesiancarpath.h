#pragma once

// A car path placed in the track map's local frame (x east, y up, z south, metres); a NaN point
// is a gap.

#include <QList>
#include <QVector3D>

using CartesianCarPath = QList<QVector3D>;
// Several paths in that frame, such as a track's edges.
using CartesianTrackPaths = QList<CartesianCarPath>;

// Same size and every point equal component by component; a NaN component never equals.
inline bool cartesianCarPathPointsEqual(const CartesianCarPath &a, const CartesianCarPath &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVector3D &p = a.at(i);
        const QVector3D &q = b.at(i);
        if (!(p.x() == q.x() && p.y() == q.y() && p.z() == q.z()))
            return false;
    }
    return true;
}

// The same, or the same shared data (a list compared with itself).
inline bool cartesianCarPathsEqual(const CartesianCarPath &a, const CartesianCarPath &b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || cartesianCarPathPointsEqual(a, b);
}
