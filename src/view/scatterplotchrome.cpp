/*
 * Draws the scatter plot's axes, markers, colour guide, cursor markers and legend in two layers.
 * setChromeState() stores a whole plot state and redraws the cached image at once, while
 * setCursorState() stores cursor data and asks for a repaint, so a moving cursor leaves the image
 * as it is. paint() puts the image down first and the overlay on top. The overlay takes its
 * layout, font and channel list from the last setChromeState() call, so the two layers line up
 * only while the plot keeps that state current.
 */
#include "scatterplotchrome.h"

#include "axispainting.h"
#include "logsdatapresenter.h"
#include "plotpainting.h"
#include "plotpresenter.h"
#include "scatterpainting.h"

#include <QPainter>

#include <cmath>

namespace {

QString channelTitle(const ChannelIdToProperties &properties, KavoriId channel)
{
    // value() gives a default-constructed entry for a channel that is not in the map. Name and
    // units go into one arg() call, so a name that itself contains "%2" is left as it is; with two
    // chained calls the units would be put into it.
    const ChannelProperties p = properties.value(channel);
    return QStringLiteral("%1 (%2)").arg(p.name, p.units);
}

} // namespace

ScatterPlotChrome::ScatterPlotChrome(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    sampleLayerPixelForPixel(this);
    setOpaquePainting(false);
    setFillColor(Qt::transparent);
    setClip(false);
    // Until a log is open: before, it paints nothing.
    setFlag(ItemHasContents, false);
}

ScatterPlotChrome::~ScatterPlotChrome() = default;

// Rendering happens here and not at the next paint, so colorGuideRect() and colorGuideRange()
// already match the new state when this returns, provided the item has a size.
void ScatterPlotChrome::setChromeState(const LinePlotDrawing::PlotDrawingInformation &drawingInformation,
                                       LogsDataPresenter *dataSource, KavoriId xChannelId, KavoriId yChannelId,
                                       KavoriId colorChannelId, bool hasColorChannel,
                                       const PlotColorPointList &colorPoints, const QList<ScatterRangeBox> &rangeBoxes,
                                       const QColor &foregroundColor, const QFont &axisLabelFont,
                                       const QFont &legendFont, const PlotChannelSettingsList &channelSettings,
                                       const QList<int> &decimalPlaces, const QList<QColor> &overlayColors,
                                       const QList<ScatterMarker> &markers, bool softFalloff)
{
    m_drawingInformation = drawingInformation;
    m_dataSource = dataSource;
    m_xChannelId = xChannelId;
    m_yChannelId = yChannelId;
    m_colorChannelId = colorChannelId;
    m_hasColorChannel = hasColorChannel;
    m_colorPoints = colorPoints;
    m_rangeBoxes = rangeBoxes;
    m_foregroundColor = foregroundColor;
    m_axisLabelFont = axisLabelFont;
    m_legendFont = legendFont;
    m_channelSettings = channelSettings;
    m_configuredChannelDecimalPlaces = decimalPlaces;
    m_overlayColors = overlayColors;
    m_markers = markers;
    m_softFalloff = softFalloff;
    renderChromeImage();
    // Clears the initial mark, so the next paint() reuses this image instead of rendering it
    // again.
    m_imageDirty = false;
    repaintLayer(this, logShown());
}

void ScatterPlotChrome::setCursorState(const ChannelIDToLapIDToMultipleCursorsLogYValues &cursorValues,
                                       const LapIDToInt &cursorLaps, const QList<ScatterMarker> &cursorMarkers)
{
    m_cursorValues = cursorValues;
    m_cursorLaps = cursorLaps;
    m_cursorMarkers = cursorMarkers;
    repaintLayer(this, logShown());
}

// The pointer is guarded and reads null once the presenter is destroyed, so this covers both a
// missing source and one without an open log.
bool ScatterPlotChrome::logShown() const
{
    return m_dataSource && m_dataSource->logOpen();
}

void ScatterPlotChrome::paint(QPainter *painter)
{
    // Taken only when a paint comes before the first setChromeState(), since nothing sets the mark
    // again after it has been cleared.
    if (m_imageDirty) {
        renderChromeImage();
        m_imageDirty = false;
    }
    // The image is null after a render at a size below one pixel.
    if (!m_image.isNull())
        painter->drawImage(QPointF(0, 0), m_image);
    paintOverlay(painter);
}

void ScatterPlotChrome::renderChromeImage()
{
    // The image needs whole pixels: a width of 300.4 gives 300 and 300.5 gives 301. A side of 0.4
    // rounds to 0 and counts as no size.
    const int w = int(std::lround(width()));
    const int h = int(std::lround(height()));
    if (w < 1 || h < 1) {
        m_image = QImage();
        return;
    }
    // The buffer is kept while size and format stay the same. It then still holds the last
    // picture, which is why the fill below has to come before any drawing.
    if (m_image.size() != QSize(w, h) || m_image.format() != QImage::Format_ARGB32_Premultiplied)
        m_image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Without a log the image stays fully transparent, and the rectangle is emptied so that nobody
    // finds a guide that is no longer drawn.
    if (!logShown()) {
        m_colorGuideRect = QRect();
        return;
    }
    const ChannelIdToProperties properties = m_dataSource->channelProperties();
    const LinePlotDrawing::PlotDrawingInformation &info = m_drawingInformation;
    drawAxis(&painter, info.yAxis.rect, info.yAxis, true, true, true, true, channelTitle(properties, m_yChannelId),
             info, m_foregroundColor);
    drawAxis(&painter, info.xAxis.rect, info.xAxis, false, false, true, true, channelTitle(properties, m_xChannelId),
             info, m_foregroundColor);

    // With soft fall-off on, the renderer draws the points as soft spots, so the hard markers are
    // left out here.
    if (!m_softFalloff) {
        // Keeps a marker near the edge from spilling over the axes.
        painter.setClipRect(info.dataArea, Qt::ReplaceClip);
        painter.setBrush(Qt::NoBrush);
        // Markers come in runs of one colour and shape (a trace, a band), so the pen changes only
        // between runs.
        QColor penColour;
        // Makes the first drawn marker set the pen whatever its colour, even one equal to the
        // default-constructed penColour. Colours red, red, blue set the pen twice.
        bool penSet = false;
        for (const ScatterMarker &marker : m_markers) {
            if (marker.markerType == PlotPresenter::noMarker)
                continue;
            if (!penSet || marker.color != penColour) {
                penColour = marker.color;
                painter.setPen(QPen(QBrush(penColour), 1));
                penSet = true;
            }
            drawMarker(&painter, marker.x, marker.y, 6.0, 6.0, marker.markerType);
        }
        // The guide goes into the legend area beside the plot, so the clip has to come off first.
        painter.setClipping(false);
    }

    // Emptied first, so that without a colour channel no old rectangle remains. The range is left
    // as last drawn.
    m_colorGuideRect = QRect();
    if (m_hasColorChannel) {
        const ColorGuideResult guide = drawColorGuide(&painter, info.legendArea, m_colorPoints, m_axisLabelFont,
                                                      m_foregroundColor, channelTitle(properties, m_colorChannelId),
                                                      m_rangeBoxes);
        m_colorGuideRect = guide.bar;
        m_colorGuideRange = guide.range;
    }
}

void ScatterPlotChrome::paintOverlay(QPainter *painter)
{
    if (!logShown())
        return;
    const LinePlotDrawing::PlotDrawingInformation &info = m_drawingInformation;
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setClipRect(info.dataArea, Qt::ReplaceClip);
    painter->setBrush(Qt::NoBrush);
    for (const ScatterMarker &marker : m_cursorMarkers) {
        // A cursor marker without a shape falls back to a cross and stays visible, whereas the
        // cached image skips such markers. The larger size and wider pen set it apart from the
        // plain markers.
        const int type = marker.markerType == PlotPresenter::noMarker ? int(PlotPresenter::crossMarker)
                                                                      : marker.markerType;
        painter->setPen(QPen(QBrush(marker.color), 3));
        drawMarker(painter, marker.x, marker.y, 10.0, 10.0, type);
    }
    painter->setClipping(false);

    QList<ScatterLegendEntry> entries;
    // At most the first three configured channels get a legend entry; mid() copes with a shorter
    // list.
    for (const PlotChannelSettings &settings : m_channelSettings.mid(0, 3))
        entries.append({KavoriId(settings.channelID), settings.highlighted, settings.hidden});
    // One colour per entry, the same for all of them.
    const QList<QColor> colours(entries.size(), m_foregroundColor);
    QList<int> decimals = m_configuredChannelDecimalPlaces;
    // The list must end up as long as the entries. With three entries, {1} becomes {1, 2, 2}, and
    // {0, 1, 3, 3} is cut to {0, 1, 3} by the resize below.
    while (decimals.size() < entries.size())
        decimals.append(2);
    decimals.resize(entries.size());
    // In a narrow pane the read-out is wider than the plot: it stops short of the colour guide
    // beside the plot rather than covering it, and reaches over the y axis for its values.
    if (m_hasColorChannel && info.legendArea.width() > 0)
        painter->setClipRect(QRectF(0, 0, info.legendArea.left(), m_image.height()), Qt::ReplaceClip);
    // Starts at the item's left edge and ends where the data area ends: a data area at x 60 and
    // 400 wide gives 0 to 460, in the same rows.
    const QRect besideAxis(0, info.dataArea.y(), info.dataArea.x() + info.dataArea.width(), info.dataArea.height());
    drawScatterLegend(painter, entries, colours, decimals, m_dataSource->channelProperties(), m_cursorValues,
                      m_cursorLaps, m_overlayColors, true, info.dataArea, m_legendFont,
                      {{0, LapIdentifier(QString(), -1)}}, false, {}, besideAxis);
    painter->setClipping(false);
}
