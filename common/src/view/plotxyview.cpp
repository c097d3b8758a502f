/*
 * Maps key, mouse and hover events to the cursor, the press position and the crosshair, then asks
 * for a repaint. Arrow keys move the source's own cursor through moveCursor, while the mouse only
 * stores positions for the renderer to read. A right click switches the crosshair on or off, and
 * hover events decide whether it is shown.
 */
#include "plotxyview.h"

#include "propertysetter.h"
#include "xyrenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>

PlotXYView::PlotXYView(QQuickItem *parent) : PlotView(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
}

PlotXYView::~PlotXYView() = default;

QQuickFramebufferObject::Renderer *PlotXYView::createRenderer() const
{
    // The scene graph takes ownership of the renderer and deletes it.
    return new XYRenderer;
}

bool PlotXYView::event(QEvent *event)
{
    return PlotView::event(event);
}

void PlotXYView::keyPressEvent(QKeyEvent *event)
{
    // Left moves by -3, or by -10 with Shift held.
    const int steps = event->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 3;
    if (event->key() == Qt::Key_Left)
        moveCursor(-steps);
    else if (event->key() == Qt::Key_Right)
        moveCursor(steps);
    else {
        // Lets other keys travel on to the parent items.
        event->ignore();
        return;
    }
    update();
}

void PlotXYView::keyReleaseEvent(QKeyEvent *) { }

void PlotXYView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
        forceActiveFocus(Qt::MouseFocusReason);
        update();
    } else if (event->button() == Qt::RightButton) {
        m_crosshairEnabled = !m_crosshairEnabled;
        // Switching off hides it at once; switching on shows it with the next hover event.
        if (!m_crosshairEnabled)
            m_crosshairShown = false;
        update();
    }
}

void PlotXYView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no single button, so the held ones are tested.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        m_pressPosition = event->position().toPoint();
        update();
    }
}

void PlotXYView::mouseReleaseEvent(QMouseEvent *) { }

void PlotXYView::mouseDoubleClickEvent(QMouseEvent *) { }

void PlotXYView::hoverEnterEvent(QHoverEvent *)
{
    if (m_crosshairEnabled) {
        m_crosshairShown = true;
        update();
    }
}

void PlotXYView::hoverMoveEvent(QHoverEvent *event)
{
    if (m_crosshairEnabled) {
        m_crosshairShown = true;
        m_hoverPosition = event->position().toPoint();
        update();
    }
}

void PlotXYView::hoverLeaveEvent(QHoverEvent *)
{
    m_crosshairShown = false;
    update();
}

void PlotXYView::moveCursor(int steps)
{
    PlotDataSource *source = plotData();
    // rowAt(0) below needs at least one x series.
    if (!source || !plotConfig() || !plotConfig()->xSeries() || plotConfig()->xSeries()->rowCount() < 1)
        return;
    const int index = source->firstAvailableIndex();
    source->offsetCursorLogPosition(PlotDataSource::DataIndex(index), plotConfig()->xSeries()->rowAt(0)->seriesId(),
                                    steps);
}

void PlotXYView::storePlottingSurfaceRect(const QRect &rect)
{
    assignAndNotify(this, m_plottingSurfaceRect, rect, &PlotXYView::plottingSurfaceRectChanged);
}
