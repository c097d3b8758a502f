/*
 * Keeps painting as data: QPainter reports state changes and drawing calls to the engine, which
 * appends an operation to a list for what it draws. State arrives separately from geometry, so
 * updateState stores it in members and op() copies them into each new operation. The draw
 * overrides then add only their own shape or text. The device owns the engine and hands out its
 * list, whole or by kind, and operations from successive painters pile up there until clear().
 */
#include "recordingpaintdevice.h"

#include <QFontMetricsF>
#include <QTextItem>

QRectF textBox(const PaintOp &op)
{
    // The rectangle's top is the baseline less the ascent: a baseline at y 50 with ascent 12 gives
    // a top of 38. Under a rotation, mapRect yields the upright bounding box of the turned text.
    const QFontMetricsF metrics(op.font);
    return op.transform.mapRect(QRectF(op.textPosition.x(), op.textPosition.y() - metrics.ascent(),
                                       metrics.horizontalAdvance(op.text), metrics.height()));
}

// Claiming AllFeatures keeps QPainter from emulating transforms itself, so shapes arrive in
// painter coordinates and the transform is recorded beside them.
RecordingPaintEngine::RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }

void RecordingPaintEngine::updateState(const QPaintEngineState &state)
{
    // Only the flagged parts of the state are read; the rest keep their earlier values, which
    // still hold for the next operation.
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyFont)
        m_font = state.font();
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyClipRegion) {
        m_clipped = state.clipOperation() != Qt::NoClip;
        m_clipRect = state.clipRegion().boundingRect();
    }
    if (flags & DirtyClipPath) {
        m_clipped = state.clipOperation() != Qt::NoClip;
        m_clipRect = state.clipPath().boundingRect();
    }
    // Switching clipping on or off brings no new shape, so m_clipRect keeps its last box and
    // counts only while m_clipped is true.
    if (flags & DirtyClipEnabled)
        m_clipped = state.isClipEnabled();
}

PaintOp RecordingPaintEngine::op(PaintOp::Kind kind) const
{
    PaintOp o;
    o.kind = kind;
    o.pen = m_pen;
    o.brush = m_brush;
    o.font = m_font;
    o.transform = m_transform;
    o.clipped = m_clipped;
    o.clipRect = m_clipRect;
    return o;
}

void RecordingPaintEngine::drawLines(const QLineF *lines, int lineCount)
{
    // One operation per line, so a single call with three lines adds three entries.
    for (int i = 0; i < lineCount; ++i) {
        PaintOp o = op(PaintOp::Line);
        o.line = lines[i];
        ops.append(o);
    }
}

void RecordingPaintEngine::drawLines(const QLine *lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i) {
        PaintOp o = op(PaintOp::Line);
        o.line = QLineF(lines[i]);
        ops.append(o);
    }
}

void RecordingPaintEngine::drawRects(const QRectF *rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        PaintOp o = op(PaintOp::Rect);
        o.rect = rects[i];
        ops.append(o);
    }
}

void RecordingPaintEngine::drawRects(const QRect *rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        PaintOp o = op(PaintOp::Rect);
        o.rect = QRectF(rects[i]);
        ops.append(o);
    }
}

void RecordingPaintEngine::drawEllipse(const QRectF &rect)
{
    PaintOp o = op(PaintOp::Ellipse);
    o.rect = rect;
    ops.append(o);
}

void RecordingPaintEngine::drawEllipse(const QRect &rect)
{
    drawEllipse(QRectF(rect));
}

void RecordingPaintEngine::drawPath(const QPainterPath &path)
{
    PaintOp o = op(PaintOp::Path);
    o.path = path;
    ops.append(o);
}

void RecordingPaintEngine::drawPoints(const QPointF *points, int pointCount)
{
    for (int i = 0; i < pointCount; ++i) {
        PaintOp o = op(PaintOp::Point);
        o.point = points[i];
        ops.append(o);
    }
}

void RecordingPaintEngine::drawPoints(const QPoint *points, int pointCount)
{
    for (int i = 0; i < pointCount; ++i) {
        PaintOp o = op(PaintOp::Point);
        o.point = QPointF(points[i]);
        ops.append(o);
    }
}

// Unlike points, a polygon stays one operation holding all its vertices. The draw mode is not
// kept, so a polyline and a closed polygon are recorded under the same kind.
void RecordingPaintEngine::drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode)
{
    PaintOp o = op(PaintOp::Polygon);
    for (int i = 0; i < pointCount; ++i)
        o.polygon.append(points[i]);
    ops.append(o);
}

void RecordingPaintEngine::drawPolygon(const QPoint *points, int pointCount, PolygonDrawMode)
{
    PaintOp o = op(PaintOp::Polygon);
    for (int i = 0; i < pointCount; ++i)
        o.polygon.append(QPointF(points[i]));
    ops.append(o);
}

void RecordingPaintEngine::drawTextItem(const QPointF &position, const QTextItem &textItem)
{
    PaintOp o = op(PaintOp::Text);
    o.text = textItem.text();
    o.textPosition = position;
    ops.append(o);
}

RecordingPaintDevice::RecordingPaintDevice(int width, int height)
    : m_engine(std::make_unique<RecordingPaintEngine>()), m_width(width), m_height(height)
{ }

RecordingPaintDevice::~RecordingPaintDevice() = default;

// Returns copies in painting order, which outlive a later clear().
QList<PaintOp> RecordingPaintDevice::ops(PaintOp::Kind kind) const
{
    QList<PaintOp> result;
    for (const PaintOp &o : m_engine->ops) {
        if (o.kind == kind)
            result.append(o);
    }
    return result;
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // Millimetres at 96 dpi, 25.4 / 96 in whole numbers: 800 pixels give 211. Multiplying
        // first matters, as 254 / 960 alone would truncate to 0.
        return m_width * 254 / 960;
    case PdmHeightMM:
        return m_height * 254 / 960;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // This metric is the pixel ratio times Qt's fixed-point scale, so a ratio of 1 is the
        // scale itself.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}
