#pragma once

// The painted part of the line plot's cursor layer: the race-milestone boxes and the dual cursor's
// difference label. The cursor pane owns it, sizes it and hands it everything it paints; it lets
// every mouse press through to the items below.

#include "lineplotdrawing.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>

class LinePlotMilestoneLayer : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit LinePlotMilestoneLayer(QQuickItem *parent = nullptr);
    ~LinePlotMilestoneLayer() override;

    void setMilestones(const QList<LinePlotDrawing::RaceMilestonUIElement> &elements, const QFont &font,
                       const QColor &normalRectangleColor, const QColor &highlightRectangleColor,
                       const QColor &normalTextColor, const QColor &highlightTextColor);
    void setCursorDeltaLabel(const QString &text, QPointF position, const QColor &color, bool visible);

    void paint(QPainter *painter) override;

    const QList<LinePlotDrawing::RaceMilestonUIElement> &elements() const { return m_elements; }
    const QFont &font() const { return m_font; }
    const QString &labelText() const { return m_labelText; }
    QPointF labelPosition() const { return m_labelPosition; }
    const QColor &labelColor() const { return m_labelColor; }
    bool labelVisible() const { return m_labelVisible; }
    // How many repaints the setters have asked for.
    int repaintRequests() const { return m_repaintRequests; }

private:
    void repaint();

    QList<LinePlotDrawing::RaceMilestonUIElement> m_elements;
    QFont m_font;
    QColor m_normalRectangleColor;
    QColor m_highlightRectangleColor;
    QColor m_normalTextColor;
    QColor m_highlightTextColor;
    QString m_labelText;
    QPointF m_labelPosition;
    QColor m_labelColor;
    bool m_labelVisible = false;
    int m_repaintRequests = 0;
};
