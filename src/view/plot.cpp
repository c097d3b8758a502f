#include "plot.h"

#include "plotpainting.h"

Plot::Plot(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Through the setters, so the first values are announced like any later one.
    set_backgroundColor(QColor(QStringLiteral("#1e1e1e")));
    set_foregroundColor(QColor(Qt::white));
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
    update();
}

bool Plot::set_dataSource(QObject *dataSource)
{
    if (m_dataSource == dataSource)
        return false;
    m_dataSource = dataSource;
    emit dataSourceChanged(m_dataSource);
    return true;
}

bool Plot::set_channelSettings(const PlotChannelSettingsList &channelSettings)
{
    if (m_channelSettings == channelSettings)
        return false;
    m_channelSettings = channelSettings;
    emit channelSettingsChanged(m_channelSettings);
    return true;
}

bool Plot::set_backgroundColor(const QColor &backgroundColor)
{
    if (m_backgroundColor == backgroundColor)
        return false;
    m_backgroundColor = backgroundColor;
    emit backgroundColorChanged(m_backgroundColor);
    return true;
}

bool Plot::set_cursorColor(const QColor &cursorColor)
{
    if (m_cursorColor == cursorColor)
        return false;
    m_cursorColor = cursorColor;
    emit cursorColorChanged(m_cursorColor);
    return true;
}

bool Plot::set_foregroundColor(const QColor &foregroundColor)
{
    if (m_foregroundColor == foregroundColor)
        return false;
    m_foregroundColor = foregroundColor;
    emit foregroundColorChanged(m_foregroundColor);
    return true;
}

bool Plot::set_borderColor(const QColor &borderColor)
{
    if (m_borderColor == borderColor)
        return false;
    m_borderColor = borderColor;
    emit borderColorChanged(m_borderColor);
    return true;
}

bool Plot::set_legendFontSizePx(int legendFontSizePx)
{
    if (m_legendFontSizePx == legendFontSizePx)
        return false;
    m_legendFontSizePx = legendFontSizePx;
    emit legendFontSizePxChanged(m_legendFontSizePx);
    return true;
}

bool Plot::set_axisLabelFontSizePx(int axisLabelFontSizePx)
{
    if (m_axisLabelFontSizePx == axisLabelFontSizePx)
        return false;
    m_axisLabelFontSizePx = axisLabelFontSizePx;
    emit axisLabelFontSizePxChanged(m_axisLabelFontSizePx);
    return true;
}
