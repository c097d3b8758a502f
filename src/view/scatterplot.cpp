/*
 * Turns lap samples of an x, a y and an optional colour channel into vertex streams for the
 * renderer, and hands the axes, legend, colour guide and markers to a chrome child item drawn
 * above them. Property and data signals mostly end in requestRebuild(), which lays out the axes,
 * encodes the traces and publishes a new frame, while a change of soft radius alone reuses the
 * markers of the last build. The reference trace's samples are kept beside the markers, so a
 * cursor position can be looked up later without reading the log again. Published frames are
 * shared with the renderer and left unmodified; an older one gives its buffers to a new frame only
 * once nobody else holds it.
 */
#include "scatterplot.h"

#include "lineplotvertexdata.h"
#include "logsdatapresenter.h"
#include "pellarismathsevaluator.h"
#include "plotfunctions.h"
#include "plotlayout.h"
#include "propertysetter.h"
#include "scatterplotchrome.h"
#include "scatterplotrenderer.h"

#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Marks a channel without a known range. Zero would not do, as it is a legitimate end of a range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Starting capacity of the marker list for a whole rebuild; appendTrace() enlarges it when the
// traces hold more points.
constexpr int kMarkerReserve = 4096;

} // namespace

// ---- streams ----------------------------------------------------------------------------------

void appendLineVertex(const QQuickItem *item, float x, float y, std::uint32_t color, std::vector<float> &vertices)
{
    // Three floats make a line vertex: x, y and the packed colour, whose 32 bits travel in a float
    // slot so that the stream stays one float array. endLineStrip() steps back by this same
    // stride.
    const NdcPoint p = pixelToNdc(x, y, float(item->width()), float(item->height()));
    vertices.push_back(p.x);
    vertices.push_back(p.y);
    vertices.push_back(colorWordAsFloat(color));
}

// Two triangles form a square around the point. A vertex takes five floats: position, a 0 to 1
// coordinate across the square, and the colour word. A quad is therefore 6 x 5 = 30 floats, the
// number the callers reserve by.
void appendSoftPointQuad(const QQuickItem *item, float x, float y, float radius, std::uint32_t color,
                         std::vector<float> &vertices)
{
    const float width = float(item->width());
    const float height = float(item->height());
    // The sizes are divisors below, so an item without an area must leave before them.
    if (width <= 0 || height <= 0 || radius <= 0)
        return;
    const NdcPoint c = pixelToNdc(x, y, width, height);
    // Normalised coordinates span 2 units across the item, hence the factor 2: a radius of 10 px
    // in an item 400 px wide gives 0.05. Separate x and y radii keep the square's shape in pixels
    // when the item is not square.
    const float rx = radius / width * 2;
    const float ry = radius / height * 2;
    const float word = colorWordAsFloat(color);
    const std::array<std::array<float, 4>, 6> corners{{{c.x - rx, c.y - ry, 0, 0},
                                                       {c.x + rx, c.y - ry, 1, 0},
                                                       {c.x + rx, c.y + ry, 1, 1},
                                                       {c.x - rx, c.y - ry, 0, 0},
                                                       {c.x + rx, c.y + ry, 1, 1},
                                                       {c.x - rx, c.y + ry, 0, 1}}};
    for (const auto &corner : corners) {
        vertices.insert(vertices.end(), corner.begin(), corner.end());
        vertices.push_back(word);
    }
}

// Repeats the last vertex with colour word 0. Traces share one strip, and the next trace also
// opens with a vertex of word 0, so the segment joining the two has no colour at either end.
void endLineStrip(std::vector<float> &vertices)
{
    if (vertices.size() < 3)
        return;
    const float x = vertices[vertices.size() - 3];
    const float y = vertices[vertices.size() - 2];
    vertices.push_back(x);
    vertices.push_back(y);
    vertices.push_back(colorWordAsFloat(0));
}

// Straight line through (x0, y0) and (x1, y1), read at t: from (10, 100) to (20, 200), t = 15
// gives 5 * 100 / 10 + 100 = 150. A t outside the two samples extrapolates.
double interpolateSample(double x0, double x1, double y0, double y1, double t)
{
    // Two samples at the same x would divide by zero; the first one's value is used.
    if (x0 == x1)
        return y0;
    return (t - x0) * (y1 - y0) / (x1 - x0) + y0;
}

float clampedSoftPointRadius(double radius)
{
    // Keeps the radius within 1 to 48 px: a setting of 0 still draws a point, and 100 becomes 48.
    return float(std::clamp(radius, 1.0, 48.0));
}

// Makes nearly opaque colours translucent so that overlapping soft points show through one
// another. Alpha 1.0 becomes 0.75, while 0.85 or less is kept, so a colour that is already
// translucent is not changed. appendTrace() applies the same threshold to its packed words.
QColor softPointColor(QColor color)
{
    if (color.alphaF() > 0.85)
        color.setAlphaF(0.75);
    return color;
}

// ---- item -------------------------------------------------------------------------------------

ScatterPlot::ScatterPlot(QQuickItem *parent)
    : GlPlotItem(parent), m_axisLabelFont(QStringLiteral("B612")), m_legendFont(QStringLiteral("B612"))
{
    setAntialiasing(true);
    setAlphaBlending(true);
    // The chrome is a child item, so Qt deletes it with this one; z 1 puts it above the traces.
    m_chrome = new ScatterPlotChrome(this);
    m_chrome->setAntialiasing(true);
    m_chrome->setZ(1);

    auto rebuild = [this] { requestRebuild(); };
    // Boxes and ranges are refreshed before the rebuild, because rebuildFrame() reads both when it
    // lays out the axes and colours the points.
    auto rangesAndRebuild = [this] {
        updateRangeBoxes();
        updateChannelRanges();
        requestRebuild();
    };
    connect(this, &ScatterPlot::dataSourceChanged, this, &ScatterPlot::attachDataSource);
    connect(this, &ScatterPlot::channelSettingsChanged, this, rangesAndRebuild);
    connect(this, &ScatterPlot::colorPointsChanged, this, rangesAndRebuild);
    connect(this, &ScatterPlot::backgroundColorChanged, this, rebuild);
    connect(this, &ScatterPlot::foregroundColorChanged, this, rebuild);
    connect(this, &ScatterPlot::overlayColorsChanged, this, rebuild);
    connect(this, &ScatterPlot::showXAxisChanged, this, rebuild);
    connect(this, &ScatterPlot::showYAxisChanged, this, rebuild);
    connect(this, &ScatterPlot::gridlineDensityChanged, this, rebuild);
    connect(this, &ScatterPlot::drawConnectingLinesChanged, this, rebuild);
    connect(this, &ScatterPlot::markerTypeChanged, this, rebuild);
    connect(this, &ScatterPlot::firstCompareMarkerTypeChanged, this, rebuild);
    connect(this, &ScatterPlot::secondCompareMarkerTypeChanged, this, rebuild);
    connect(this, &ScatterPlot::showFirstCompareChanged, this, rebuild);
    connect(this, &ScatterPlot::showSecondCompareChanged, this, rebuild);
    connect(this, &ScatterPlot::softFalloffChanged, this, rebuild);
    // The radius changes neither point positions nor lines, so this signal takes the shorter path
    // and not the full rebuild.
    connect(this, &ScatterPlot::softFalloffRadiusChanged, this, &ScatterPlot::rebuildSoftPoints);
    // The cursor colour affects only the highlighted markers; the published frame stays as it is.
    connect(this, &ScatterPlot::cursorColorChanged, this, &ScatterPlot::updateCursorHighlight);

    auto resized = [this] {
        m_chrome->setSize(size());
        requestRebuild();
    };
    connect(this, &QQuickItem::widthChanged, this, resized);
    connect(this, &QQuickItem::heightChanged, this, resized);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            requestRebuild();
    });
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        if (window)
            requestRebuild();
    });
}

ScatterPlot::~ScatterPlot() = default;

// Qt calls this on the render thread while the GUI thread is blocked, and takes ownership of the
// renderer.
QQuickFramebufferObject::Renderer *ScatterPlot::createRenderer() const
{
    return new ScatterPlotRenderer();
}

// The setters only pass the member and its signal to the helper. What a change leads to is decided
// by the connections made in the constructor, so a new property that affects the drawing needs one
// there as well.
bool ScatterPlot::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &ScatterPlot::dataSourceChanged);
}
// clang-format off
bool ScatterPlot::set_channelSettings(const PlotChannelSettingsList &v) { return assignAndNotify(this, m_channelSettings, v, &ScatterPlot::channelSettingsChanged); }
bool ScatterPlot::set_backgroundColor(const QColor &v) { return assignAndNotify(this, m_backgroundColor, v, &ScatterPlot::backgroundColorChanged); }
bool ScatterPlot::set_cursorColor(const QColor &v) { return assignAndNotify(this, m_cursorColor, v, &ScatterPlot::cursorColorChanged); }
bool ScatterPlot::set_foregroundColor(const QColor &v) { return assignAndNotify(this, m_foregroundColor, v, &ScatterPlot::foregroundColorChanged); }
bool ScatterPlot::set_borderColor(const QColor &v) { return assignAndNotify(this, m_borderColor, v, &ScatterPlot::borderColorChanged); }
bool ScatterPlot::set_legendFontSizePx(int v) { return assignAndNotify(this, m_legendFontSizePx, v, &ScatterPlot::legendFontSizePxChanged); }
bool ScatterPlot::set_axisLabelFontSizePx(int v) { return assignAndNotify(this, m_axisLabelFontSizePx, v, &ScatterPlot::axisLabelFontSizePxChanged); }
bool ScatterPlot::set_defaultChannelColors(const QList<QColor> &v) { return assignAndNotify(this, m_defaultChannelColors, v, &ScatterPlot::defaultChannelColorsChanged); }
bool ScatterPlot::set_overlayColors(const QList<QColor> &v) { return assignAndNotify(this, m_overlayColors, v, &ScatterPlot::overlayColorsChanged); }
bool ScatterPlot::set_showXAxis(bool v) { return assignAndNotify(this, m_showXAxis, v, &ScatterPlot::showXAxisChanged); }
bool ScatterPlot::set_showYAxis(bool v) { return assignAndNotify(this, m_showYAxis, v, &ScatterPlot::showYAxisChanged); }
bool ScatterPlot::set_gridlineDensity(double v) { return assignAndNotify(this, m_gridlineDensity, v, &ScatterPlot::gridlineDensityChanged); }
bool ScatterPlot::set_drawConnectingLines(bool v) { return assignAndNotify(this, m_drawConnectingLines, v, &ScatterPlot::drawConnectingLinesChanged); }
bool ScatterPlot::set_markerType(PlotPresenter::MarkerType v) { return assignAndNotify(this, m_markerType, v, &ScatterPlot::markerTypeChanged); }
bool ScatterPlot::set_firstCompareMarkerType(PlotPresenter::MarkerType v) { return assignAndNotify(this, m_firstCompareMarkerType, v, &ScatterPlot::firstCompareMarkerTypeChanged); }
bool ScatterPlot::set_secondCompareMarkerType(PlotPresenter::MarkerType v) { return assignAndNotify(this, m_secondCompareMarkerType, v, &ScatterPlot::secondCompareMarkerTypeChanged); }
bool ScatterPlot::set_showFirstCompare(bool v) { return assignAndNotify(this, m_showFirstCompare, v, &ScatterPlot::showFirstCompareChanged); }
bool ScatterPlot::set_showSecondCompare(bool v) { return assignAndNotify(this, m_showSecondCompare, v, &ScatterPlot::showSecondCompareChanged); }
bool ScatterPlot::set_softFalloff(bool v) { return assignAndNotify(this, m_softFalloff, v, &ScatterPlot::softFalloffChanged); }
bool ScatterPlot::set_softFalloffRadius(double v) { return assignAndNotify(this, m_softFalloffRadius, v, &ScatterPlot::softFalloffRadiusChanged); }
bool ScatterPlot::set_colorPoints(const PlotColorPointList &v) { return assignAndNotify(this, m_colorPoints, v, &ScatterPlot::colorPointsChanged); }
bool ScatterPlot::set_configuredChannelDecimalPlaces(const QList<int> &v) { return assignAndNotify(this, m_configuredChannelDecimalPlaces, v, &ScatterPlot::configuredChannelDecimalPlacesChanged); }
// rebuildFrame() calls this with the chrome's guide rectangle, and the double-click lookup reads
// the stored value. The constructor ties no rebuild to its signal, which would otherwise start a
// rebuild from inside one.
bool ScatterPlot::set_colorGuideDrawArea(const QRect &v) { return assignAndNotify(this, m_colorGuideDrawArea, v, &ScatterPlot::colorGuideDrawAreaChanged); }
// clang-format on

// ---- data source ------------------------------------------------------------------------------

void ScatterPlot::attachDataSource()
{
    // Drops all connections from the previous source to this item, including the lambdas, which
    // have this item as context. Otherwise the old source would go on triggering rebuilds, and
    // attaching it again would run them twice.
    if (m_logsDataPresenter)
        m_logsDataPresenter->disconnect(this);
    // Yields null for an empty source or an object of another type; the rebuild at the end then
    // publishes a frame without points.
    m_logsDataPresenter = qobject_cast<LogsDataPresenter *>(m_dataSource.data());
    if (LogsDataPresenter *source = m_logsDataPresenter) {
        auto rangesAndRebuild = [this] {
            updateChannelRanges();
            requestRebuild();
        };
        connect(source, &LogsDataPresenter::fullFidelityBarsChanged, this, rangesAndRebuild);
        connect(source, &LogsDataPresenter::normalFidelityBarsChanged, this, rangesAndRebuild);
        connect(source, &LogsDataPresenter::currentlyOpenFileChanged, this, rangesAndRebuild);
        connect(source, &LogsDataPresenter::previewBarsChanged, this, rangesAndRebuild);
        connect(source, &LogsDataPresenter::visibleAreaChanged, this, rangesAndRebuild);
        connect(source, &LogsDataPresenter::selectedLapMarkersChanged, this, rangesAndRebuild);
        // Cursor movement only looks up points already gathered, so it costs no rebuild.
        connect(source, &LogsDataPresenter::cursorMeasurementsChanged, this, &ScatterPlot::updateCursorHighlight);
        connect(source, &LogsDataPresenter::cursorPositionChanged, this, &ScatterPlot::updateCursorHighlight);
        connect(source, &LogsDataPresenter::navigationViewportChanged, this, &ScatterPlot::requestRebuild);
        connect(source, &LogsDataPresenter::channelPropertiesChanged, this, [this] {
            updateRangeBoxes();
            updateChannelRanges();
            requestRebuild();
        });
        updateRangeBoxes();
        updateChannelRanges();
    }
    requestRebuild();
}

// ---- rebuild ----------------------------------------------------------------------------------

void ScatterPlot::requestRebuild()
{
    // Marked dirty even before the component is complete, since rebuildFrame() returns at once on
    // a frame that is not dirty.
    m_frameDirty = true;
    if (!isComponentComplete()) {
        m_rebuildWaiting = true;
        return;
    }
    // The build runs here, synchronously; update() only schedules the repaint that shows the
    // result.
    rebuildFrame();
    update();
}

void ScatterPlot::componentComplete()
{
    // The base call comes first because isComponentComplete() turns true in it; a property change
    // after that is built at once and no longer deferred.
    GlPlotItem::componentComplete();
    // A document sets the properties one by one: the frame they asked for is built once, on them all.
    if (std::exchange(m_rebuildWaiting, false)) {
        rebuildFrame();
        update();
    }
}

// Builds a complete frame from the current properties. The order matters: the layout needs the
// fonts and ranges, the traces need the layout and the colour channel flag, the chrome needs the
// markers, and the cursor needs the reference points.
void ScatterPlot::rebuildFrame()
{
    if (!m_frameDirty)
        return;
    m_frameDirty = false;
    ScatterFrameData frame = newFrame();
    frame.itemWidth = int(std::lround(width()));
    frame.itemHeight = int(std::lround(height()));
    frame.generation = ++m_frameGeneration;
    frame.clearColor = m_backgroundColor.isValid() ? m_backgroundColor : QColor(30, 30, 30, 255);
    m_chrome->setSize(size());
    m_referencePoints.clear();
    m_markers.clear();
    m_referenceMarkerOffset = 0;
    m_hasColorChannel = false;

    // Without a log the axes are drawn empty, as the line plot's are: an early return would leave
    // the chrome with the closed log's markers and colour guide.
    if (!m_logsDataPresenter || m_channelSettings.size() < 2) {
        publish(std::move(frame));
        return;
    }
    // Nothing can be laid out without an area. The frame is marked dirty again so that the next
    // call does not take this empty one as finished.
    if (frame.itemWidth <= 0 || frame.itemHeight <= 0) {
        m_frameDirty = true;
        publish(std::move(frame));
        return;
    }

    m_axisLabelFont.setPixelSize(m_axisLabelFontSizePx < 1 ? 12 : m_axisLabelFontSizePx);
    // The read-out's rows take the legend size of the other plots: in the application's larger
    // text a long channel name made them as wide as half the area at the smallest window.
    m_legendFont.setPixelSize(m_legendFontSizePx < 1 ? 12 : m_legendFontSizePx);
    const auto xRange = m_channelRanges.value(m_xChannelId, {kNaN, kNaN});
    const auto yRange = m_channelRanges.value(m_yChannelId, {kNaN, kNaN});
    // Before a log is open the chrome draws no axes and there is no range to lay them out over;
    // the layout would only measure its cap of tick labels, at every rebuild.
    m_drawingInformation = LinePlotDrawing::PlotDrawingInformation();
    if (m_logsDataPresenter->logOpen())
        m_drawingInformation = computePlotDrawingInformation(
            xRange.first, xRange.second, 1, yRange.first, yRange.second, size(), m_axisLabelFont, m_legendFont, false,
            false, true, m_displayColorPoints, m_rangeBoxes, false, {}, {}, false, 0, -1, false, m_showXAxis,
            m_showYAxis, m_gridlineDensity);
    // The traces are clipped to the data area, so this can only be set after the layout.
    frame.clipRect = m_drawingInformation.dataArea;
    // A third channel counts as the colour channel only if the reference has samples for it;
    // without them the points are coloured as in a two-channel plot.
    m_hasColorChannel = m_channelSettings.size() >= 3 && !referenceBarsForChannel(m_colorChannelId).isEmpty();
    encodeTraces(frame);

    // With soft falloff the points are drawn from the frame's quads, so the chrome gets an empty
    // marker list and does not draw them a second time.
    m_chrome->setChromeState(m_drawingInformation, m_logsDataPresenter, m_xChannelId, m_yChannelId, m_colorChannelId,
                             m_hasColorChannel, m_displayColorPoints, m_rangeBoxes, m_foregroundColor, m_axisLabelFont,
                             m_legendFont, m_channelSettings, m_configuredChannelDecimalPlaces, m_overlayColors,
                             m_softFalloff ? QList<ScatterMarker>() : m_markers, m_softFalloff);
    // Read back only after the chrome has received its new state, so that the click area and the
    // span belong to the guide now shown.
    set_colorGuideDrawArea(m_chrome->colorGuideRect());
    m_colorGuideRange = m_chrome->colorGuideRange();
    if (m_hasColorChannel) {
        const auto colorRange = m_channelRanges.value(m_colorChannelId, {kNaN, kNaN});
        m_colorRangeMin = colorRange.first;
        m_colorRangeMax = colorRange.second;
    }
    // The reference points and markers have just been replaced, so the highlight from the previous
    // build must be looked up afresh.
    updateCursorHighlight();
    publish(std::move(frame));
}

// Gathers the points of the displayed traces and appends them all to shared streams.
// m_referenceMarkerOffset links the two lists: reference point i owns marker offset + i, so with
// 300 markers ahead of the reference, its point 12 is marker 312. This needs section 0 traces to
// follow one another without another section between them.
void ScatterPlot::encodeTraces(ScatterFrameData &frame)
{
    m_referencePoints.clear();
    m_markers.clear();
    m_referenceMarkerOffset = 0;
    const bool xInterpolates = channelInterpolates(m_xChannelId);
    const bool yInterpolates = channelInterpolates(m_yChannelId);
    const float radius = clampedSoftPointRadius(m_softFalloffRadius);
    frame.softFalloff = m_softFalloff;
    m_markers.reserve(kMarkerReserve);

    bool referenceSeen = false;
    for (const ScatterTrace &trace : displayedTraces()) {
        const QList<LogBar> &xBars = barsForChannel(m_xChannelId, trace.lap);
        const QList<LogBar> &yBars = barsForChannel(m_yChannelId, trace.lap);
        // Without a colour channel the x samples fill the colour argument, so a point's z is then
        // no colour value; code reading z has to check m_hasColorChannel first.
        const QList<LogBar> &colorBars = m_hasColorChannel ? barsForChannel(m_colorChannelId, trace.lap) : xBars;
        const QList<ScatterPoint> points =
            gatherPoints(xBars, yBars, colorBars, m_rangeBoxes, xInterpolates, yInterpolates);
        // Only the first section 0 trace sets the offset; points of a further one continue the
        // same numbering.
        if (trace.section == 0 && !referenceSeen) {
            m_referenceMarkerOffset = int(m_markers.size());
            referenceSeen = true;
        }
        appendTrace(trace, points, radius, frame);
    }
}

void ScatterPlot::appendTrace(const ScatterTrace &trace, const QList<ScatterPoint> &points, float radius,
                              ScatterFrameData &frame)
{
    // The 2 extra vertices are the doubled start and end of the strip: 100 points need 3 * 102 =
    // 306 floats.
    if (m_drawConnectingLines)
        frame.lineVertices.reserve(frame.lineVertices.size() + 3 * (points.size() + 2));
    if (m_softFalloff)
        frame.softPointVertices.reserve(frame.softPointVertices.size() + 30 * points.size());
    m_markers.reserve(m_markers.size() + points.size());
    // The reference trace's points are the gathered list itself, shared, until one is not drawn.
    const bool reference = trace.section == 0;
    // An earlier reference trace has already filled the list, so this one must append to it and
    // not replace it.
    bool appendReference = reference && !m_referencePoints.isEmpty();
    qsizetype index = -1;
    const LinePlotDrawing::PlotDrawingInformation &info = m_drawingInformation;
    const double left = info.dataArea.x();
    // Values grow upwards but pixels grow downwards, so y is measured from the bottom edge. With
    // the bottom at 220, a minimum of 0 and 2 pixels per unit, the value 50 lands at 120.
    const double bottom = info.dataArea.y() + info.dataArea.height();
    const int shape = markerTypeForTrace(trace.section);
    // A single box does not divide the values into bands, so it does not colour the points.
    const bool useRangeBoxes = m_rangeBoxes.size() > 1;
    static const std::uint32_t lineAlpha = [] {
        QColor line(Qt::white);
        line.setAlphaF(0.333f);
        return std::uint32_t(line.alpha());
    }();
    static const std::uint32_t softAlpha = std::uint32_t(softPointColor(Qt::white).alpha());
    // Runs of points share a colour (a lap, a band), so its words are packed once per run.
    QColor lastColour;
    std::uint32_t softWord = 0;
    std::uint32_t lineWord = 0;
    bool first = true;
    for (const ScatterPoint &point : points) {
        ++index;
        const double pxd = left + (point.x - info.xAxis.minimum) * info.xAxis.pixelsPerUnit;
        const double pyd = bottom - (point.y - info.yAxis.minimum) * info.yAxis.pixelsPerUnit;
        // A point without a finite position gets no marker, so it must leave the reference list
        // too, or later indices would point at the wrong markers. On the first such point the list
        // stops being shared: if point 2 of 0 to 4 drops out, mid(0, 2) keeps 0 and 1, then 3 and
        // 4 are appended. The connecting line runs straight from 1 to 3.
        if (!std::isfinite(pxd) || !std::isfinite(pyd)) {
            if (reference && !appendReference) {
                m_referencePoints = points.mid(0, index);
                appendReference = true;
            }
            continue;
        }
        const float px = float(pxd);
        const float py = float(pyd);
        const QColor c = pointColor(trace.section, point.z, m_hasColorChannel, useRangeBoxes);
        // The test of first is needed because lastColour starts as an invalid colour, which an
        // invalid first colour would equal, leaving the words at 0.
        if (first || c != lastColour) {
            lastColour = c;
            // Only the alpha byte differs between the marker's, the soft point's and the line's
            // colours; one read of the colour gives the bytes packColorRgba would.
            const QRgb argb = c.rgba();
            const std::uint32_t rgb =
                std::uint32_t(qRed(argb)) << 24 | std::uint32_t(qGreen(argb)) << 16 | std::uint32_t(qBlue(argb)) << 8;
            // Same rule as softPointColor(), on the packed byte. The two must agree, or points
            // would change opacity when rebuildSoftPoints() redraws them.
            softWord = rgb | (c.alphaF() > 0.85 ? softAlpha : std::uint32_t(qAlpha(argb)));
            lineWord = rgb | lineAlpha;
        }
        // Collected even when the soft quads are drawn instead, because the cursor highlight and
        // rebuildSoftPoints() work from this list.
        m_markers.append({px, py, c, shape});
        if (appendReference)
            m_referencePoints.append(point);
        if (m_softFalloff)
            appendSoftPointQuad(this, px, py, radius, softWord, frame.softPointVertices);
        if (m_drawConnectingLines) {
            appendLineVertex(this, px, py, lineWord, frame.lineVertices);
            // The opening vertex is written twice: the first copy loses its colour and receives
            // the jump, the second starts the visible line at the same place.
            if (first) {
                // The strip's jump from the previous trace's end lands here invisibly.
                frame.lineVertices.back() = colorWordAsFloat(0);
                appendLineVertex(this, px, py, lineWord, frame.lineVertices);
            }
        }
        first = false;
    }
    // No point was dropped, so the gathered list can be taken over whole without copying its
    // elements.
    if (reference && !appendReference)
        m_referencePoints = points;
    // If no point was drawn, the stream still ends with the previous trace, whose closing vertex
    // must not be repeated.
    if (m_drawConnectingLines && !first)
        endLineStrip(frame.lineVertices);
}

// Redraws the soft points with a new radius from the stored marker positions and colours, and
// copies the lines, clip rectangle and background from the published frame. With soft falloff off
// there is nothing to do, since encodeTraces() reads the current radius when it is switched on.
void ScatterPlot::rebuildSoftPoints()
{
    if (!m_softFalloff)
        return;
    // Without markers or an area there is nothing to reuse, so the full path decides what to
    // publish.
    if (m_markers.isEmpty() || width() <= 0 || height() <= 0) {
        requestRebuild();
        return;
    }
    // This reference stays valid across newFrame(), which touches only the spare frame; the
    // published one is replaced in publish(), after the last read.
    const ScatterFrameData &published = frameData();
    ScatterFrameData frame = newFrame();
    frame.lineVertices = published.lineVertices;
    frame.clipRect = published.clipRect;
    frame.clearColor = published.clearColor;
    frame.itemWidth = int(std::lround(width()));
    frame.itemHeight = int(std::lround(height()));
    frame.generation = ++m_frameGeneration;
    frame.softFalloff = true;
    frame.softPointVertices.reserve(30 * m_markers.size());
    const float radius = clampedSoftPointRadius(m_softFalloffRadius);
    for (const ScatterMarker &marker : m_markers)
        appendSoftPointQuad(this, marker.x, marker.y, radius, packColorRgba(softPointColor(marker.color)),
                            frame.softPointVertices);
    publish(std::move(frame));
    update();
}

// Starts an empty frame, if possible with the vertex buffers of the frame before the current one.
// Clearing them keeps their capacity, so repeated rebuilds of similar size need few allocations.
ScatterFrameData ScatterPlot::newFrame()
{
    ScatterFrameData frame;
    // A count of 1 means this item is the sole holder. If the frame is still held elsewhere, its
    // vectors may be in use for drawing and must not be moved out; the new frame then starts with
    // fresh ones.
    if (m_spareFrame && m_spareFrame.use_count() == 1) {
        frame.lineVertices = std::move(m_spareFrame->lineVertices);
        frame.softPointVertices = std::move(m_spareFrame->softPointVertices);
        frame.lineVertices.clear();
        frame.softPointVertices.clear();
    }
    m_spareFrame.reset();
    return frame;
}

// The current frame becomes the spare and the new one takes its place, handed out as const. From
// here on its contents must not be changed, as the renderer can hold the same object.
void ScatterPlot::publish(ScatterFrameData frame)
{
    m_spareFrame = std::move(m_currentFrame);
    m_currentFrame = std::make_shared<ScatterFrameData>(std::move(frame));
    publishFrame(std::shared_ptr<const ScatterFrameData>(m_currentFrame));
}

// Before the first publish this returns a shared empty frame, so callers need no null check. The
// reference is good only until the published frame is replaced, so do not keep it across a
// publish().
const ScatterFrameData &ScatterPlot::frameData() const
{
    static const ScatterFrameData none;
    const ScatterFrameData *published = publishedFrame<ScatterFrameData>();
    return published ? *published : none;
}

// ---- cursor -----------------------------------------------------------------------------------

void ScatterPlot::updateCursorHighlight()
{
    if (!m_chrome || !m_logsDataPresenter || !m_logsDataPresenter->logOpen())
        return;
    // With no points to highlight, the chrome is given empty lists, which removes the markers and
    // values of an earlier cursor.
    if (m_referencePoints.isEmpty() || m_markers.isEmpty()) {
        m_chrome->setCursorState({}, {}, {});
        return;
    }
    const QList<LogXValue> positions = m_logsDataPresenter->cursorPositions();
    const int primary = positions.isEmpty() ? -1 : nearestReferencePointIndex(positions.at(0));
    // The second cursor counts only in dual cursor mode, even if a second position is present;
    // index -1 makes addCursorMarker() skip it.
    const int secondary = positions.size() > 1 && m_logsDataPresenter->dualCursorMode()
        ? nearestReferencePointIndex(positions.at(1))
        : -1;
    QList<ScatterMarker> cursorMarkers;
    addCursorMarker(primary, true, cursorMarkers);
    addCursorMarker(secondary, false, cursorMarkers);

    // One lap key serves both maps: the channels' single values are filed under it, and the lap
    // map gives it index 0. Only the primary cursor supplies values; the secondary one adds just a
    // marker.
    const LapIdentifier key(QString(), -1);
    ChannelIDToLapIDToMultipleCursorsLogYValues values;
    const QMap<KavoriId, double> channelValues = cursorChannelValues(primary, m_hasColorChannel);
    for (auto it = channelValues.cbegin(); it != channelValues.cend(); ++it)
        values[it.key()][key] = QList<double>{it.value()};
    m_chrome->setCursorState(values, LapIDToInt{{key, 0}}, cursorMarkers);
}

// Finds the reference point closest to a log position by binary search, which requires the
// positions to ascend. Positions beyond either end give the end point. For points at 10, 20 and
// 30, p = 14 finds 20 as the first not below it, and the distances 4 and 6 then choose 10.
int ScatterPlot::nearestReferencePointIndex(double p) const
{
    // NaN fails the comparisons below and would end up as index 0, a point nobody asked for.
    if (m_referencePoints.isEmpty() || std::isnan(p))
        return -1;
    if (p < m_referencePoints.first().position)
        return 0;
    const int last = int(m_referencePoints.size()) - 1;
    if (p > m_referencePoints.last().position)
        return last;
    const auto found = std::lower_bound(m_referencePoints.cbegin(), m_referencePoints.cend(), p,
                                        [](const ScatterPoint &point, double v) { return point.position < v; });
    const int i = int(found - m_referencePoints.cbegin());
    if (i > last)
        return last;
    if (m_referencePoints.at(i).position == p || i == 0)
        return i;
    const double toPrevious = p - m_referencePoints.at(i - 1).position;
    const double toNext = m_referencePoints.at(i).position - p;
    // A tie goes to the later point: 15 between 10 and 20 selects 20.
    return toPrevious < toNext ? i - 1 : i;
}

void ScatterPlot::addCursorMarker(int index, bool primary, QList<ScatterMarker> &cursorMarkers) const
{
    const qsizetype at = qsizetype(index) + m_referenceMarkerOffset;
    // The index is tested on its own because the offset can hide a negative one: -1 with an offset
    // of 300 would select marker 299, which belongs to another trace.
    if (index < 0 || at >= m_markers.size())
        return;
    ScatterMarker marker = m_markers.at(at);
    // Without a valid cursor colour both cursors keep the point's own colour; with one, the
    // secondary is told apart by its lower opacity.
    if (m_cursorColor.isValid()) {
        marker.color = m_cursorColor;
        if (!primary)
            marker.color.setAlphaF(0.35f);
    }
    cursorMarkers.append(marker);
}

// Returns the sample's values by channel, or an empty map for an index outside the list. Since the
// map is keyed by channel, one channel used on two axes gives a single entry.
QMap<KavoriId, double> ScatterPlot::cursorChannelValues(int index, bool withColour) const
{
    QMap<KavoriId, double> values;
    if (index < 0 || index >= m_referencePoints.size())
        return values;
    const ScatterPoint &point = m_referencePoints.at(index);
    values.insert(m_xChannelId, point.x);
    values.insert(m_yChannelId, point.y);
    // z belongs to the colour channel only when there is one; see the fill-in with x samples in
    // encodeTraces().
    if (withColour)
        values.insert(m_colorChannelId, point.z);
    return values;
}

// Maps the click's height on the colour guide to a value and returns the box containing it, or -1.
// The horizontal position plays no part. Fewer than two boxes also give -1, matching the rule by
// which points are coloured in bands.
int ScatterPlot::indexOfRangeBoxThatWasDoubleClicked(double, double mouseY) const
{
    if (m_rangeBoxes.size() < 2)
        return -1;
    // The guide draws the boxes over its own span, so the click maps through that span, not the
    // colour channel's data range.
    const double top = m_colorGuideDrawArea.y();
    // The span is stored maximum first, so the guide's top edge is the highest value. For a guide
    // at y 100, 200 high, spanning 50 to 10, a click at 150 is a quarter of the way down and gives
    // 40.
    const double value = linearInterpolate(top, top + m_colorGuideDrawArea.height(), m_colorGuideRange.first,
                                           m_colorGuideRange.second, mouseY);
    // Both bounds are inclusive, so a value on the border shared by two boxes belongs to the one
    // listed first.
    for (int i = 0; i < m_rangeBoxes.size(); ++i)
        if (m_rangeBoxes.at(i).lowerBound <= value && value <= m_rangeBoxes.at(i).upperBound)
            return i;
    return -1;
}
