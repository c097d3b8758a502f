#include "car3dpath.h"

#include "propertysetter.h"

Car3DPath::Car3DPath(Qt3DCore::QNode *parent) : TrackGeometry(parent)
{
    // Queued, so a binding that writes both properties settles before the ribbon is rebuilt.
    connect(this, &Car3DPath::cartesianCarPathChanged, this, &Car3DPath::carPathChanged, Qt::QueuedConnection);
    connect(this, &Car3DPath::pathWidthChanged, this, &Car3DPath::carPathChanged, Qt::QueuedConnection);
}

Car3DPath::~Car3DPath() = default;

bool Car3DPath::set_cartesianCarPath(CartesianCarPath cartesianCarPath)
{
    // Element by element even for shared data, so a path holding a NaN always counts as new.
    if (cartesianCarPathPointsEqual(m_cartesianCarPath, cartesianCarPath))
        return false;
    m_cartesianCarPath = std::move(cartesianCarPath);
    emit cartesianCarPathChanged(m_cartesianCarPath);
    return true;
}

bool Car3DPath::set_pathWidth(double pathWidth)
{
    return assignAndNotify(this, m_pathWidth, pathWidth, &Car3DPath::pathWidthChanged);
}

void Car3DPath::carPathChanged()
{
    QList<TrackTriangulation::Triangle> triangles;
    if (!m_cartesianCarPath.isEmpty() && m_pathWidth > 0)
        triangles = TrackTriangulation::triangulatePath(m_cartesianCarPath, float(m_pathWidth));
    updateTriangles(std::move(triangles));
}
