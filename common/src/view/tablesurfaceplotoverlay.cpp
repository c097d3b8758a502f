/*
 * Paints the lines and text that lie over the surface, in three steps. paint first takes a
 * snapshot of the shared state under its mutex, then buildScene turns that snapshot into item
 * coordinates, and last the painter draws the result from back to front. buildScene is static and
 * works from its arguments alone, so the geometry can be computed without a painter or a live
 * item. Positions are worked out in a unit box, with both axes and the height on 0..1, and then
 * projected.
 */
#include "tablesurfaceplotoverlay.h"

#include <QFontMetricsF>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The floor of the box is at height 0, so negative heights put the text below it. Captions sit
// deeper than labels, which keeps the two rows of text apart.
constexpr double labelDepth = -0.07;
constexpr double captionDepth = -0.12;

// Where value a lies between the first and last header, on 0..1; NaN (equal ends) gives 0.
double axisFraction(double value, const QList<float> &headers)
{
    // A single header has no span to measure against, so the point goes to the middle of the axis.
    if (headers.size() < 2)
        return 0.5;
    // With headers from 1000 to 5000, a value of 2000 gives 0.25 and 6000 gives 1.25, which is
    // clamped to 1. Descending headers work too, because numerator and denominator then change
    // sign together.
    const double f = (value - double(headers.first())) / (double(headers.last()) - double(headers.first()));
    // NaN has to be tested first: std::clamp would hand it back unchanged, and the caller converts
    // the result to an int.
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A NaN cell has no height to draw at: the lines to it are left out, a gap in the wireframe.
void appendLine(QList<QLineF> &lines, const QPointF &a, const QPointF &b)
{
    if (finite(a) && finite(b))
        lines.append(QLineF(a, b));
}

QPen pen(QColor colour, qreal width, Qt::PenStyle style = Qt::SolidLine, Qt::PenCapStyle cap = Qt::SquareCap)
{
    QPen p(colour, width, style, cap, Qt::BevelJoin);
    return p;
}

} // namespace

TableSurfacePlotOverlay::TableSurfacePlotOverlay(std::shared_ptr<SurfacePlotSharedData> shared, QQuickItem *parent)
    : QQuickPaintedItem(parent), m_shared(std::move(shared))
{
    // The item lies over the surface, so whatever is not painted has to let it show through.
    setFillColor(Qt::transparent);
}

TableSurfacePlotOverlay::~TableSurfacePlotOverlay() = default;

TableSurfacePlotOverlay::Snapshot TableSurfacePlotOverlay::snapshot() const
{
    Snapshot s;
    // Everything is copied under one lock, so the grid, selection and active point belong to the
    // same moment. The lock ends with this method, and the slower projecting and drawing never
    // hold up a writer.
    QMutexLocker lock(&m_shared->mutex);
    s.view = m_shared->view;
    s.selX1 = m_shared->selX1;
    s.selY1 = m_shared->selY1;
    s.selX2 = m_shared->selX2;
    s.selY2 = m_shared->selY2;
    s.activeX = m_shared->activeX;
    s.activeY = m_shared->activeY;
    s.captionX = m_shared->captionX;
    s.captionY = m_shared->captionY;
    return s;
}

QFont TableSurfacePlotOverlay::captionFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

QFont TableSurfacePlotOverlay::labelFont(const QFont &base)
{
    // Starts from the caption font, so labels take its normal weight as well as the family of the
    // base font.
    QFont font = captionFont(base);
    font.setPixelSize(9);
    return font;
}

TableSurfacePlotOverlay::Scene TableSurfacePlotOverlay::buildScene(const Snapshot &snapshot, double width,
                                                                   double height, const QFontMetricsF &labelMetrics,
                                                                   const QFontMetricsF &captionMetrics)
{
    Scene scene;
    // A default Scene has empty lists and active set to false, so a caller can draw it without a
    // special case.
    if (!snapshot.view.grid.valid)
        return scene;
    const SurfaceGrid &original = snapshot.view.grid;
    // The counts before expansion are kept because an axis with one header is treated differently
    // below: its active point is centred, its selection shrinks to one index, and it gets no
    // labels or caption.
    const int columns0 = int(original.columnHeaders.size());
    const int rows0 = int(original.rowHeaders.size());
    const SurfaceGrid grid = expandedSurfaceGrid(original);
    const int columns = int(grid.columnHeaders.size());
    const int rows = int(grid.rowHeaders.size());
    // The code below reads a cell together with its right and upper neighbours, so it needs at
    // least two vertices each way.
    if (columns < 2 || rows < 2)
        return scene;
    const SurfaceSpans spans = surfaceSpans(grid);
    // The aspect ratio falls back to 1 while the item has no height, which avoids a division by
    // zero.
    const QMatrix4x4 matrix = buildViewMatrix(snapshot.view.zoom, snapshot.view.tilt, snapshot.view.rotation,
                                              height > 0 ? width / height : 1.0);
    const auto project = [&](const QVector3D &p) {
        const QVector3D q = projectToItem(matrix, p, width, height);
        return QPointF(q.x(), q.y());
    };
    const auto vertex = [&](int c, int r) { return project(surfaceVertex(grid, spans, c, r)); };
    const auto height01 = [&](double value) { return clampedSurfaceHeight(value, grid.minValue, spans.range); };

    const int xLo = std::min(snapshot.selX1, snapshot.selX2);
    const int xHi = std::max(snapshot.selX1, snapshot.selX2);
    const int yLo = std::min(snapshot.selY1, snapshot.selY2);
    const int yHi = std::max(snapshot.selY1, snapshot.selY2);

    scene.floor << project({0, 0, 0}) << project({1, 0, 0}) << project({1, 1, 0}) << project({0, 1, 0});

    // Lines along the rows come first, then those along the columns. A grid of 3 columns and 2
    // rows gives 4 + 3 = 7 segments, fewer if a cell is NaN.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c)
            appendLine(scene.wireframe, vertex(c, r), vertex(c + 1, r));
    }
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r + 1 < rows; ++r)
            appendLine(scene.wireframe, vertex(c, r), vertex(c, r + 1));
    }

    double fx = 0, fy = 0, tx = 0, ty = 0;
    int cellColumn = 0, cellRow = 0;
    float h = 0.5f;
    scene.active = !std::isnan(snapshot.activeX) && !std::isnan(snapshot.activeY);
    if (scene.active) {
        fx = columns0 < 2 ? 0.5 : axisFraction(snapshot.activeX, original.columnHeaders);
        fy = rows0 < 2 ? 0.5 : axisFraction(snapshot.activeY, original.rowHeaders);
        const double px = (columns - 1) * fx;
        const double py = (rows - 1) * fy;
        // The clamp to the last but one index keeps cellColumn + 1 inside the grid. With 5 columns
        // and fx = 1, px is 4, the cell becomes 3 and tx becomes 1, so the blend lands exactly on
        // the last column.
        cellColumn = std::clamp(int(px), 0, columns - 2);
        cellRow = std::clamp(int(py), 0, rows - 2);
        tx = std::clamp(px - cellColumn, 0.0, 1.0);
        ty = std::clamp(py - cellRow, 0.0, 1.0);
        const auto v = [&](int c, int r) { return double(grid.values.at(c).at(r)); };
        // Bilinear blend of the four corners, whose weights add up to 1. For tx = 0.25 and ty =
        // 0.5 they are 0.375, 0.125, 0.375 and 0.125.
        const double blend = (1 - tx) * (1 - ty) * v(cellColumn, cellRow) + tx * (1 - ty) * v(cellColumn + 1, cellRow)
            + (1 - tx) * ty * v(cellColumn, cellRow + 1) + tx * ty * v(cellColumn + 1, cellRow + 1);
        h = height01(blend);
    }

    if (xLo >= 0 && yLo >= 0) {
        int c0 = std::clamp(xLo, 0, columns - 1);
        // The higher corner is exclusive: selX1 = 2 and selX2 = 5 give c0 = 2 and c1 = 4. Clamping
        // keeps a selection left over from a larger table inside the grid.
        int c1 = std::clamp(xHi - 1, 0, columns - 1);
        int r0 = std::clamp(yLo, 0, rows - 1);
        int r1 = std::clamp(yHi - 1, 0, rows - 1);
        // The expanded grid has more columns than the table here, so the selection is held to the
        // first one.
        if (columns0 == 1)
            c0 = c1 = 0;
        if (rows0 == 1)
            r0 = r1 = 0;
        // Lines join neighbouring selected vertices, so a selection of one cell has none and shows
        // up through its vertex mark alone.
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c < c1; ++c)
                appendLine(scene.selectionLines, vertex(c, r), vertex(c + 1, r));
        }
        for (int c = c0; c <= c1; ++c) {
            for (int r = r0; r < r1; ++r)
                appendLine(scene.selectionLines, vertex(c, r), vertex(c, r + 1));
        }
        for (int c = c0; c <= c1; ++c) {
            for (int r = r0; r <= r1; ++r) {
                if (const QPointF p = vertex(c, r); finite(p))
                    scene.selectionVertices.append(p);
            }
        }
    }

    if (scene.active) {
        const QPointF t = project(QVector3D(float(fx), float(fy), h));
        const QPointF b = project(QVector3D(float(fx), float(fy), 0.0f));
        scene.dropLine = QLineF(b, t);
        scene.activePoint = t;
        // The tip is the active point itself, with a head 16 pixels wide and a shaft 5 pixels wide
        // that ends 22 pixels above. The offsets are added after projection, so the arrow keeps
        // its size and stays upright at any zoom or turn.
        scene.arrow << t << QPointF(t.x() - 8, t.y() - 8) << QPointF(t.x() - 2.5, t.y() - 8)
                    << QPointF(t.x() - 2.5, t.y() - 22) << QPointF(t.x() + 2.5, t.y() - 22)
                    << QPointF(t.x() + 2.5, t.y() - 8) << QPointF(t.x() + 8, t.y() - 8);
        // The lower bound keeps the divisions below finite when the first and last headers are
        // equal.
        const double columnSpan = std::max(double(spans.column), 0.000001);
        const double rowSpan = std::max(double(spans.row), 0.000001);
        // A cut through the surface at the active Y: each column contributes its values in the two
        // rows around the point, blended by ty. The next loop makes the cut at the active X in the
        // same way with tx.
        for (int c = 0; c < columns; ++c) {
            const double x = (grid.columnHeaders.at(c) - grid.columnHeaders.first()) / columnSpan;
            const double z = height01((1 - ty) * grid.values.at(c).at(cellRow) + ty * grid.values.at(c).at(cellRow + 1));
            scene.rowProfile << project(QVector3D(float(x), float(fy), float(z)));
        }
        for (int r = 0; r < rows; ++r) {
            const double y = (grid.rowHeaders.at(r) - grid.rowHeaders.first()) / rowSpan;
            const double z =
                height01((1 - tx) * grid.values.at(cellColumn).at(r) + tx * grid.values.at(cellColumn + 1).at(r));
            scene.columnProfile << project(QVector3D(float(fx), float(y), float(z)));
        }
    }

    double turn = snapshot.view.rotation;
    // Brings a negative angle onto 0..360 for the tests below: -30 becomes 330, and both sets of
    // labels move to the far edge, coordinate 1. At 200 the row labels alone have moved.
    if (turn < 0)
        turn += 360.0;
    const float columnEdge = turn < 270.0 ? 0.0f : 1.0f;
    const float rowEdge = turn < 180.0 ? 0.0f : 1.0f;
    // Four significant digits: 12.3456 reads 12.35, while 12000 turns into 1.2e+04.
    const auto text = [](double value) { return QString::number(value, 'g', 4); };
    if (columns0 != 1) {
        // More than 12 headers are labelled every second one, so 13 columns get 7 labels and 14
        // columns leave the last without one.
        const int step = columns0 > 12 ? 2 : 1;
        for (int i = 0; i < columns0; i += step) {
            const float x = (grid.columnHeaders.at(i) - grid.columnHeaders.first()) / spans.column;
            const QPointF p = project(QVector3D(x, columnEdge, float(labelDepth)));
            // The text comes from the original headers and the position from the expanded ones
            // under the same index, so expansion must leave an axis with several headers in its
            // order.
            const QString label = text(original.columnHeaders.at(i));
            scene.columnLabels.append(
                {label, QPointF(p.x() - labelMetrics.horizontalAdvance(label) / 2, p.y() + labelMetrics.height())});
        }
    }
    if (rows0 != 1) {
        const int step = rows0 > 12 ? 2 : 1;
        for (int i = 0; i < rows0; i += step) {
            const float y = (grid.rowHeaders.at(i) - grid.rowHeaders.first()) / spans.row;
            const QPointF p = project(QVector3D(rowEdge, y, float(labelDepth)));
            const QString label = text(original.rowHeaders.at(i));
            // The label ends 3 pixels left of its point, and the shift of 0.4 line heights brings
            // the text roughly level with it, since drawText places the baseline.
            scene.rowLabels.append({label, QPointF(p.x() - labelMetrics.horizontalAdvance(label) - 3,
                                                   p.y() + 0.4 * labelMetrics.height())});
        }
    }
    const auto caption = [&](const QString &caption, const QVector3D &at) {
        const QPointF p = project(at);
        scene.captions.append({caption, QPointF(p.x() - captionMetrics.horizontalAdvance(caption) / 2,
                                                p.y() + captionMetrics.height())});
    };
    if (!snapshot.captionX.isEmpty() && columns0 != 1)
        caption(snapshot.captionX, QVector3D(0.5f, columnEdge, float(captionDepth)));
    if (!snapshot.captionY.isEmpty() && rows0 != 1)
        caption(snapshot.captionY, QVector3D(rowEdge, 0.5f, float(captionDepth)));
    return scene;
}

void TableSurfacePlotOverlay::paint(QPainter *painter)
{
    const Snapshot s = snapshot();
    if (!s.view.grid.valid)
        return;
    // Both fonts are taken before the painter's font is changed, and the same two are measured
    // here and set for drawing below, so the centring matches the text.
    const QFont caption = captionFont(painter->font());
    const QFont label = labelFont(painter->font());
    const Scene scene = buildScene(s, width(), height(), QFontMetricsF(label), QFontMetricsF(caption));

    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen(QColor(60, 60, 60, 255), 1));
    painter->drawPolygon(scene.floor);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen(QColor(0, 0, 0, 210), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter->drawLines(scene.wireframe);

    painter->setPen(pen(QColor(0, 128, 255, 200), 1.5));
    painter->drawLines(scene.selectionLines);
    // Each vertex gets a ring and a smaller filled dot. Pen and brush are set anew on every pass
    // because the dot leaves them changed.
    for (const QPointF &p : scene.selectionVertices) {
        painter->setPen(pen(QColor(0, 128, 255, 240), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(p, 6, 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(80, 180, 255, 230));
        painter->drawEllipse(p, 3, 3);
    }

    if (scene.active) {
        const QColor pink(255, 28, 140);
        painter->setBrush(Qt::NoBrush);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(pen(QColor(255, 28, 140, 210), 1.8, Qt::DashLine));
        painter->drawLine(scene.dropLine);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 28, 140, 220));
        painter->drawPolygon(scene.arrow, Qt::OddEvenFill);
        painter->setBrush(Qt::NoBrush);
        // The arrow is drawn a second time as a pale outline, which sets it off from surface
        // colours close to its own.
        painter->setPen(pen(QColor(255, 255, 255, 180), 1));
        painter->drawPolygon(scene.arrow, Qt::OddEvenFill);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pink);
        painter->drawEllipse(scene.activePoint, 3.5, 3.5);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(pen(QColor(255, 28, 140, 200), 1.5, Qt::DashLine));
        painter->drawPolyline(scene.rowProfile);
        painter->drawPolyline(scene.columnProfile);
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setFont(label);
    painter->setPen(QColor(150, 150, 150, 255));
    for (const Text &t : scene.columnLabels)
        painter->drawText(t.baseline, t.text);
    for (const Text &t : scene.rowLabels)
        painter->drawText(t.baseline, t.text);
    painter->setFont(caption);
    painter->setPen(QColor(200, 200, 200, 255));
    for (const Text &t : scene.captions)
        painter->drawText(t.baseline, t.text);
}
