#include "track3dsurface.h"

#include "propertysetter.h"
#include "trackmap.h"

Track3DSurface::Track3DSurface(Qt3DCore::QNode *parent) : TrackGeometry(parent)
{
    connect(this, &Track3DSurface::trackMapQObjectChanged, this, &Track3DSurface::attachTrackMap);
}

Track3DSurface::~Track3DSurface() = default;

bool Track3DSurface::set_trackMapQObject(QObject *trackMapQObject)
{
    return assignAndNotify(this, m_trackMapQObject, trackMapQObject, &Track3DSurface::trackMapQObjectChanged);
}

void Track3DSurface::trackTrianglesChanged(QList<TrackTriangulation::Triangle> trackSurfaceTriangles)
{
    updateTriangles(std::move(trackSurfaceTriangles));
}

void Track3DSurface::attachTrackMap(QObject *trackMapQObject)
{
    if (m_trackMap)
        disconnect(m_trackMap, nullptr, this, nullptr);
    // Anything but a track map detaches and leaves the last mesh in place.
    m_trackMap = qobject_cast<TrackMap *>(trackMapQObject);
    if (!m_trackMap)
        return;
    // Queued: the map publishes mid-update, and the mesh follows one event-loop turn later.
    connect(m_trackMap, &TrackMap::trackSurfaceTrianglesChanged, this, &Track3DSurface::trackTrianglesChanged,
            Qt::QueuedConnection);
    trackTrianglesChanged(m_trackMap->trackSurfaceTriangles());
}
