#pragma once

// A paint device that keeps what is painted on it as a list of operations, each with the pen,
// brush, font, transform and clip in force, so painting tests read geometry instead of pixels.

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>

struct PaintOp
{
    enum Kind {
        Line,
        Rect,
        Ellipse,
        Path,
        Point,
        Polygon,
        Text
    };
    Kind kind = Line;
    QLineF line;
    QRectF rect;
    QPainterPath path;
    QPointF point;
    QPolygonF polygon;
    QString text;
    // The text's baseline start, in painter coordinates.
    QPointF textPosition;

    QPen pen;
    QBrush brush;
    QFont font;
    QTransform transform;
    bool clipped = false;
    QRectF clipRect;
};

// Where a text op's line stands on the device: its advance along the baseline, from ascent to
// descent, through the op's transform.
QRectF textBox(const PaintOp &op);

class RecordingPaintEngine : public QPaintEngine
{
public:
    RecordingPaintEngine();

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState &state) override;

    void drawLines(const QLineF *lines, int lineCount) override;
    void drawLines(const QLine *lines, int lineCount) override;
    void drawRects(const QRectF *rects, int rectCount) override;
    void drawRects(const QRect *rects, int rectCount) override;
    void drawEllipse(const QRectF &rect) override;
    void drawEllipse(const QRect &rect) override;
    void drawPath(const QPainterPath &path) override;
    void drawPoints(const QPointF *points, int pointCount) override;
    void drawPoints(const QPoint *points, int pointCount) override;
    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override;
    void drawPolygon(const QPoint *points, int pointCount, PolygonDrawMode mode) override;
    void drawTextItem(const QPointF &position, const QTextItem &textItem) override;
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }

    QList<PaintOp> ops;

private:
    PaintOp op(PaintOp::Kind kind) const;

    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
    bool m_clipped = false;
    QRectF m_clipRect;
};

class RecordingPaintDevice : public QPaintDevice
{
public:
    RecordingPaintDevice(int width = 800, int height = 400);
    ~RecordingPaintDevice() override;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }
    const QList<PaintOp> &ops() const { return m_engine->ops; }
    QList<PaintOp> ops(PaintOp::Kind kind) const;
    void clear() { m_engine->ops.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<RecordingPaintEngine> m_engine;
    int m_width;
    int m_height;
};
