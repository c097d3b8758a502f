/*
 * Draws the cursors of a line plot, the bar between them and the zoom selection box, and feeds the
 * milestone layer that shows the distance label. Changes of the connected properties and signals
 * from the presenter end in requestRebuild(), which builds a new frame of vertices at once.
 * updatePaintNode() later turns the published frame into scene-graph nodes. The frame is never
 * altered after publishing; m_frameTaken records whether its nodes have been built. Milestones
 * take a separate path, through refreshMilestoneLayer().
 */
#include "lineplotcursorpane.h"

#include "lineplotmilestonelayer.h"
#include "lineplotvertexdata.h"
#include "logsdatapresenter.h"
#include "plotfunctions.h"
#include "propertysetter.h"

#include <QSGClipNode>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace {

// Five pixels drawn, then five left open, repeated down the second cursor.
constexpr int dashLength = 5;
constexpr int dashPeriod = 10;
// The bar joining the cursors, above the bottom row of the data area; the label sits above the bar.
constexpr int barRise = 20;
constexpr int labelRise = 14;
constexpr int defaultFontPx = 12;

} // namespace

// Each vertex is three floats: x and y in normalised device coordinates, then the colour word
// carried in a float. The third must not be calculated with; itemGeometry() reads it back with
// colorWordOfFloat(). W and H are the item's size in pixels and must match the size stored in the
// frame, which itemGeometry() uses to return to pixels.
void appendVertex(std::vector<float> &array, float x, float y, float W, float H, std::uint32_t color)
{
    const NdcPoint p = pixelToNdc(x, y, W, H);
    array.insert(array.end(), {p.x, p.y, colorWordAsFloat(color)});
}

void appendLine(std::vector<float> &array, float x0, float y0, float x1, float y1, float W, float H,
                std::uint32_t color)
{
    // All lines share one strip, which would otherwise join the end of the last line to the start
    // of this one. After the series is closed, the new start goes in once with colour 0, fully
    // transparent, and then again in the line's own colour, so the visible part begins exactly at
    // (x0, y0). The first line of an array needs no such break.
    if (array.size() >= std::size_t(LineVertex::floatCount)) {
        closeStripSeries(array);
        appendVertex(array, x0, y0, W, H, 0);
    }
    appendVertex(array, x0, y0, W, H, color);
    appendVertex(array, x1, y1, W, H, color);
}

// Two triangles that share the diagonal from (x1, y0) to (x0, y1). The six vertices are meant for
// a triangle list, so they must not go into the array of a line strip.
void appendQuad(std::vector<float> &array, float x0, float y0, float x1, float y1, float W, float H,
                std::uint32_t color)
{
    appendVertex(array, x0, y0, W, H, color);
    appendVertex(array, x1, y0, W, H, color);
    appendVertex(array, x0, y1, W, H, color);
    appendVertex(array, x1, y0, W, H, color);
    appendVertex(array, x1, y1, W, H, color);
    appendVertex(array, x0, y1, W, H, color);
}

LinePlotCursorPane::LinePlotCursorPane(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    // Created before the connections below, since their handlers use the layer without checking it
    // for null.
    m_milestoneLayer = new LinePlotMilestoneLayer(this);
    m_milestoneLayer->setZ(1);

    connect(this, &LinePlotCursorPane::dataSourceChanged, this, &LinePlotCursorPane::onDataSourceChanged);
    connect(this, &LinePlotCursorPane::plotDataAreaChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &LinePlotCursorPane::plotDrawingInformationChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &LinePlotCursorPane::cursorColorChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &LinePlotCursorPane::foregroundColorChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &LinePlotCursorPane::xZoomFirstXChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &LinePlotCursorPane::xZoomSecondXChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &QQuickItem::widthChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(this, &QQuickItem::heightChanged, this, &LinePlotCursorPane::requestRebuild);
    // New settings change only the channel count; the cursor geometry does not depend on them.
    connect(this, &LinePlotCursorPane::channelSettingsChanged, this, &LinePlotCursorPane::followChannelQty);
    connect(this, &LinePlotCursorPane::milestoneUIElementsChanged, this, &LinePlotCursorPane::refreshMilestoneLayer);
    connect(this, &LinePlotCursorPane::raceMilestoneNormalRectangleColorChanged, this,
            &LinePlotCursorPane::refreshMilestoneLayer);
    connect(this, &LinePlotCursorPane::raceMilestoneHighlightRectangleColorChanged, this,
            &LinePlotCursorPane::refreshMilestoneLayer);
    connect(this, &LinePlotCursorPane::raceMilestoneNormalTextColorChanged, this,
            &LinePlotCursorPane::refreshMilestoneLayer);
    connect(this, &LinePlotCursorPane::raceMilestoneHighlightTextColorChanged, this,
            &LinePlotCursorPane::refreshMilestoneLayer);
    connect(this, &LinePlotCursorPane::legendFontSizePxChanged, this, &LinePlotCursorPane::refreshMilestoneLayer);
    // A child item does not take its parent's size by itself, so both dimensions are passed on.
    connect(this, &QQuickItem::widthChanged, this, [this] { m_milestoneLayer->setWidth(width()); });
    connect(this, &QQuickItem::heightChanged, this, [this] { m_milestoneLayer->setHeight(height()); });
}

LinePlotCursorPane::~LinePlotCursorPane() = default;

namespace {

// Whole vertices of a frame's array, or none when too few for the primitive: a strip needs two,
// a triangle list three.
int drawVertexCount(const std::vector<float> &vertices, int fewest)
{
    // Six floats make two vertices: enough for a line strip, but reported as 0 for a triangle
    // list.
    const int count = int(vertices.size() / std::size_t(LineVertex::floatCount));
    return count >= fewest ? count : 0;
}

// A frame's vertices back in item pixels, on the 1/256-pixel grid a rasteriser snaps to, so that
// whole and half pixels come back exactly; colours premultiplied, as blending into a cleared
// texture left them.
QSGGeometry *itemGeometry(const std::vector<float> &vertices, int count, float width, float height,
                          unsigned int mode)
{
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), count);
    geometry->setDrawingMode(mode);
    geometry->setLineWidth(1);
    QSGGeometry::ColoredPoint2D *out = geometry->vertexDataAsColoredPoint2D();
    // The way to device coordinates and back leaves small float errors. A result of 99.99999 times
    // 256 rounds to 25600 and returns as exactly 100, so lines do not drift across a pixel edge.
    const auto snapped = [](float v) { return std::round(v * 256.0f) / 256.0f; };
    for (int i = 0; i < count; ++i) {
        const float *vertex = vertices.data() + std::size_t(i) * LineVertex::floatCount;
        // The word holds red in its top byte, then green, blue and alpha. 0xFF000080 is red at
        // alpha 128, and premultiplying lowers its red to 128, the form that
        // QSGVertexColorMaterial expects.
        const std::uint32_t word = colorWordOfFloat(vertex[2]);
        const QRgb premultiplied = qPremultiply(
            qRgba(int(word >> 24), int(word >> 16 & 0xffu), int(word >> 8 & 0xffu), int(word & 0xffu)));
        // Device y points up and item y points down, hence 1 - y. In an item of 200×100, the point
        // (-0.5, 0.5) comes back as pixel (50, 25).
        out[i].set(snapped((vertex[0] + 1.0f) * 0.5f * width), snapped((1.0f - vertex[1]) * 0.5f * height),
                   uchar(qRed(premultiplied)), uchar(qGreen(premultiplied)), uchar(qBlue(premultiplied)),
                   uchar(qAlpha(premultiplied)));
    }
    return geometry;
}

// Takes over the geometry: with both ownership flags set, deleting the node frees geometry and
// material.
QSGGeometryNode *vertexColorNode(QSGGeometry *geometry)
{
    auto *node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

} // namespace

// Qt calls this on the render thread while the GUI thread waits, so the frame can be read without
// a lock. It builds nothing but nodes; the vertices were computed in rebuildVertices().
QSGNode *LinePlotCursorPane::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    const LinePlotCursorPaneFrame &drawn = frame();
    const int lineCount = drawVertexCount(drawn.lineVertices, 2);
    const int triangleCount = drawVertexCount(drawn.triangleVertices, 3);
    // An empty frame is how the pane is cleared: the old node goes and nothing is drawn.
    if ((lineCount == 0 && triangleCount == 0) || drawn.itemWidth <= 0 || drawn.itemHeight <= 0) {
        delete node;
        return nullptr;
    }
    // The nodes already show this frame. Without the flag, each update of the item would build
    // them again.
    if (node != nullptr && m_frameTaken)
        return node;
    m_frameTaken = true;
    delete node;
    // Clipped to the data area widened to take in the bar between the cursors and its label.
    const QRect clipRect = drawn.clipRect.adjusted(0, -LinePlotCursorPaneFrame::kClipAbove, 0,
                                                   LinePlotCursorPaneFrame::kClipBelow)
        & QRect(0, 0, drawn.itemWidth, drawn.itemHeight);
    auto *clip = new QSGClipNode;
    auto *clipGeometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
    QSGGeometry::updateRectGeometry(clipGeometry, QRectF(clipRect));
    clip->setGeometry(clipGeometry);
    clip->setFlag(QSGNode::OwnsGeometry);
    // Lets the renderer clip with a plain rectangle instead of the geometry where it can, so the
    // clip rectangle and the geometry must describe the same area.
    clip->setIsRectangular(true);
    clip->setClipRect(QRectF(clipRect));
    const float width = float(drawn.itemWidth), height = float(drawn.itemHeight);
    // A frame from rebuildVertices() holds either lines or the zoom box, so these two nodes do not
    // compete for order.
    if (lineCount > 0)
        clip->appendChildNode(vertexColorNode(
            itemGeometry(drawn.lineVertices, lineCount, width, height, QSGGeometry::DrawLineStrip)));
    if (triangleCount > 0)
        clip->appendChildNode(vertexColorNode(
            itemGeometry(drawn.triangleVertices, triangleCount, width, height, QSGGeometry::DrawTriangles)));
    return clip;
}

// Before the first rebuild this is a shared empty frame, so callers need no null check. The
// reference holds only until the next rebuild replaces m_frame.
const LinePlotCursorPaneFrame &LinePlotCursorPane::frame() const
{
    static const LinePlotCursorPaneFrame empty;
    return m_frame ? *m_frame : empty;
}

// Returns the raw id of the first legend rectangle that contains the point, in the map's order, or
// 0 when none does.
int LinePlotCursorPane::getLegendItemIDAtMousePosition(int mouseX, int mouseY) const
{
    for (auto it = m_legendItemRects.cbegin(); it != m_legendItemRects.cend(); ++it) {
        if (it.value().contains(mouseX, mouseY))
            return int(it.key().raw());
    }
    return 0;
}

// The setters only store and signal; what follows depends on the connections made in the
// constructor. A property that is to change the drawing needs a connection there to
// requestRebuild() or refreshMilestoneLayer().
bool LinePlotCursorPane::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &LinePlotCursorPane::dataSourceChanged);
}
bool LinePlotCursorPane::set_channelSettings(const PlotChannelSettingsList &v)
{
    return assignAndNotify(this, m_channelSettings, v, &LinePlotCursorPane::channelSettingsChanged);
}
bool LinePlotCursorPane::set_plotDataArea(const QRect &v)
{
    return assignAndNotify(this, m_plotDataArea, v, &LinePlotCursorPane::plotDataAreaChanged);
}
bool LinePlotCursorPane::set_raceMilestoneArea(const QRect &v)
{
    return assignAndNotify(this, m_raceMilestoneArea, v, &LinePlotCursorPane::raceMilestoneAreaChanged);
}
bool LinePlotCursorPane::set_milestoneUIElements(const QList<LinePlotDrawing::RaceMilestonUIElement> &v)
{
    return assignAndNotify(this, m_milestoneUIElements, v, &LinePlotCursorPane::milestoneUIElementsChanged);
}
bool LinePlotCursorPane::set_raceMilestoneNormalRectangleColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneNormalRectangleColor, v,
                           &LinePlotCursorPane::raceMilestoneNormalRectangleColorChanged);
}
bool LinePlotCursorPane::set_raceMilestoneHighlightRectangleColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneHighlightRectangleColor, v,
                           &LinePlotCursorPane::raceMilestoneHighlightRectangleColorChanged);
}
bool LinePlotCursorPane::set_raceMilestoneNormalTextColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneNormalTextColor, v,
                           &LinePlotCursorPane::raceMilestoneNormalTextColorChanged);
}
bool LinePlotCursorPane::set_raceMilestoneHighlightTextColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneHighlightTextColor, v,
                           &LinePlotCursorPane::raceMilestoneHighlightTextColorChanged);
}
bool LinePlotCursorPane::set_defaultChannelColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_defaultChannelColors, v, &LinePlotCursorPane::defaultChannelColorsChanged);
}
bool LinePlotCursorPane::set_overlayColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_overlayColors, v, &LinePlotCursorPane::overlayColorsChanged);
}
bool LinePlotCursorPane::set_backgroundColor(const QColor &v)
{
    return assignAndNotify(this, m_backgroundColor, v, &LinePlotCursorPane::backgroundColorChanged);
}
bool LinePlotCursorPane::set_cursorColor(const QColor &v)
{
    return assignAndNotify(this, m_cursorColor, v, &LinePlotCursorPane::cursorColorChanged);
}
bool LinePlotCursorPane::set_foregroundColor(const QColor &v)
{
    return assignAndNotify(this, m_foregroundColor, v, &LinePlotCursorPane::foregroundColorChanged);
}
bool LinePlotCursorPane::set_borderColor(const QColor &v)
{
    return assignAndNotify(this, m_borderColor, v, &LinePlotCursorPane::borderColorChanged);
}
bool LinePlotCursorPane::set_legendFontSizePx(int v)
{
    return assignAndNotify(this, m_legendFontSizePx, v, &LinePlotCursorPane::legendFontSizePxChanged);
}
bool LinePlotCursorPane::set_xZoomFirstX(int v)
{
    return assignAndNotify(this, m_xZoomFirstX, v, &LinePlotCursorPane::xZoomFirstXChanged);
}
bool LinePlotCursorPane::set_xZoomSecondX(int v)
{
    return assignAndNotify(this, m_xZoomSecondX, v, &LinePlotCursorPane::xZoomSecondXChanged);
}
bool LinePlotCursorPane::set_configuredChannelColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_configuredChannelColors, v, &LinePlotCursorPane::configuredChannelColorsChanged);
}
bool LinePlotCursorPane::set_configuredChannelDecimalPlaces(const QList<int> &v)
{
    return assignAndNotify(this, m_configuredChannelDecimalPlaces, v,
                           &LinePlotCursorPane::configuredChannelDecimalPlacesChanged);
}
bool LinePlotCursorPane::set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &v)
{
    return assignAndNotify(this, m_plotDrawingInformation, v, &LinePlotCursorPane::plotDrawingInformationChanged);
}

// Drops the connections to the old presenter before following the new one, so a replaced source no
// longer causes rebuilds. A null source, or one of another type, leads to a rebuild without a
// presenter, which publishes an empty frame and so clears the cursors.
void LinePlotCursorPane::onDataSourceChanged(QObject *source)
{
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(source);
    LogsDataPresenter *p = m_presenter;
    if (p == nullptr) {
        requestRebuild();
        return;
    }
    connect(p, &LogsDataPresenter::currentlyOpenFileChanged, this, [this] {
        // The position stays; the cursor values are measured again for the new file.
        if (m_presenter)
            m_presenter->moveCursor(LinePlotDrawing::kNaN);
        // Comes after the move, so the rebuild reads the positions as the move left them.
        requestRebuild();
    });
    connect(p, &LogsDataPresenter::dualCursorModeChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::noDistanceDataChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::cursorPositionChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::cursorMeasurementsChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::selectedLapMarkersChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::navigationViewportChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::raceMilestonesChanged, this, &LinePlotCursorPane::requestRebuild);
    connect(p, &LogsDataPresenter::sectorGroupsChanged, this, &LinePlotCursorPane::requestRebuild);
    // The signals report later changes only; the state the presenter has now is picked up here.
    requestRebuild();
    refreshMilestoneLayer();
}

// The frame is built at once, not when the scene graph asks for it. The presenter is therefore
// read on the thread that delivers the signals, and the render thread sees finished vertices only.
// Several signals in a row cost one build each.
void LinePlotCursorPane::requestRebuild()
{
    m_dirty = true;
    rebuildVertices();
    update();
}

// Keeps the legend's channel count equal to the number of settings entries. rebuildVertices()
// calls it as well, so the count is also brought up to date when the cursors are redrawn.
void LinePlotCursorPane::followChannelQty()
{
    assignAndNotify(this, m_axisLegendChannelQty, int(m_channelSettings.size()),
                    &LinePlotCursorPane::axisLegendChannelQtyChanged);
}

// The final false hides the label, so the empty text, position and colour do not matter.
void LinePlotCursorPane::hideLabel()
{
    m_milestoneLayer->setCursorDeltaLabel(QString(), QPointF(0, 0), QColor(), false);
}

// Fills a local frame and publishes it at the end of each path. The early exits publish too:
// returning without that would leave the previous cursors on screen.
void LinePlotCursorPane::rebuildVertices()
{
    if (!m_dirty)
        return;
    m_dirty = false;

    LinePlotCursorPaneFrame frame;
    const int w = int(std::lround(width()));
    const int h = int(std::lround(height()));
    frame.itemWidth = w;
    frame.itemHeight = h;
    frame.clipRect = m_plotDataArea;
    frame.generation = ++m_rebuildCounter;
    // Must be the last step of a path, since it moves the local frame away. The new frame replaces
    // the old one as a whole, and clearing m_frameTaken tells updatePaintNode() to build its
    // nodes.
    const auto publish = [this, &frame] {
        m_frame = std::make_shared<const LinePlotCursorPaneFrame>(std::move(frame));
        m_frameTaken = false;
        update();
    };

    LogsDataPresenter *p = m_presenter;
    // Without a size, a presenter or a valid data area the frame stays without vertices.
    if (w <= 0 || h <= 0 || p == nullptr || !m_plotDataArea.isValid())
        return publish();
    followChannelQty();

    const float W = float(w);
    const float H = float(h);
    std::vector<float> &lines = frame.lineVertices;
    const std::uint32_t c = packColorRgba(m_cursorColor);
    const QRect &area = m_plotDataArea;
    const float top = float(area.y());
    // One past the last row, whereas bottom() is the last row itself: an area at y = 10 with
    // height 100 has its end at 110 and its bottom at 109. Cursor lines run to the end so that the
    // last row is covered.
    const float end = float(area.y() + area.height());
    const float bottom = float(area.bottom());
    const float left = float(area.left());
    const float right = float(area.right());

    // A first x of 0 or more means that a zoom selection is being shown; the box then replaces
    // both cursors and the label. The selection may run from right to left, so its ends are put in
    // order first.
    if (m_xZoomFirstX >= 0) {
        QColor boxColor = m_foregroundColor;
        boxColor.setAlphaF(0.3f);
        const float xa = float(std::min(m_xZoomFirstX, m_xZoomSecondX));
        const float xb = float(std::max(m_xZoomFirstX, m_xZoomSecondX));
        appendQuad(frame.triangleVertices, xa, top, xb, end, W, H, packColorRgba(boxColor));
        hideLabel();
        return publish();
    }

    const QList<LogXValue> positions = p->cursorPositions();
    if (positions.isEmpty())
        return publish();
    const double cursor = p->cursorPosition();
    double x1 = dataXToNavigationX(cursor, p, area);
    // NaN means that the cursor has no place in the current view, and no line is drawn for it.
    if (!std::isnan(x1))
        appendLine(lines, float(x1), top, float(x1), end, W, H, c);
    if (!p->dualCursorMode() || positions.size() < 2) {
        hideLabel();
        return publish();
    }

    const double second = positions.at(1);
    double x2 = dataXToNavigationX(second, p, area);
    if (!std::isnan(x2) && end > top) {
        // Each dash is a line of its own. From 10 to 23 the dashes cover 10 to 15 and 20 to 23,
        // the last one cut at the end of the area.
        for (float y = top; y < end; y += float(dashPeriod))
            appendLine(lines, float(x2), y, float(x2), std::min(y + float(dashLength), end), W, H, c);
    }
    const double navigationLeft = p->navigationLeftX();
    // The bar still needs two ends when a cursor lies out of view. A cursor before the left limit
    // of the view takes the left edge, any other the right edge. This comes after the cursor lines
    // are drawn, or a false cursor would appear at the edge.
    if (std::isnan(x1))
        x1 = navigationLeft > cursor ? left : right;
    if (std::isnan(x2))
        x2 = navigationLeft > second ? left : right;
    // With the bottom at 109 the bar lies at y = 89 and the label is placed at y = 75, halfway
    // between the two ends: 140 for cursors at 100 and 180.
    const float yb = bottom - float(barRise);
    appendLine(lines, float(x1), yb, float(x2), yb, W, H, c);

    // First cursor minus second, so the value is negative when the first lies at the smaller x.
    // With a scale factor of 1000, positions 4500 and 3000 give "1.500".
    const double delta = (cursor - second) / p->xAxisScaleFactor();
    m_milestoneLayer->setCursorDeltaLabel(QStringLiteral("%1").arg(delta, 0, 'f', 3, QLatin1Char(' ')),
                                          QPointF((x1 + x2) * 0.5, bottom - barRise - labelRise), m_cursorColor, true);
    publish();
}

// Hands the layer its size and its complete milestone state each time, so any connected change can
// call this without saying what changed.
void LinePlotCursorPane::refreshMilestoneLayer()
{
    m_milestoneLayer->setWidth(width());
    m_milestoneLayer->setHeight(height());
    QFont font(QStringLiteral("B612"), -1, -1, false);
    // QFont needs a pixel size above 0, so an unset or invalid legend size falls back to the
    // default.
    font.setPixelSize(m_legendFontSizePx >= 1 ? m_legendFontSizePx : defaultFontPx);
    m_milestoneLayer->setMilestones(m_milestoneUIElements, font, m_raceMilestoneNormalRectangleColor,
                                    m_raceMilestoneHighlightRectangleColor, m_raceMilestoneNormalTextColor,
                                    m_raceMilestoneHighlightTextColor);
}
