/*
 * Stores what the plot shows and turns input into presenter calls. The setters share one helper
 * that assigns and signals, and the constructor ties the signals for the presenter, axes,
 * channels, point joining and visibility to a repaint. New data takes the same path, since the
 * presenter's updated signal also ends in scheduleRepaint. Drawing is left to the XYPlotRenderer
 * that createRenderer hands to Qt. Input runs the other way: event passes keys and wheel turns to
 * handlers that call the presenter.
 */
#include "gpuxyplot.h"

#include "dataloggerpresenter.h"
#include "propertysetter.h"
#include "xyplotrenderer.h"

#include <QKeyEvent>
#include <QWheelEvent>

GpuXyPlot::GpuXyPlot(QQuickItem *parent) : GlPlotItem(parent)
{
    setAntialiasing(true);
    setFlag(ItemIsFocusScope);
    // A newly set presenter gets its own connection to updated, so its data repaints the plot
    // without a property changing. Null is a valid value and means there is nothing to listen to.
    connect(this, &GpuXyPlot::presenterChanged, this, [this](DataLoggerPresenter *presenter) {
        if (presenter != nullptr)
            connect(presenter, &PlotDataSource::updated, this, &GpuXyPlot::scheduleRepaint);
    });
    // Kept apart from the handler above so that a change to null repaints too.
    connect(this, &GpuXyPlot::presenterChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::xChannelIdChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::xValueMinChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::xValueMaxChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::autoScaleXChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::valueMinChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::valueMaxChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::plottedIdsChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::autoscaleIndexChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &GpuXyPlot::connectPointsChanged, this, &GpuXyPlot::scheduleRepaint);
    connect(this, &QQuickItem::visibleChanged, this, &GpuXyPlot::scheduleRepaint);
}

GpuXyPlot::~GpuXyPlot() = default;

QQuickFramebufferObject::Renderer *GpuXyPlot::createRenderer() const
{
    // Qt takes ownership of the renderer, so no pointer to it is kept here.
    return new XYPlotRenderer;
}

void GpuXyPlot::scheduleRepaint()
{
    // Qt Quick merges requests made before the next frame, so several property changes in a row
    // cost one redraw.
    update();
}

bool GpuXyPlot::event(QEvent *event)
{
    // This test serves both handlers, which dereference m_presenter directly. The base class still
    // gets the event afterwards and its result is returned, so handling a key here does not by
    // itself consume it.
    if (m_presenter != nullptr) {
        if (event->type() == QEvent::KeyPress)
            keyPressed(*static_cast<QKeyEvent *>(event));
        else if (event->type() == QEvent::Wheel)
            wheelTurned(*static_cast<QWheelEvent *>(event));
    }
    return GlPlotItem::event(event);
}

void GpuXyPlot::keyPressed(const QKeyEvent &key)
{
    // Shift makes a step ten times as large. Ctrl+Shift+Left gives step 10 and value -10 and so
    // calls pan(-10); Left alone calls panCursor(-1).
    const double step = key.modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
    switch (key.key()) {
    case Qt::Key_Up:
        m_presenter->zoom(step);
        break;
    case Qt::Key_Down:
        m_presenter->zoom(-step);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const double value = key.key() == Qt::Key_Left ? -step : step;
        if (key.modifiers().testFlag(Qt::ControlModifier))
            m_presenter->pan(value);
        else
            m_presenter->panCursor(value);
        break;
    }
    default:
        break;
    }
}

void GpuXyPlot::wheelTurned(const QWheelEvent &wheel)
{
    // Only the sign of the vertical angle counts: 120 and 15 both give zoom(2), and a purely
    // horizontal turn has 0 here and does nothing.
    const int delta = wheel.angleDelta().y();
    if (delta > 0)
        m_presenter->zoom(2);
    else if (delta < 0)
        m_presenter->zoom(-2);
}

bool GpuXyPlot::set_presenter(DataLoggerPresenter *presenter)
{
    return assignAndNotify(this, m_presenter, presenter, &GpuXyPlot::presenterChanged);
}

bool GpuXyPlot::set_backgroundColor(const QColor &backgroundColor)
{
    return assignAndNotify(this, m_backgroundColor, backgroundColor, &GpuXyPlot::backgroundColorChanged);
}

bool GpuXyPlot::set_gridlineColor(const QColor &gridlineColor)
{
    return assignAndNotify(this, m_gridlineColor, gridlineColor, &GpuXyPlot::gridlineColorChanged);
}

bool GpuXyPlot::set_plottedIds(const IdList &plottedIds)
{
    return assignAndNotify(this, m_plottedIds, plottedIds, &GpuXyPlot::plottedIdsChanged);
}

bool GpuXyPlot::set_plottedColors(const ColorList &plottedColors)
{
    return assignAndNotify(this, m_plottedColors, plottedColors, &GpuXyPlot::plottedColorsChanged);
}

bool GpuXyPlot::set_xChannelId(KavoriId::Raw xChannelId)
{
    return assignAndNotify(this, m_xChannelId, xChannelId, &GpuXyPlot::xChannelIdChanged);
}

bool GpuXyPlot::set_xValueMin(double xValueMin)
{
    return assignAndNotify(this, m_xValueMin, xValueMin, &GpuXyPlot::xValueMinChanged);
}

bool GpuXyPlot::set_xValueMax(double xValueMax)
{
    return assignAndNotify(this, m_xValueMax, xValueMax, &GpuXyPlot::xValueMaxChanged);
}

bool GpuXyPlot::set_autoScaleX(bool autoScaleX)
{
    return assignAndNotify(this, m_autoScaleX, autoScaleX, &GpuXyPlot::autoScaleXChanged);
}

// Minimum and maximum are stored one at a time without being compared here, so the minimum may
// exceed the maximum between two calls.
bool GpuXyPlot::set_valueMin(double valueMin)
{
    return assignAndNotify(this, m_valueMin, valueMin, &GpuXyPlot::valueMinChanged);
}

bool GpuXyPlot::set_valueMax(double valueMax)
{
    return assignAndNotify(this, m_valueMax, valueMax, &GpuXyPlot::valueMaxChanged);
}

bool GpuXyPlot::set_autoscaleIndex(int autoscaleIndex)
{
    return assignAndNotify(this, m_autoscaleIndex, autoscaleIndex, &GpuXyPlot::autoscaleIndexChanged);
}

bool GpuXyPlot::set_connectPoints(bool connectPoints)
{
    return assignAndNotify(this, m_connectPoints, connectPoints, &GpuXyPlot::connectPointsChanged);
}

bool GpuXyPlot::set_disableRendering(bool disableRendering)
{
    return assignAndNotify(this, m_disableRendering, disableRendering, &GpuXyPlot::disableRenderingChanged);
}
