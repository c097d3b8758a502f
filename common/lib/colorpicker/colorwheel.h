/*
 * Declares a painted Qt Quick item that holds one colour and lets the mouse edit it. A press sets
 * the drag mode, moves store the pointer position and hand it to one of the two apply methods, and
 * release returns to NoDrag.
 */
#pragma once

#include <QColor>
#include <QConicalGradient>
#include <QPointF>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QRectF>

// An HSV colour editor: a hue ring around a saturation/value square. Alpha never changes here.
class ColorWheel : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged FINAL)

public:
    enum DragMode {
        NoDrag = 0,
        HueDrag = 1,
        SaturationValueDrag = 2
    };

    explicit ColorWheel(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    bool set_color(const QColor &color);

    Q_INVOKABLE void setHue(double value);
    Q_INVOKABLE void forceRepaint();

    // Geometry in item pixels relative to the centre, for the painter and the hit test.
    double outerRadius() const { return m_outerRadius; }
    double innerRadius() const { return m_innerRadius; }
    double markerRadius() const { return m_markerRadius; }
    QRectF square() const { return m_square; }
    // The triangle as it stands at hue 0, pointing right; paint rotates it to the current hue.
    QPolygonF hueMarker() const { return m_triangle; }
    int dragMode() const { return m_mode; }

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    // Emitted once when a drag ends, whereas colorChanged fires at each step of it.
    void editFinished();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void storePosition(const QPointF &itemPos);
    void applyHue();
    void applySaturationValue();

    QColor m_color = QColor(255, 0, 0);
    int m_mode = NoDrag;
    // Last pointer position relative to the item's centre, with y growing downwards.
    float m_x = 0;
    float m_y = 0;
    double m_outerRadius = 1;
    double m_innerRadius = 0;
    QPolygonF m_triangle;
    double m_markerRadius = 1;
    // Empty until the first geometryChange gives the item a size.
    QRectF m_square;
    QConicalGradient m_hueGradient;
};
