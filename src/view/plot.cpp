/*
 * Routes each property change through assignAndNotify, which gets the member, the new value and
 * the signal to send. The constructor wires the four colour signals to repaint(), so a colour
 * setter leads to a paint without asking for one itself. The data source, the channel list and the
 * font sizes have no such connection here.
 */
#include "plot.h"

#include "plotpainting.h"
#include "propertysetter.h"

Plot::Plot(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Through the setters, so the first values are announced like any later one.
    set_backgroundColor(QColor(QStringLiteral("#1e1e1e")));
    set_foregroundColor(QColor(Qt::white));
    // Connected after the two first colours are set, so construction does not call repaint().
    connect(this, &Plot::backgroundColorChanged, this, &Plot::repaint);
    connect(this, &Plot::cursorColorChanged, this, &Plot::repaint);
    connect(this, &Plot::foregroundColorChanged, this, &Plot::repaint);
    connect(this, &Plot::borderColorChanged, this, &Plot::repaint);
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    sampleLayerPixelForPixel(this);
}

Plot::~Plot() = default;

void Plot::repaint()
{
    // This only schedules a paint: several colours changed before the next frame cost one paint,
    // not one each.
    update();
}

bool Plot::set_dataSource(QObject *dataSource)
{
    return assignAndNotify(this, m_dataSource, dataSource, &Plot::dataSourceChanged);
}

bool Plot::set_channelSettings(const PlotChannelSettingsList &channelSettings)
{
    return assignAndNotify(this, m_channelSettings, channelSettings, &Plot::channelSettingsChanged);
}

bool Plot::set_backgroundColor(const QColor &backgroundColor)
{
    return assignAndNotify(this, m_backgroundColor, backgroundColor, &Plot::backgroundColorChanged);
}

bool Plot::set_cursorColor(const QColor &cursorColor)
{
    return assignAndNotify(this, m_cursorColor, cursorColor, &Plot::cursorColorChanged);
}

bool Plot::set_foregroundColor(const QColor &foregroundColor)
{
    return assignAndNotify(this, m_foregroundColor, foregroundColor, &Plot::foregroundColorChanged);
}

bool Plot::set_borderColor(const QColor &borderColor)
{
    return assignAndNotify(this, m_borderColor, borderColor, &Plot::borderColorChanged);
}

bool Plot::set_legendFontSizePx(int legendFontSizePx)
{
    return assignAndNotify(this, m_legendFontSizePx, legendFontSizePx, &Plot::legendFontSizePxChanged);
}

bool Plot::set_axisLabelFontSizePx(int axisLabelFontSizePx)
{
    return assignAndNotify(this, m_axisLabelFontSizePx, axisLabelFontSizePx, &Plot::axisLabelFontSizePxChanged);
}
