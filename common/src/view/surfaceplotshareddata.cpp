/*
 * Holds the geometry that drawing and mouse picking have in common, so that a cell is picked where
 * it is drawn. A grid is first expanded to at least two rows and columns, then measured by
 * surfaceSpans, and its cells become points in a unit cube that buildViewMatrix and projectToItem
 * carry to item pixels. The functions keep no state and take no lock.
 */
#include "surfaceplotshareddata.h"

#include <algorithm>

SurfaceGrid expandedSurfaceGrid(const SurfaceGrid &grid)
{
    SurfaceGrid out = grid;
    if (!out.valid)
        return out;
    // Rows go first so that a single cell works too: {{7}} becomes {{7, 7}}, and the column step
    // then repeats that to give 2 by 2.
    if (out.rowHeaders.size() == 1) {
        out.rowHeaders = {0.0f, 1.0f};
        for (QList<float> &column : out.values) {
            const float first = column.isEmpty() ? 0.0f : column.first();
            column = {first, first};
        }
    }
    if (out.columnHeaders.size() == 1) {
        out.columnHeaders = {0.0f, 1.0f};
        const QList<float> first = out.values.isEmpty() ? QList<float>(out.rowHeaders.size(), 0.0f) : out.values.first();
        out.values = {first, first};
    }
    return out;
}

SurfaceSpans surfaceSpans(const SurfaceGrid &grid)
{
    SurfaceSpans spans;
    // A span that is not positive keeps its default of 1, so surfaceVertex never divides by zero.
    if (!grid.columnHeaders.isEmpty() && grid.columnHeaders.first() < grid.columnHeaders.last())
        spans.column = grid.columnHeaders.last() - grid.columnHeaders.first();
    if (!grid.rowHeaders.isEmpty() && grid.rowHeaders.first() < grid.rowHeaders.last())
        spans.row = grid.rowHeaders.last() - grid.rowHeaders.first();
    spans.range = grid.maxValue - grid.minValue;
    return spans;
}

QVector3D surfaceVertex(const SurfaceGrid &grid, const SurfaceSpans &spans, int column, int row)
{
    const float x = (grid.columnHeaders.at(column) - grid.columnHeaders.first()) / spans.column;
    const float y = (grid.rowHeaders.at(row) - grid.rowHeaders.first()) / spans.row;
    const float z = spans.range > 0.0f ? (grid.values.at(column).at(row) - grid.minValue) / spans.range : 0.5f;
    return {x, y, z};
}

float clampedSurfaceHeight(double value, float minValue, float range)
{
    // Written as a negation so that a NaN range also takes the middle height.
    if (!(range > 0.0f))
        return 0.5f;
    const double z = (value - double(minValue)) / double(range);
    return std::isnan(z) ? 0.0f : float(std::clamp(z, 0.0, 1.0));
}

QMatrix4x4 buildViewMatrix(double zoom, double tilt, double rotation, double aspect)
{
    QMatrix4x4 projection;
    projection.perspective(45.0f, float(aspect), 0.001f, 10.0f);
    QMatrix4x4 view;
    view.lookAt(QVector3D(0, 0, 2), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    // The calls apply to a point from the last to the first: y becomes 1 - y, the cube is centred
    // on the origin, turned about z, tilted about x, then scaled.
    QMatrix4x4 model;
    model.scale(float(zoom));
    model.rotate(float(tilt), 1, 0, 0);
    model.rotate(float(rotation), 0, 0, 1);
    model.translate(-0.5f, -0.5f, -0.5f);
    model.scale(1, -1, 1);
    model.translate(0, -1, 0);
    return projection * view * model;
}

QVector3D projectToItem(const QMatrix4x4 &matrix, const QVector3D &point, double width, double height)
{
    QVector4D clip = matrix * QVector4D(point, 1.0f);
    // A point level with the camera has w near 0 and is left undivided.
    if (std::abs(clip.w()) > 0.00001f)
        clip /= clip.w();
    // Item y grows downwards while clip y grows upwards, hence 1 - y.
    return {float((clip.x() + 1.0) * 0.5 * width), float((1.0 - clip.y()) * 0.5 * height), clip.z()};
}

bool surfaceFuzzyEqual(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    const double p = a + 1.0;
    const double q = b + 1.0;
    return std::abs(p - q) * 1e12 <= std::min(std::abs(p), std::abs(q));
}

void updateSurfaceRange(SurfaceGrid &grid)
{
    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    for (const QList<float> &column : std::as_const(grid.values)) {
        for (const float v : column) {
            if (v < lowest)
                lowest = v;
            if (v > highest)
                highest = v;
        }
    }
    grid.minValue = lowest;
    // Cells that are all 5 give the range 5 to 6, while 5 and 5.2 keep their own.
    grid.maxValue = lowest < highest ? highest : lowest + 1.0f;
}
