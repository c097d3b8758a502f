/*
 * Turns property changes and user input on the time plot into repaints and presenter calls, and
 * leaves the drawing to the renderer it creates. The setters go through assignAndNotify, and the
 * constructor connects several of the change signals to update(). Wheel and keys zoom, pan or step
 * the cursor through event(). The mouse acts only while the presenter is paused: it places the
 * cursor or, after a press with Shift on a loaded overlay, shifts that overlay until the button is
 * released.
 */
#include "gputimeplot.h"

#include "dataloggerpresenter.h"
#include "propertysetter.h"
#include "timeplotrenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

GpuTimePlot::GpuTimePlot() : GlPlotItem(nullptr)
{
    connect(this, &GpuTimePlot::presenterChanged, this, &GpuTimePlot::onPresenterChanged);
    // update() only schedules a synchronisation, so several changes before the next frame cost one
    // repaint.
    connect(this, &GpuTimePlot::valueMinChanged, this, &QQuickItem::update);
    connect(this, &GpuTimePlot::valueMaxChanged, this, &QQuickItem::update);
    connect(this, &GpuTimePlot::plottedIdsChanged, this, &QQuickItem::update);
    connect(this, &GpuTimePlot::autoscaleIndexChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::visibleChanged, this, &QQuickItem::update);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAntialiasing(true);
    setFlag(ItemIsFocusScope);
}

GpuTimePlot::~GpuTimePlot() = default;

bool GpuTimePlot::set_presenter(DataLoggerPresenter *presenter)
{
    return assignAndNotify(this, m_presenter, presenter, &GpuTimePlot::presenterChanged);
}

bool GpuTimePlot::set_backgroundColor(QColor backgroundColor)
{
    return assignAndNotify(this, m_backgroundColor, backgroundColor, &GpuTimePlot::backgroundColorChanged);
}

bool GpuTimePlot::set_gridlineColor(QColor gridlineColor)
{
    return assignAndNotify(this, m_gridlineColor, gridlineColor, &GpuTimePlot::gridlineColorChanged);
}

bool GpuTimePlot::set_plottedIds(IdList plottedIds)
{
    return assignAndNotify(this, m_plottedIds, plottedIds, &GpuTimePlot::plottedIdsChanged);
}

bool GpuTimePlot::set_plottedColors(ColorList plottedColors)
{
    return assignAndNotify(this, m_plottedColors, plottedColors, &GpuTimePlot::plottedColorsChanged);
}

bool GpuTimePlot::set_valueMin(double valueMin)
{
    return assignAndNotify(this, m_valueMin, valueMin, &GpuTimePlot::valueMinChanged);
}

bool GpuTimePlot::set_valueMax(double valueMax)
{
    return assignAndNotify(this, m_valueMax, valueMax, &GpuTimePlot::valueMaxChanged);
}

bool GpuTimePlot::set_autoscaleIndex(int autoscaleIndex)
{
    return assignAndNotify(this, m_autoscaleIndex, autoscaleIndex, &GpuTimePlot::autoscaleIndexChanged);
}

bool GpuTimePlot::set_disableRendering(bool disableRendering)
{
    return assignAndNotify(this, m_disableRendering, disableRendering, &GpuTimePlot::disableRenderingChanged);
}

// Lets new data repaint the plot without a property change. A null presenter has no signal to
// connect.
void GpuTimePlot::onPresenterChanged(DataLoggerPresenter *presenter)
{
    // Whatever the presenter changed, the renderer re-reads window and data at the next frame.
    if (presenter != nullptr)
        connect(presenter, &PlotDataSource::updated, this, &QQuickItem::update);
}

double GpuTimePlot::timeAtX(double x) const
{
    if (!m_presenter)
        return 0;
    // In an item 400 wide, x = 100 is a quarter of the window: from 10000 ms over 20000 ms that is
    // 15000 ms. An x outside the item gives a time outside the window.
    return m_presenter->windowStartTimeMs() + x / width() * m_presenter->windowTotalTimeMs();
}

bool GpuTimePlot::event(QEvent *event)
{
    if (m_presenter && event->type() == QEvent::Wheel) {
        // Only the sign counts, so a large turn in one event zooms no further than a small one,
        // and a purely sideways scroll does nothing.
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta > 0)
            m_presenter->zoom(2.0);
        else if (delta < 0)
            m_presenter->zoom(-2.0);
    } else if (m_presenter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const double step = key->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
        const bool control = key->modifiers().testFlag(Qt::ControlModifier);
        switch (key->key()) {
        case Qt::Key_Up:
            m_presenter->zoom(step);
            break;
        case Qt::Key_Down:
            m_presenter->zoom(-step);
            break;
        case Qt::Key_Left:
            // Control moves the window itself; without it the cursor moves.
            control ? m_presenter->pan(-step) : m_presenter->panCursor(-step);
            break;
        case Qt::Key_Right:
            control ? m_presenter->pan(step) : m_presenter->panCursor(step);
            break;
        default:
            break;
        }
    }
    // Handled events go on to the base class too, which also dispatches the mouse events to the
    // handlers below.
    return GlPlotItem::event(event);
}

void GpuTimePlot::setCursorAt(double x)
{
    // Callers have checked m_presenter. Taking the focus afterwards lets the arrow keys move the
    // cursor just placed.
    m_presenter->setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, timeAtX(x));
    forceActiveFocus();
}

void GpuTimePlot::mousePressEvent(QMouseEvent *event)
{
    if (!m_presenter || event->button() != Qt::LeftButton || !m_presenter->paused())
        return;
    const double x = event->position().x();
    // With no overlay loaded, Shift is ignored and the press places the cursor.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && m_presenter->overlayLoaded()) {
        m_dragging = true;
        m_dragLastX = float(x);
        return;
    }
    setCursorAt(x);
}

void GpuTimePlot::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no single button, so the held ones are asked for.
    if (!m_presenter || !event->buttons().testFlag(Qt::LeftButton) || !m_presenter->paused())
        return;
    const double x = event->position().x();
    if (m_dragging) {
        const double d = x - double(m_dragLastX);
        m_dragLastX = float(x);
        // Each move passes on only the distance since the last one: 4 pixels of 400 in a 20000 ms
        // window shift the overlay by 200 ms.
        m_presenter->adjustOverlayOffset(d / width() * m_presenter->windowTotalTimeMs());
        return;
    }
    setCursorAt(x);
}

void GpuTimePlot::mouseReleaseEvent(QMouseEvent *)
{
    // Cleared without any check, so a drag also ends if the presenter went away or resumed
    // meanwhile.
    m_dragging = false;
}

QQuickFramebufferObject::Renderer *GpuTimePlot::createRenderer() const
{
    // Qt Quick takes ownership of the renderer and deletes it with its scene graph node.
    return new PlotRenderer();
}
