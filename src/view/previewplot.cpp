/*
 * Shows one channel's bars over the log's whole x extent for up to three sections, with lap
 * labels, a cursor line and the position of a selection bar over it. Changes from the presenter
 * arrive in refreshPreview, which renews the value range, asks for a repaint and moves the bar.
 * updatePolish then sizes the fonts and computes m_drawingInformation, which paint, the coordinate
 * conversions and the milestone hit test all read. That layout is therefore shared state: it must
 * be current before pixels are worked out from it.
 */
#include "previewplot.h"

#include "axispainting.h"
#include "logsdatapresenter.h"
#include "plotfunctions.h"
#include "plotlayout.h"
#include "plotpainting.h"
#include "propertysetter.h"
#include "racemilestonelanes.h"

#include <QPainter>
#include <QTextOption>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Used while a font size property is zero or negative, which QFont::setPixelSize does not accept.
constexpr int defaultFontPx = 12;
// Sections are numbered 0 to 2; section 0 is the reference and is painted on top.
constexpr int sectionCount = 3;
constexpr double largest = std::numeric_limits<double>::max();
const QColor missingSectionColor(QStringLiteral("#999999"));

// Size and weight of -1 mean the defaults; updatePolish sets the real pixel size.
QFont b612()
{
    return QFont(QStringLiteral("B612"), -1, -1, false);
}

// Halves go away from zero, in double: 10.5 is 11, -10.5 is -11.
double roundedPixels(double value)
{
    return std::round(value);
}

// Returns a reference to bars the map holds, or to a shared empty list when the lap is absent or
// its pointer null. The caller must keep the map alive while using the result, so both callers
// store it in a local first.
const Bars &barsOfSection(const QMap<LapIdentifier, SharedBars> &previews, const LapIdentifier &lap)
{
    static const Bars none;
    const auto found = previews.constFind(lap);
    return found != previews.cend() && *found ? **found : none;
}

} // namespace

// The value range starts as NaN and stays so until refreshPreview first has a channel and previews
// to compute it from.
PreviewPlot::PreviewPlot(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_axisLabelFont(b612()), m_channelNameFont(b612()),
      m_valueRange(LinePlotDrawing::kNaN, LinePlotDrawing::kNaN)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    sampleLayerPixelForPixel(this);

    // Colours affect only the picture, so they just repaint; a new channel or lap setting goes
    // through refreshPreview, as the value range or layout may change.
    connect(this, &PreviewPlot::backgroundColorChanged, this, &PreviewPlot::repaint);
    connect(this, &PreviewPlot::foregroundColorChanged, this, &PreviewPlot::repaint);
    connect(this, &PreviewPlot::cursorColorChanged, this, &PreviewPlot::repaint);
    connect(this, &PreviewPlot::borderColorChanged, this, &PreviewPlot::repaint);
    connect(this, &PreviewPlot::channelIdChanged, this, &PreviewPlot::refreshPreview);
    connect(this, &PreviewPlot::showLapsChanged, this, &PreviewPlot::refreshPreview);
    // synchroniseSelectionBar returns early during a drag, so the layout is renewed separately to
    // keep the mouse conversions right for the new size.
    const auto resized = [this] {
        updateDrawingInformation();
        synchroniseSelectionBar();
    };
    connect(this, &QQuickItem::widthChanged, this, resized);
    connect(this, &QQuickItem::heightChanged, this, resized);
    connect(this, &PreviewPlot::dataSourceChanged, this, &PreviewPlot::onDataSourceChanged);
}

PreviewPlot::~PreviewPlot() = default;

// Hooking up the new source happens in onDataSourceChanged, reached through the signal.
bool PreviewPlot::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &PreviewPlot::dataSourceChanged);
}
bool PreviewPlot::set_backgroundColor(const QColor &v)
{
    return assignAndNotify(this, m_backgroundColor, v, &PreviewPlot::backgroundColorChanged);
}
bool PreviewPlot::set_cursorColor(const QColor &v)
{
    return assignAndNotify(this, m_cursorColor, v, &PreviewPlot::cursorColorChanged);
}
bool PreviewPlot::set_foregroundColor(const QColor &v)
{
    return assignAndNotify(this, m_foregroundColor, v, &PreviewPlot::foregroundColorChanged);
}
bool PreviewPlot::set_borderColor(const QColor &v)
{
    return assignAndNotify(this, m_borderColor, v, &PreviewPlot::borderColorChanged);
}
bool PreviewPlot::set_overlayPreviewColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_overlayPreviewColors, v, &PreviewPlot::overlayPreviewColorsChanged);
}
bool PreviewPlot::set_raceMilestoneNormalRectangleColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneNormalRectangleColor, v,
                           &PreviewPlot::raceMilestoneNormalRectangleColorChanged);
}
bool PreviewPlot::set_raceMilestoneHighlightRectangleColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneHighlightRectangleColor, v,
                           &PreviewPlot::raceMilestoneHighlightRectangleColorChanged);
}
bool PreviewPlot::set_raceMilestoneNormalTextColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneNormalTextColor, v, &PreviewPlot::raceMilestoneNormalTextColorChanged);
}
bool PreviewPlot::set_raceMilestoneHighlightTextColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneHighlightTextColor, v,
                           &PreviewPlot::raceMilestoneHighlightTextColorChanged);
}
// Writable from outside for dragging, but synchroniseSelectionBar overwrites it with the
// presenter's window unless selectionBeingAdjusted is set.
bool PreviewPlot::set_selectionBarX(double v)
{
    return assignAndNotify(this, m_selectionBarX, v, &PreviewPlot::selectionBarXChanged);
}
bool PreviewPlot::set_selectionBarWidth(double v)
{
    return assignAndNotify(this, m_selectionBarWidth, v, &PreviewPlot::selectionBarWidthChanged);
}
// Set it before moving the bar and clear it afterwards; clearing brings the bar back to the
// presenter's window.
bool PreviewPlot::set_selectionBeingAdjusted(bool v)
{
    return assignAndNotify(this, m_selectionBeingAdjusted, v, &PreviewPlot::selectionBeingAdjustedChanged);
}
bool PreviewPlot::set_axisLabelFontSizePx(int v)
{
    return assignAndNotify(this, m_axisLabelFontSizePx, v, &PreviewPlot::axisLabelFontSizePxChanged);
}
bool PreviewPlot::set_channelNameFontSizePx(int v)
{
    return assignAndNotify(this, m_channelNameFontSizePx, v, &PreviewPlot::channelNameFontSizePxChanged);
}
bool PreviewPlot::set_channelId(KavoriId::Raw v)
{
    return assignAndNotify(this, m_channelId, v, &PreviewPlot::channelIdChanged);
}
bool PreviewPlot::set_showLaps(bool v)
{
    return assignAndNotify(this, m_showLaps, v, &PreviewPlot::showLapsChanged);
}

void PreviewPlot::repaint()
{
    // The layout is brought up to date on the GUI thread before the texture is painted.
    polish();
    update();
}

void PreviewPlot::onDataSourceChanged(QObject *source)
{
    // Cuts every connection from the old presenter to this item, so it can no longer trigger
    // refreshes. Connections from this item to itself survive, which is why the one below has to
    // be unique.
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    // An object of another type becomes null here, and canDraw then stops layout and painting.
    m_presenter = qobject_cast<LogsDataPresenter *>(source);
    LogsDataPresenter *p = m_presenter;
    if (p == nullptr)
        return;
    connect(p, &LogsDataPresenter::currentlyOpenFileChanged, this, &PreviewPlot::refreshPreview);
    connect(p, &LogsDataPresenter::previewBarsChanged, this, &PreviewPlot::refreshPreview);
    connect(p, &LogsDataPresenter::cursorPositionChanged, this, &PreviewPlot::refreshPreview);
    connect(p, &LogsDataPresenter::navigationViewportChanged, this, &PreviewPlot::synchroniseSelectionBar);
    // The lap labels are laid out from these at each paint; a change with nothing else moving (the
    // drag markers cleared) would leave the last ones, or none, until the next cursor move.
    connect(p, &LogsDataPresenter::sectorGroupsChanged, this, &PreviewPlot::repaint);
    connect(p, &LogsDataPresenter::raceMilestonesChanged, this, &PreviewPlot::repaint);
    // Once only, however often the data source changes: the end of a drag brings the bar back to
    // the data source's window.
    connect(this, &PreviewPlot::selectionBeingAdjustedChanged, this, &PreviewPlot::synchroniseSelectionBar,
            Qt::UniqueConnection);
    refreshPreview();
}

// The range comes first because the layout computed for the bar and for the next paint takes it
// in. Without a channel or previews the previous range is kept.
void PreviewPlot::refreshPreview()
{
    if (m_presenter && m_channelId != 0 && !m_presenter->previewChannelIds().isEmpty())
        computeValueRange();
    repaint();
    synchroniseSelectionBar();
}

// Shared gate of layout, polish and paint; an open log without preview channels counts as nothing
// to draw.
bool PreviewPlot::canDraw() const
{
    return m_presenter && m_presenter->logOpen() && !m_presenter->previewChannelIds().isEmpty();
}

void PreviewPlot::updateDrawingInformation()
{
    // Returning here keeps the last layout instead of clearing it.
    if (!canDraw())
        return;
    LogsDataPresenter *p = m_presenter;
    // Asks for a compact x axis, no y axis and no legend, so the data area takes the full width
    // less two margins: 790 pixels of 800. Milestones lie over the plot in a single lane, without
    // corners and straights. The showYAxis argument has no effect while noYAxis is true.
    m_drawingInformation = computePlotDrawingInformation(
        p->leftXBoundary(), p->rightXBoundary(), p->xAxisScaleFactor(), m_valueRange.first, m_valueRange.second,
        size(), m_axisLabelFont, m_channelNameFont, true, true, false, {}, {}, m_showLaps, p->sectorGroups(),
        p->raceMilestones(), true, p->cursorPosition(), 1, false, true, true, 1.0);
}

void PreviewPlot::synchroniseSelectionBar()
{
    // Called for the end of a drag as for any other reason: a drag under way holds the bar.
    if (!m_presenter || m_selectionBeingAdjusted || !m_presenter->logOpen())
        return;
    // The viewport or item size may have changed since the last polish, so the layout is renewed
    // before data x is turned into pixels.
    updateDrawingInformation();
    // An item not yet given a usable width has no place for the bar, which then keeps its old
    // values.
    if (m_drawingInformation.dataArea.width() <= 0)
        return;
    assignAndNotify(this, m_selectionBarX,
                    roundedPixels(dataXToPlotX(m_presenter->navigationLeftX(), m_drawingInformation)),
                    &PreviewPlot::selectionBarXChanged);
    // Position and width are rounded separately, so the right edge can be a pixel off its own
    // rounding: 10.4 and 20.4 give 10 + 20 = 30, though 30.8 would round to 31.
    assignAndNotify(this, m_selectionBarWidth,
                    roundedPixels(dataDistanceToPlotDistance(m_presenter->navigationWidthX(), m_drawingInformation)),
                    &PreviewPlot::selectionBarWidthChanged);
}

// Needs a presenter; refreshPreview checks for one before calling.
void PreviewPlot::computeValueRange()
{
    // Starting inverted lets the first real value replace both ends. barsValueRange returns the
    // same extremes for no points, so an empty section leaves the range alone.
    double low = largest;
    double high = -largest;
    const QMap<LapIdentifier, SharedBars> previews = m_presenter->previewBarsForChannel(KavoriId(m_channelId));
    for (int section = 0; section < sectionCount; ++section) {
        if (!m_presenter->sectionIsBeingDisplayed(section))
            continue;
        // The pair arrives maximum first. Sections spanning 10 to 80 and 5 to 60 combine to 5 to
        // 80, one scale for all of them.
        const auto [barsMax, barsMin] = barsValueRange(barsOfSection(previews, m_presenter->lapIdOfSection(section)));
        low = std::min(low, barsMin);
        high = std::max(high, barsMax);
    }
    m_valueRange = {low, high};
}

// Runs before the frame is painted, after repaint() has called polish(). The fonts are sized first
// because the layout measures text with them.
void PreviewPlot::updatePolish()
{
    if (!canDraw())
        return;
    m_axisLabelFont.setPixelSize(m_axisLabelFontSizePx > 0 ? m_axisLabelFontSizePx : defaultFontPx);
    m_channelNameFont.setPixelSize(m_channelNameFontSizePx > 0 ? m_channelNameFontSizePx : defaultFontPx);
    updateDrawingInformation();
    // Publishes where the milestones lie, taken from the layout just computed.
    assignAndNotify(this, m_raceMilestoneDrawArea, m_drawingInformation.milestoneArea,
                    &PreviewPlot::raceMilestoneDrawAreaChanged);
}

// Reads the layout updatePolish left and does not recompute it. The drawing order sets what covers
// what: background, axis, traces, channel label, milestones, and the cursor line on top.
void PreviewPlot::paint(QPainter *painter)
{
    if (!canDraw())
        return;
    LogsDataPresenter *p = m_presenter;
    const LinePlotDrawing::PlotDrawingInformation &info = m_drawingInformation;
    painter->setPen(QPen());
    painter->setBrush(QBrush(m_backgroundColor));
    // The top row and the left column stay unfilled.
    painter->fillRect(QRect(1, 1, int(width() - 1.0), int(height() - 1.0)), QBrush(m_backgroundColor));

    drawAxis(painter, info.xAxis.rect, info.xAxis, false, false, true, true, QString(), info, m_foregroundColor);
    QColor edge = m_foregroundColor;
    edge.setAlpha(128);
    painter->setPen(edge);
    const QRect &area = info.dataArea;
    // Stands in for the y axis, which this layout omits. QRect::bottom() is top + height - 1, so
    // the height is added instead to reach the lower edge.
    painter->drawLine(QLineF(area.left(), area.top(), area.left(), area.top() + area.height()));

    // Channel id 0 means no channel: the axis, milestones and cursor are still drawn.
    if (m_channelId != 0) {
        const QMap<LapIdentifier, SharedBars> previews = p->previewBarsForChannel(KavoriId(m_channelId));
        // A copy, so that setting the channel id does not alter the stored settings.
        PlotChannelSettings settings = m_previewChannelSettings;
        settings.channelID = m_channelId;
        const ChannelIdToProperties properties = p->channelProperties();
        const auto record = properties.constFind(KavoriId(m_channelId));
        // Stepped only when a record exists and turns interpolation off; a channel without a
        // record gets sloped lines.
        const bool stepped = record != properties.cend() && !record->interpolate;
        // The reference last, so it ends on top.
        for (int section = sectionCount - 1; section >= 0; --section) {
            if (!p->sectionIsBeingDisplayed(section))
                continue;
            // The colour list may be shorter than the number of sections; those beyond its end are
            // grey.
            const QColor color =
                section < m_overlayPreviewColors.size() ? m_overlayPreviewColors.at(section) : missingSectionColor;
            // Every section gets the same value range, so equal values lie at equal heights and
            // laps can be compared.
            drawBarsPath(painter, barsOfSection(previews, p->lapIdOfSection(section)), m_valueRange.first,
                         m_valueRange.second, settings, info, color, stepped);
        }
        drawChannelLabel(painter);
    }
    drawMilestoneElements(painter, info.milestoneElements, m_axisLabelFont, m_raceMilestoneNormalRectangleColor,
                          m_raceMilestoneHighlightRectangleColor, m_raceMilestoneNormalTextColor,
                          m_raceMilestoneHighlightTextColor);
    drawCursorLine(painter);
}

void PreviewPlot::drawChannelLabel(QPainter *painter)
{
    QColor pen = m_foregroundColor;
    pen.setAlphaF(0.5f);
    painter->setPen(pen);
    const ChannelIdToProperties properties = m_presenter->channelProperties();
    // An unknown channel yields a default-constructed record here rather than an error.
    const ChannelProperties record = properties.value(KavoriId(m_channelId));
    // Passing both texts to one arg() call keeps a "%2" inside a channel name from being replaced
    // by the units.
    const QString text = QStringLiteral("%1 (%2)").arg(record.name, record.units);
    const auto [h, w] = measureText(m_channelNameFont, text);
    const QRect &area = m_drawingInformation.dataArea;
    // Anchored to the bottom right corner with a gap of 3: a text 60 wide in an area whose right
    // is 794 starts at 731.
    const QRect box(int(area.right() - w - 3), int(area.bottom() - (h + 3)), int(w), int(h));
    painter->setFont(m_channelNameFont);
    painter->drawText(QRectF(box), text, QTextOption());
}

// The cursor's pixel column from the presenter's current extent and the last layout. It is not
// limited to the data area, so a cursor outside the extent gives a column outside it.
std::optional<int> PreviewPlot::cursorLineX() const
{
    if (!m_presenter)
        return std::nullopt;
    const double left = m_presenter->leftXBoundary();
    const double right = m_presenter->rightXBoundary();
    const QRect &area = m_drawingInformation.dataArea;
    // With an extent of 0 to 100, cursor 25, left 5 and width 790, this is 5 + 197.5 = 202.5,
    // returned as 202.
    const double x = area.left() + (m_presenter->cursorPosition() - left) * area.width() / (right - left);
    // An empty or unknown extent gives no column; a far one is held to what an int can say.
    if (!std::isfinite(x))
        return std::nullopt;
    // Clamped before the conversion, since casting a double beyond the int range is undefined
    // behaviour.
    return int(std::clamp(x, double(INT_MIN), double(INT_MAX)));
}

void PreviewPlot::drawCursorLine(QPainter *painter)
{
    const std::optional<int> x = cursorLineX();
    if (!x)
        return;
    painter->setPen(m_cursorColor);
    const QRect &area = m_drawingInformation.dataArea;
    painter->drawLine(QLineF(*x, area.top(), *x, area.top() + area.height()));
}

// This and the three conversions below use the last computed layout, so their results hold for the
// size and extent it was made with.
double PreviewPlot::dataXToMouseX(double dataX) const
{
    return dataXToPlotX(dataX, m_drawingInformation);
}

// The argument is a length along x, not a position, whatever its name suggests.
double PreviewPlot::dataDistanceToMouseDistance(double dataX) const
{
    return dataDistanceToPlotDistance(dataX, m_drawingInformation);
}

double PreviewPlot::mouseXToDataX(int mouseX) const
{
    return plotXToDataX(mouseX, m_drawingInformation);
}

// Here too the argument is a distance, counted in pixels.
double PreviewPlot::mouseDistanceToDataDistance(int mouseX) const
{
    return plotDistanceToDataDistance(mouseX, m_drawingInformation);
}

// Shows the lap whose label was hit by setting the presenter's visible window to its start and
// end.
void PreviewPlot::raceMilestoneSelect(int mouseX, int mouseY)
{
    if (!m_presenter)
        return;
    for (const LinePlotDrawing::RaceMilestonUIElement &element : m_drawingInformation.milestoneElements) {
        // Other milestone types are passed over, so hitting one does nothing. The search stops at
        // the first matching lap, so overlapping labels set the window only once.
        if (element.rect.contains(mouseX, mouseY) && element.milestone.type == MilestoneType::lapStart) {
            m_presenter->setVisibleWindowLeftAndRight(element.milestone.startX, element.milestone.endX);
            return;
        }
    }
}
