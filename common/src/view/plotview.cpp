#include "plotview.h"

#include "channelmanagercommon.h"

#include <QQmlContext>
#include <QQmlEngine>

PlotView::PlotView(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    setMirrorVertically(true);
    setTextureFollowsItemSize(true);
    connect(this, &PlotView::plotDataChanged, this, &PlotView::followDataSource);
    connect(this, &PlotView::plotDataSecondaryChanged, this, &PlotView::followDataSource);
    connect(this, &PlotView::plotConfigChanged, this, [this](PlotConfig *config) {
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
    updateSeriesDecPlaces();
}

void PlotView::repaint()
{
    update();
}

void PlotView::followDataSource(PlotDataSource *source)
{
    // A replaced source is never disconnected: it keeps driving repaints until it is destroyed.
    if (source)
        connect(source, &PlotDataSource::updated, this, &PlotView::updateRequested, Qt::UniqueConnection);
}

bool PlotView::showsRealTimeWindow() const
{
    return m_realTimeTracesVisible || m_cursorDataIndex == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW
        || m_legendDataIndex == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW
        || m_selectedDataIndex == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW;
}

void PlotView::updateRequested(PlotDataSource::PlotUpdateReason reason)
{
    if (reason == PlotDataSource::ReferenceChanged)
        updateSeriesDecPlaces();
    if (!isVisible())
        return;
    // Window moves and new values come with every batch: a view that never looks at the
    // real-time window skips them.
    if (reason == PlotDataSource::WindowChanged || reason == PlotDataSource::NewData) {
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
            if (!entry || entry->overrideChannelManager())
                continue;
            entry->set_decPlaces(uint(m_channelManager->decPlaces(entry->seriesId())));
        }
    }
}

bool PlotView::set_plotConfig(PlotConfig *plotConfig)
{
    if (m_plotConfig == plotConfig)
        return false;
    m_plotConfig = plotConfig;
    emit plotConfigChanged(m_plotConfig);
    return true;
}

bool PlotView::set_plotData(PlotDataSource *plotData)
{
    if (m_plotData == plotData)
        return false;
    m_plotData = plotData;
    emit plotDataChanged(m_plotData);
    return true;
}

bool PlotView::set_plotDataSecondary(PlotDataSource *plotDataSecondary)
{
    if (m_plotDataSecondary == plotDataSecondary)
        return false;
    m_plotDataSecondary = plotDataSecondary;
    emit plotDataSecondaryChanged(m_plotDataSecondary);
    return true;
}

bool PlotView::set_font(const QFont &font)
{
    if (m_font == font)
        return false;
    m_font = font;
    emit fontChanged(m_font);
    return true;
}

bool PlotView::set_backgroundColor(const QColor &backgroundColor)
{
    if (m_backgroundColor == backgroundColor)
        return false;
    m_backgroundColor = backgroundColor;
    emit backgroundColorChanged(m_backgroundColor);
    return true;
}

bool PlotView::set_foregroundColor(const QColor &foregroundColor)
{
    if (m_foregroundColor == foregroundColor)
        return false;
    m_foregroundColor = foregroundColor;
    emit foregroundColorChanged(m_foregroundColor);
    return true;
}

bool PlotView::set_cursorColor(const QColor &cursorColor)
{
    if (m_cursorColor == cursorColor)
        return false;
    m_cursorColor = cursorColor;
    emit cursorColorChanged(m_cursorColor);
    return true;
}

bool PlotView::set_focusColor(const QColor &focusColor)
{
    if (m_focusColor == focusColor)
        return false;
    m_focusColor = focusColor;
    emit focusColorChanged(m_focusColor);
    return true;
}

bool PlotView::set_realTimeTracesVisible(bool realTimeTracesVisible)
{
    if (m_realTimeTracesVisible == realTimeTracesVisible)
        return false;
    m_realTimeTracesVisible = realTimeTracesVisible;
    emit realTimeTracesVisibleChanged(m_realTimeTracesVisible);
    return true;
}

bool PlotView::set_referenceBestTracesVisible(bool referenceBestTracesVisible)
{
    if (m_referenceBestTracesVisible == referenceBestTracesVisible)
        return false;
    m_referenceBestTracesVisible = referenceBestTracesVisible;
    emit referenceBestTracesVisibleChanged(m_referenceBestTracesVisible);
    return true;
}

bool PlotView::set_showXAxisLabel(bool showXAxisLabel)
{
    if (m_showXAxisLabel == showXAxisLabel)
        return false;
    m_showXAxisLabel = showXAxisLabel;
    emit showXAxisLabelChanged(m_showXAxisLabel);
    return true;
}

bool PlotView::set_showYAxisLabel(bool showYAxisLabel)
{
    if (m_showYAxisLabel == showYAxisLabel)
        return false;
    m_showYAxisLabel = showYAxisLabel;
    emit showYAxisLabelChanged(m_showYAxisLabel);
    return true;
}

bool PlotView::set_showLegend(bool showLegend)
{
    if (m_showLegend == showLegend)
        return false;
    m_showLegend = showLegend;
    emit showLegendChanged(m_showLegend);
    return true;
}

bool PlotView::set_dataLineWidth(int dataLineWidth)
{
    if (m_dataLineWidth == dataLineWidth)
        return false;
    m_dataLineWidth = dataLineWidth;
    emit dataLineWidthChanged(m_dataLineWidth);
    return true;
}

bool PlotView::set_legendDataIndex(int legendDataIndex)
{
    if (m_legendDataIndex == legendDataIndex)
        return false;
    m_legendDataIndex = legendDataIndex;
    emit legendDataIndexChanged(m_legendDataIndex);
    return true;
}

bool PlotView::set_cursorDataIndex(int cursorDataIndex)
{
    if (m_cursorDataIndex == cursorDataIndex)
        return false;
    m_cursorDataIndex = cursorDataIndex;
    emit cursorDataIndexChanged(m_cursorDataIndex);
    return true;
}

bool PlotView::set_selectedDataIndex(int selectedDataIndex)
{
    if (m_selectedDataIndex == selectedDataIndex)
        return false;
    m_selectedDataIndex = selectedDataIndex;
    emit selectedDataIndexChanged(m_selectedDataIndex);
    return true;
}
