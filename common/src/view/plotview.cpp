/*
 * Decides when a plot item repaints and keeps its series' decimal places in step with the channel
 * manager. The constructor wires the change signals: a new data source or configuration gets its
 * own updated signal connected, and updateRequested then filters the sources' reports by reason
 * and visibility before asking for a frame. The setters all pass through assignAndNotify, so the
 * wiring hangs on their signals. Decimal places are refreshed when the item is complete and when a
 * source reports a changed reference.
 */
#include "plotview.h"

#include "propertysetter.h"

#include "channelmanagercommon.h"

#include <QQmlContext>
#include <QQmlEngine>

PlotView::PlotView(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    // OpenGL framebuffers start at the bottom left while items start at the top left; without the
    // flip, a renderer drawing in OpenGL's usual orientation would appear upside down.
    setMirrorVertically(true);
    setTextureFollowsItemSize(true);
    connect(this, &PlotView::plotDataChanged, this, &PlotView::followDataSource);
    connect(this, &PlotView::plotDataSecondaryChanged, this, &PlotView::followDataSource);
    connect(this, &PlotView::plotConfigChanged, this, [this](PlotConfig *config) {
        // A null configuration has nothing to connect. The unique connection keeps one repaint
        // request per update when a configuration is set, replaced and set again.
        if (config)
            connect(config, &PlotConfig::updated, this, &PlotView::updateRequestedNoReason, Qt::UniqueConnection);
    });
    connect(this, &QQuickItem::focusChanged, this, &PlotView::repaint);
    connect(this, &PlotView::selectedDataIndexChanged, this, &PlotView::updateRequestedNoReason);
    connect(this, &PlotView::legendDataIndexChanged, this, &PlotView::updateRequestedNoReason);
    connect(this, &PlotView::cursorDataIndexChanged, this, &PlotView::updateRequestedNoReason);
}

PlotView::~PlotView() = default;

void PlotView::classBegin()
{
    QQuickFramebufferObject::classBegin();
}

void PlotView::componentComplete()
{
    QQuickFramebufferObject::componentComplete();
    // Declared properties are set by now, so this first pass can find the configuration and the
    // context.
    updateSeriesDecPlaces();
}

void PlotView::repaint()
{
    update();
}

// Serves both data properties; one source used for both is still connected once, so a report asks
// for one repaint.
void PlotView::followDataSource(PlotDataSource *source)
{
    // A replaced source is never disconnected: it keeps driving repaints until it is destroyed.
    if (source)
        connect(source, &PlotDataSource::updated, this, &PlotView::updateRequested, Qt::UniqueConnection);
}

// One real-time user is enough: with the traces hidden, a cursor index on the real-time window
// still keeps the view repainting.
bool PlotView::showsRealTimeWindow() const
{
    return m_realTimeTracesVisible || m_cursorDataIndex == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW
        || m_legendDataIndex == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW
        || m_selectedDataIndex == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW;
}

void PlotView::updateRequested(PlotDataSource::PlotUpdateReason reason)
{
    // Stands ahead of the visibility check so that a hidden view also takes over the new decimal
    // places.
    if (reason == PlotDataSource::ReferenceChanged)
        updateSeriesDecPlaces();
    if (!isVisible())
        return;
    // Window moves and new values come with every batch: a view that never looks at the
    // real-time window skips them.
    if (reason == PlotDataSource::WindowChanged || reason == PlotDataSource::NewData) {
        // Reasons other than these two skip this test and repaint any visible view.
        if (!showsRealTimeWindow())
            return;
    }
    update();
}

void PlotView::updateRequestedNoReason()
{
    update();
}

void PlotView::updateSeriesDecPlaces()
{
    // The pointer is kept once found; a missing property or one of another type leaves it null,
    // and the lookup runs again on the next call.
    if (!m_channelManager) {
        // Looked up again next time when the item has no context yet.
        if (const QQmlContext *context = qmlContext(this))
            m_channelManager = qobject_cast<ChannelManagerCommon *>(
                context->contextProperty(QStringLiteral("channelManager")).value<QObject *>());
    }
    if (!m_plotConfig || !m_channelManager)
        return;
    for (PlotSeriesConfigs *list : {m_plotConfig->xSeries(), m_plotConfig->ySeries()}) {
        if (!list)
            continue;
        for (const auto &entry : list->rows()) {
            // An entry that overrides the manager keeps its own decimal places.
            if (!entry || entry->overrideChannelManager())
                continue;
            entry->set_decPlaces(uint(m_channelManager->decPlaces(entry->seriesId())));
        }
    }
}

bool PlotView::set_plotConfig(PlotConfig *plotConfig)
{
    return assignAndNotify(this, m_plotConfig, plotConfig, &PlotView::plotConfigChanged);
}

bool PlotView::set_plotData(PlotDataSource *plotData)
{
    return assignAndNotify(this, m_plotData, plotData, &PlotView::plotDataChanged);
}

bool PlotView::set_plotDataSecondary(PlotDataSource *plotDataSecondary)
{
    return assignAndNotify(this, m_plotDataSecondary, plotDataSecondary, &PlotView::plotDataSecondaryChanged);
}

bool PlotView::set_font(const QFont &font)
{
    return assignAndNotify(this, m_font, font, &PlotView::fontChanged);
}

bool PlotView::set_backgroundColor(const QColor &backgroundColor)
{
    return assignAndNotify(this, m_backgroundColor, backgroundColor, &PlotView::backgroundColorChanged);
}

bool PlotView::set_foregroundColor(const QColor &foregroundColor)
{
    return assignAndNotify(this, m_foregroundColor, foregroundColor, &PlotView::foregroundColorChanged);
}

bool PlotView::set_cursorColor(const QColor &cursorColor)
{
    return assignAndNotify(this, m_cursorColor, cursorColor, &PlotView::cursorColorChanged);
}

bool PlotView::set_focusColor(const QColor &focusColor)
{
    return assignAndNotify(this, m_focusColor, focusColor, &PlotView::focusColorChanged);
}

bool PlotView::set_realTimeTracesVisible(bool realTimeTracesVisible)
{
    // Takes part in showsRealTimeWindow: when off, the view skips value batches unless one of the
    // three indexes asks for them.
    return assignAndNotify(this, m_realTimeTracesVisible, realTimeTracesVisible,
                           &PlotView::realTimeTracesVisibleChanged);
}

bool PlotView::set_referenceBestTracesVisible(bool referenceBestTracesVisible)
{
    return assignAndNotify(this, m_referenceBestTracesVisible, referenceBestTracesVisible,
                           &PlotView::referenceBestTracesVisibleChanged);
}

bool PlotView::set_showXAxisLabel(bool showXAxisLabel)
{
    return assignAndNotify(this, m_showXAxisLabel, showXAxisLabel, &PlotView::showXAxisLabelChanged);
}

bool PlotView::set_showYAxisLabel(bool showYAxisLabel)
{
    return assignAndNotify(this, m_showYAxisLabel, showYAxisLabel, &PlotView::showYAxisLabelChanged);
}

bool PlotView::set_showLegend(bool showLegend)
{
    return assignAndNotify(this, m_showLegend, showLegend, &PlotView::showLegendChanged);
}

bool PlotView::set_dataLineWidth(int dataLineWidth)
{
    return assignAndNotify(this, m_dataLineWidth, dataLineWidth, &PlotView::dataLineWidthChanged);
}

bool PlotView::set_legendDataIndex(int legendDataIndex)
{
    // Besides repainting through the constructor's connection, a new index can switch the
    // real-time reports on or off for this view.
    return assignAndNotify(this, m_legendDataIndex, legendDataIndex, &PlotView::legendDataIndexChanged);
}

bool PlotView::set_cursorDataIndex(int cursorDataIndex)
{
    return assignAndNotify(this, m_cursorDataIndex, cursorDataIndex, &PlotView::cursorDataIndexChanged);
}

bool PlotView::set_selectedDataIndex(int selectedDataIndex)
{
    return assignAndNotify(this, m_selectedDataIndex, selectedDataIndex, &PlotView::selectedDataIndexChanged);
}
