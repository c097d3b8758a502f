#include "lineplotaxes.h"

#include "axispainting.h"
#include "logsdatapresenter.h"
#include "plotpainting.h"
#include "plotfunctions.h"
#include "propertysetter.h"

LinePlotAxes::LinePlotAxes(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    sampleLayerPixelForPixel(this);
    connect(this, &LinePlotAxes::dataSourceChanged, this, &LinePlotAxes::reconnect);
    connect(this, &LinePlotAxes::plotDrawingInformationChanged, this, &LinePlotAxes::repaint);
    connect(this, &LinePlotAxes::referenceChannelChanged, this, &LinePlotAxes::repaint);
    connect(this, &LinePlotAxes::channelSettingsChanged, this, &LinePlotAxes::repaint);
}

LinePlotAxes::~LinePlotAxes() = default;

bool LinePlotAxes::set_plotDataArea(const QRect &v)
{
    return assignAndNotify(this, m_plotDataArea, v, &LinePlotAxes::plotDataAreaChanged);
}
bool LinePlotAxes::set_showXAxis(bool v)
{
    return assignAndNotify(this, m_showXAxis, v, &LinePlotAxes::showXAxisChanged);
}
bool LinePlotAxes::set_showYAxis(bool v)
{
    return assignAndNotify(this, m_showYAxis, v, &LinePlotAxes::showYAxisChanged);
}
bool LinePlotAxes::set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &v)
{
    return assignAndNotify(this, m_plotDrawingInformation, v, &LinePlotAxes::plotDrawingInformationChanged);
}
bool LinePlotAxes::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &LinePlotAxes::dataSourceChanged);
}
bool LinePlotAxes::set_foregroundColor(const QColor &v)
{
    return assignAndNotify(this, m_foregroundColor, v, &LinePlotAxes::foregroundColorChanged);
}
bool LinePlotAxes::set_referenceChannel(KavoriId::Raw v)
{
    return assignAndNotify(this, m_referenceChannel, v, &LinePlotAxes::referenceChannelChanged);
}
bool LinePlotAxes::set_channelSettings(const PlotChannelSettingsList &v)
{
    return assignAndNotify(this, m_channelSettings, v, &LinePlotAxes::channelSettingsChanged);
}

void LinePlotAxes::reconnect()
{
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(m_dataSource);
    if (!m_presenter)
        return;
    // The reference section's bars may bring new units or a new reference; the comparisons' do not.
    connect(m_presenter, &LogsDataPresenter::normalFidelityBarsChanged, this, [this](int overlayID) {
        if (overlayID == 0 || overlayID == -1)
            repaint();
    });
    repaint();
}

void LinePlotAxes::repaint()
{
    update();
}

QString LinePlotAxes::yAxisTitle() const
{
    if (!m_presenter)
        return QString();
    ChannelProperties record = m_presenter->channelProperties().value(KavoriId(m_referenceChannel));
    const PlotChannelSettings *entry = nullptr;
    if (!m_channelSettings.isEmpty() && m_channelSettings.first().channelID == m_referenceChannel) {
        entry = &m_channelSettings.first();
    } else {
        for (const PlotChannelSettings &candidate : m_channelSettings) {
            if (candidate.channelID == m_referenceChannel) {
                entry = &candidate;
                break;
            }
        }
    }
    if (entry != nullptr && entry->unitsId > 0) {
        const QString shown = m_presenter->unitsForDisplay(m_referenceChannel, entry->unitsId);
        if (!shown.isEmpty())
            record.units = shown;
    }
    return channelAxisTitle(record);
}

void LinePlotAxes::paint(QPainter *painter)
{
    if (!m_presenter)
        return;
    const LinePlotDrawing::PlotDrawingInformation &info = m_plotDrawingInformation;
    drawAxis(painter, info.yAxis.rect, info.yAxis, true, true, true, true, yAxisTitle(), info, m_foregroundColor);
    drawAxis(painter, info.xAxis.rect, info.xAxis, false, false, true, true, m_presenter->xAxisTitle(), info,
             m_foregroundColor);
}
