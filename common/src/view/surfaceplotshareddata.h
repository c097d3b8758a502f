#pragma once

#include <QList>
#include <QMatrix4x4>
#include <QMutex>
#include <QString>
#include <QVector3D>

#include <cmath>
#include <limits>

// A breakpoint table as the surface plot draws it. The lists are implicitly shared, so copying a
// grid under the lock copies no elements.
struct SurfaceGrid
{
    QList<float> columnHeaders;
    QList<float> rowHeaders;
    // values[column][row]
    QList<QList<float>> values;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool valid = false;
};

struct SurfaceViewState
{
    SurfaceGrid grid;
    double rotation = 0.0;
    double tilt = -30.0;
    double zoom = 1.0;
};

// What the item, its renderer and its overlay share; every access holds the mutex.
struct SurfacePlotSharedData
{
    QMutex mutex;
    SurfaceViewState view;
    int selX1 = -1;
    int selY1 = -1;
    int selX2 = -1;
    int selY2 = -1;
    double activeX = std::numeric_limits<double>::quiet_NaN();
    double activeY = std::numeric_limits<double>::quiet_NaN();
    QString captionX;
    QString captionY;
};

// A table of one row or one column is drawn as a band two deep: the single row (column) is
// repeated at axis positions 0 and 1. A grid that is not valid comes back unchanged.
SurfaceGrid expandedSurfaceGrid(const SurfaceGrid &grid);

// Spans of the axes (1 unless the first header lies below the last) and the value range.
struct SurfaceSpans
{
    float column = 1.0f;
    float row = 1.0f;
    float range = 1.0f;
};
SurfaceSpans surfaceSpans(const SurfaceGrid &grid);

// The plot-space position of vertex (column, row): axes placed by their header values, the height
// unclamped, 0.5 when the value range is empty.
QVector3D surfaceVertex(const SurfaceGrid &grid, const SurfaceSpans &spans, int column, int row);
// A value as a height on 0..1 (0 for NaN), 0.5 when the value range is empty.
float clampedSurfaceHeight(double value, float minValue, float range);

QMatrix4x4 buildViewMatrix(double zoom, double tilt, double rotation, double aspect);
// Item x and y of a plot-space point, with its depth as z.
QVector3D projectToItem(const QMatrix4x4 &matrix, const QVector3D &point, double width, double height);

// Doubles equal within a relative 1e-12 around 1, NaN equal to NaN: the plot's setters compare so.
bool surfaceFuzzyEqual(double a, double b);

// Bounds the value range of a grid: the smallest and largest finite-compared cells, the maximum
// at least the minimum + 1. NaN cells never count.
void updateSurfaceRange(SurfaceGrid &grid);
