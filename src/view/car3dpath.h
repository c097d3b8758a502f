#pragma once

// A car path mesh of the track map's scene: a level ribbon as wide as the car along the path.

#include "cartesiancarpath.h"
#include "trackgeometry.h"

class Car3DPath : public TrackGeometry
{
    Q_OBJECT
    Q_PROPERTY(CartesianCarPath cartesianCarPath READ cartesianCarPath WRITE set_cartesianCarPath NOTIFY
                   cartesianCarPathChanged)
    Q_PROPERTY(double pathWidth READ pathWidth WRITE set_pathWidth NOTIFY pathWidthChanged)

public:
    explicit Car3DPath(Qt3DCore::QNode *parent = nullptr);
    ~Car3DPath() override;

    CartesianCarPath cartesianCarPath() const { return m_cartesianCarPath; }
    double pathWidth() const { return m_pathWidth; }

signals:
    void cartesianCarPathChanged(CartesianCarPath cartesianCarPath);
    void pathWidthChanged(double pathWidth);

public slots:
    bool set_cartesianCarPath(CartesianCarPath cartesianCarPath);
    bool set_pathWidth(double pathWidth);
    void carPathChanged();

private:
    CartesianCarPath m_cartesianCarPath;
    double m_pathWidth = 0.0;
};
