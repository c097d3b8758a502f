#pragma once

// The track surface mesh of the track map's scene: follows a track map item and shows its
// surface triangles.

#include "trackgeometry.h"

#include <QPointer>

class TrackMap;

class Track3DSurface : public TrackGeometry
{
    Q_OBJECT
    Q_PROPERTY(QObject *trackMapQObject READ trackMapQObject WRITE set_trackMapQObject NOTIFY trackMapQObjectChanged)

public:
    explicit Track3DSurface(Qt3DCore::QNode *parent = nullptr);
    ~Track3DSurface() override;

    QObject *trackMapQObject() const { return m_trackMapQObject; }

signals:
    void trackMapQObjectChanged(QObject *trackMapQObject);

public slots:
    bool set_trackMapQObject(QObject *trackMapQObject);
    void trackTrianglesChanged(QList<TrackTriangulation::Triangle> trackSurfaceTriangles);

private:
    void attachTrackMap(QObject *trackMapQObject);

    QPointer<QObject> m_trackMapQObject;
    QPointer<TrackMap> m_trackMap;
};
