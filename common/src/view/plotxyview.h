#pragma once

#include "plotview.h"

#include <QPoint>
#include <QRect>

// The XY plot: one x channel against up to sixteen y channels for every data index its sources
// hold, drawn by XYRenderer into an offscreen framebuffer. The item only stores positions and
// flags from its input and schedules repaints; the renderer copies them while synchronising.
class PlotXYView : public PlotView
{
    Q_OBJECT
    Q_PROPERTY(QRect plottingSurfaceRect READ plottingSurfaceRect NOTIFY plottingSurfaceRectChanged)

public:
    explicit PlotXYView(QQuickItem *parent = nullptr);
    ~PlotXYView() override;

    QRect plottingSurfaceRect() const { return m_plottingSurfaceRect; }

    Renderer *createRenderer() const override;

signals:
    void plottingSurfaceRectChanged(QRect plottingSurfaceRect);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    friend class XYRenderer;

    void moveCursor(int steps);
    void storePlottingSurfaceRect(const QRect &rect);

    QRect m_plottingSurfaceRect;
    bool m_crosshairShown = false;
    bool m_crosshairEnabled = false;
    QPoint m_hoverPosition;
    QPoint m_pressPosition;
};
