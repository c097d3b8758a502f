/*
 * Runs a line plot as two passes. The channel pass turns the channel settings and the presenter's
 * data into ranges, colours and decimals; the layout pass reads those ranges, works out the
 * geometry, publishes it and reports the resolution back to the presenter. Where both are due, the
 * channel pass goes first, since the layout takes its y range from it. The setters just store and
 * notify; connections made in the constructor and in reconnect start the passes. Until the
 * component is complete a pass only marks itself as waiting.
 */
#include "lineplot.h"

#include "lineplotchannels.h"
#include "logsdatapresenter.h"
#include "plotfunctions.h"
#include "plotlayout.h"
#include "propertysetter.h"
#include "racemilestonelanes.h"

#include <cmath>
#include <utility>

namespace {

constexpr int defaultFontPixels = 12;
constexpr int sectionCount = 3;

// Maps an unset size to the default, because QFont::setPixelSize needs a value above zero. The
// size members start at 0, so an untouched property gives 12; 1 stays 1.
int fontPixels(int requested)
{
    return requested < 1 ? defaultFontPixels : requested;
}

} // namespace

// Only the font family is fixed here; layoutPass sets the pixel sizes before it measures with the
// fonts.
LinePlot::LinePlot(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_axisLabelFont(QStringLiteral("B612")), m_legendFont(QStringLiteral("B612"))
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    // The item only coordinates its layers; with no contents the scene graph gives it no texture.
    setFlag(ItemHasContents, false);

    // Unlike channelAndLayoutPass, this lays out only with a presenter. Without one the channel
    // pass just resets its results, and the plot area stays as it was; reconnect asks for a layout
    // once a presenter arrives.
    connect(this, &LinePlot::channelSettingsChanged, this, [this] {
        channelPass();
        if (m_presenter)
            layoutPass();
    });
    connect(this, &LinePlot::dataSourceChanged, this, &LinePlot::reconnect);
    connect(this, &QQuickItem::widthChanged, this, &LinePlot::layoutPass);
    connect(this, &QQuickItem::heightChanged, this, &LinePlot::layoutPass);
    connect(this, &LinePlot::responsiveShowXAxisChanged, this, &LinePlot::layoutPass);
    connect(this, &LinePlot::responsiveShowYAxisChanged, this, &LinePlot::layoutPass);
    // These colours are an input of the channel pass, so a layout alone would leave the configured
    // channel colours at their old values.
    connect(this, &LinePlot::defaultChannelColorsChanged, this, &LinePlot::channelAndLayoutPass);
    // The braced list needs one common type, here void (LinePlot::*)(bool). gridlineDensityChanged
    // carries a double and therefore has its own connect.
    for (auto signal : {&LinePlot::showRaceMilestonesChanged, &LinePlot::showCornersAndStraightsChanged,
                        &LinePlot::showXAxisChanged, &LinePlot::showYAxisChanged})
        connect(this, signal, this, &LinePlot::layoutPass);
    connect(this, &LinePlot::gridlineDensityChanged, this, &LinePlot::layoutPass);
}

LinePlot::~LinePlot() = default;

// QQuickPaintedItem declares paint as pure virtual, so a body is required even though this item
// draws nothing.
void LinePlot::paint(QPainter *) { }

// Only stores the pointer; the presenter is picked up in reconnect, which runs on
// dataSourceChanged.
bool LinePlot::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &LinePlot::dataSourceChanged);
}
bool LinePlot::set_channelSettings(const PlotChannelSettingsList &v)
{
    return assignAndNotify(this, m_channelSettings, v, &LinePlot::channelSettingsChanged);
}
bool LinePlot::set_drawnEventIds(const QList<int> &v)
{
    return assignAndNotify(this, m_drawnEventIds, v, &LinePlot::drawnEventIdsChanged);
}
bool LinePlot::set_showAllEvents(bool v)
{
    return assignAndNotify(this, m_showAllEvents, v, &LinePlot::showAllEventsChanged);
}
bool LinePlot::set_backgroundColor(const QColor &v)
{
    return assignAndNotify(this, m_backgroundColor, v, &LinePlot::backgroundColorChanged);
}
bool LinePlot::set_cursorColor(const QColor &v)
{
    return assignAndNotify(this, m_cursorColor, v, &LinePlot::cursorColorChanged);
}
bool LinePlot::set_foregroundColor(const QColor &v)
{
    return assignAndNotify(this, m_foregroundColor, v, &LinePlot::foregroundColorChanged);
}
bool LinePlot::set_borderColor(const QColor &v)
{
    return assignAndNotify(this, m_borderColor, v, &LinePlot::borderColorChanged);
}
bool LinePlot::set_legendFontSizePx(int v)
{
    return assignAndNotify(this, m_legendFontSizePx, v, &LinePlot::legendFontSizePxChanged);
}
bool LinePlot::set_axisLabelFontSizePx(int v)
{
    return assignAndNotify(this, m_axisLabelFontSizePx, v, &LinePlot::axisLabelFontSizePxChanged);
}
bool LinePlot::set_defaultChannelColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_defaultChannelColors, v, &LinePlot::defaultChannelColorsChanged);
}
bool LinePlot::set_overlayColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_overlayColors, v, &LinePlot::overlayColorsChanged);
}
bool LinePlot::set_raceMilestoneNormalRectangleColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneNormalRectangleColor, v,
                           &LinePlot::raceMilestoneNormalRectangleColorChanged);
}
bool LinePlot::set_raceMilestoneHighlightRectangleColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneHighlightRectangleColor, v,
                           &LinePlot::raceMilestoneHighlightRectangleColorChanged);
}
bool LinePlot::set_raceMilestoneNormalTextColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneNormalTextColor, v, &LinePlot::raceMilestoneNormalTextColorChanged);
}
bool LinePlot::set_raceMilestoneHighlightTextColor(const QColor &v)
{
    return assignAndNotify(this, m_raceMilestoneHighlightTextColor, v,
                           &LinePlot::raceMilestoneHighlightTextColorChanged);
}
bool LinePlot::set_showRaceMilestones(bool v)
{
    return assignAndNotify(this, m_showRaceMilestones, v, &LinePlot::showRaceMilestonesChanged);
}
bool LinePlot::set_showCornersAndStraights(bool v)
{
    return assignAndNotify(this, m_showCornersAndStraights, v, &LinePlot::showCornersAndStraightsChanged);
}
bool LinePlot::set_showXAxis(bool v)
{
    return assignAndNotify(this, m_showXAxis, v, &LinePlot::showXAxisChanged);
}
bool LinePlot::set_showYAxis(bool v)
{
    return assignAndNotify(this, m_showYAxis, v, &LinePlot::showYAxisChanged);
}
bool LinePlot::set_gridlineDensity(double v)
{
    return assignAndNotify(this, m_gridlineDensity, v, &LinePlot::gridlineDensityChanged);
}
bool LinePlot::set_responsiveShowXAxis(bool v)
{
    return assignAndNotify(this, m_responsiveShowXAxis, v, &LinePlot::responsiveShowXAxisChanged);
}
bool LinePlot::set_responsiveShowYAxis(bool v)
{
    return assignAndNotify(this, m_responsiveShowYAxis, v, &LinePlot::responsiveShowYAxisChanged);
}

// Moves the item's subscriptions from the old presenter to the new one. A null source, or one of
// another type, makes the cast give null, and the method stops there without a layout.
void LinePlot::reconnect()
{
    // Drops the old presenter's connections to this item; otherwise its signals would go on
    // starting passes here. If it has already been destroyed, the pointer is null and its
    // connections went with it.
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(m_dataSource);
    if (!m_presenter)
        return;
    LogsDataPresenter *p = m_presenter;
    connect(p, &LogsDataPresenter::currentlyOpenFileChanged, this, &LinePlot::onOpenFileChanged);
    // A cursor move leaves the geometry alone, so only the milestone boxes are worked out again,
    // not the whole layout.
    connect(p, &LogsDataPresenter::cursorPositionChanged, this, &LinePlot::refreshMilestones);
    connect(p, &LogsDataPresenter::navigationViewportChanged, this, &LinePlot::layoutPass);
    connect(p, &LogsDataPresenter::channelPropertiesChanged, this, &LinePlot::layoutPass);
    connect(p, &LogsDataPresenter::raceMilestonesChanged, this, &LinePlot::layoutPass);
    connect(p, &LogsDataPresenter::sectorGroupsChanged, this, &LinePlot::layoutPass);
    // New bars can change the channel ranges, so both bar signals run the channel pass before the
    // layout.
    connect(p, &LogsDataPresenter::previewBarsChanged, this, &LinePlot::channelAndLayoutPass);
    connect(p, &LogsDataPresenter::normalFidelityBarsChanged, this, &LinePlot::channelAndLayoutPass);
    layoutPass();
}

// The layout comes last so that it sees both the new file's ranges and the cleared cursor. The
// cursor is set to NaN, meaning no position.
void LinePlot::onOpenFileChanged()
{
    channelPass();
    // Tested after the channel pass, because that pass emits signals and their handlers may have
    // changed the data source.
    if (m_presenter)
        m_presenter->moveCursor(LinePlotDrawing::kNaN);
    layoutPass();
}

void LinePlot::channelAndLayoutPass()
{
    channelPass();
    layoutPass();
}

// The base call must come first: it is what makes isComponentComplete() true. Run before it, the
// passes would only set their waiting flags again. The channel pass precedes the layout for the
// same reason as elsewhere: the layout reads its ranges.
void LinePlot::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // A document sets the properties one by one: the passes they asked for run once, on them all.
    if (std::exchange(m_channelPassWaiting, false))
        channelPass();
    if (std::exchange(m_layoutPassWaiting, false))
        layoutPass();
}

// Recomputes the per-channel results from scratch, apart from the preview ranges, which are handed
// to the computation and replaced by the ones it returns. Without a presenter or channels, the
// reference channel goes back to 0 and the colours to an empty list.
void LinePlot::channelPass()
{
    if (!isComponentComplete()) {
        m_channelPassWaiting = true;
        return;
    }
    m_channelStatistics.clear();
    if (!m_presenter || m_channelSettings.isEmpty()) {
        // The layers keep the last statistics they received: no statistics signal here.
        assignAndNotify(this, m_referenceChannel, KavoriId::Raw(0), &LinePlot::referenceChannelChanged);
        assignAndNotify(this, m_configuredChannelColors, QList<QColor>(), &LinePlot::configuredChannelColorsChanged);
        m_previewRanges.clear();
        return;
    }
    LinePlotChannelPass pass = computeChannelPass(*m_presenter, m_channelSettings, m_defaultChannelColors,
                                                  m_previewRanges);
    m_previewRanges = std::move(pass.previewRanges);
    // This signal goes out while the statistics map is still empty from the clear above. A handler
    // that needs the ranges has to wait for channelStatisticsChanged.
    assignAndNotify(this, m_referenceChannel, pass.referenceChannel, &LinePlot::referenceChannelChanged);
    m_channelStatistics = std::move(pass.statistics);
    assignAndNotify(this, m_configuredChannelColors, pass.colors, &LinePlot::configuredChannelColorsChanged);
    assignAndNotify(this, m_configuredChannelDecimalPlaces, pass.decimalPlaces,
                    &LinePlot::configuredChannelDecimalPlacesChanged);
    // Emitted at the end of each computed pass, even when the ranges came out the same.
    emit channelStatisticsChanged(m_channelStatistics);
}

// Turns the visible window, the reference range and the item size into the plot's geometry. With
// no presenter, or with neither channels nor events, the plot area becomes the whole item, nothing
// is reported to the presenter, and the other published geometry keeps its last values.
void LinePlot::layoutPass()
{
    if (!isComponentComplete()) {
        m_layoutPassWaiting = true;
        return;
    }
    // Event ids alone are enough for a layout, so a plot without channels can still show events.
    const bool ready = m_presenter && (!m_channelSettings.isEmpty() || !m_drawnEventIds.isEmpty());
    if (!ready) {
        assignAndNotify(this, m_plotDrawArea, QRect(0, 0, truncatedToInt(width()), truncatedToInt(height())),
                        &LinePlot::plotDrawAreaChanged);
        update();
        return;
    }

    // The sizes have to be set before the computation below, which receives both fonts.
    m_axisLabelFont.setPixelSize(fontPixels(m_axisLabelFontSizePx));
    m_legendFont.setPixelSize(fontPixels(m_legendFontSizePx));

    // The y axis shows entry 0's override as it stands, even one the channel pass refuses.
    LinePlotDrawing::ChannelStatistics reference = m_channelStatistics.value(KavoriId(m_referenceChannel));
    // Without an override the range is the reference channel's, or a default-constructed one if
    // the map has no such entry, as in a plot with events only. With an override of 0 to 100 and a
    // measured range of 12 to 87, the layout is given 0 to 100.
    if (!m_channelSettings.isEmpty() && m_channelSettings.first().minMaxOverride)
        reference = {m_channelSettings.first().minOverride, m_channelSettings.first().maxOverride};

    LogsDataPresenter &p = *m_presenter;
    m_plotDrawingInformation = computePlotDrawingInformation(
        p.navigationLeftX(), p.navigationRightX(), p.xAxisScaleFactor(), reference.min, reference.max,
        QSizeF(width(), height()), m_axisLabelFont, m_legendFont, false, false, false, {}, {}, m_showRaceMilestones,
        p.sectorGroups(), p.raceMilestones(), false, p.cursorPosition(), -1, m_showCornersAndStraights,
        m_responsiveShowXAxis, m_responsiveShowYAxis, m_gridlineDensity);
    // Sent on each full layout, changed or not. The separate area properties still hold the
    // previous layout at this point, so handlers should take the area from the argument.
    emit plotDrawingInformationChanged(m_plotDrawingInformation);

    // A local copy: the signals and presenter calls that follow run other code, and the area used
    // here must stay that of this pass.
    const QRect dataArea = m_plotDrawingInformation.dataArea;
    assignAndNotify(this, m_plotDrawArea, dataArea, &LinePlot::plotDrawAreaChanged);
    // The inverse of the layout's scale: at 4 pixels per x unit, one pixel covers 0.25.
    p.reportXValuePerPixel(1 / m_plotDrawingInformation.pixelsPerX);
    p.reportPlotDataAreaWidth(double(dataArea.width()));
    // Read by the layers when they need them; nothing binds to a change.
    m_dataAreaScreenXMin = dataArea.x();
    // One past the last pixel column: x 40 and width 600 give 640, where QRect::right() would give
    // 639.
    m_dataAreaScreenXMax = dataArea.x() + dataArea.width();
    assignAndNotify(this, m_raceMilestoneDrawArea, m_plotDrawingInformation.milestoneArea,
                    &LinePlot::raceMilestoneDrawAreaChanged);
    assignAndNotify(this, m_milestoneUIElements, m_plotDrawingInformation.milestoneElements,
                    &LinePlot::milestoneUIElementsChanged);
    update();
}

// Recomputes the milestone boxes for the present cursor on the geometry of the last layout. The
// result is written back into the stored drawing information as well, because raceMilestoneSelect
// hit-tests that copy. Only milestoneUIElementsChanged is signalled, not
// plotDrawingInformationChanged.
void LinePlot::refreshMilestones()
{
    if (!m_presenter)
        return;
    const QList<LinePlotDrawing::RaceMilestonUIElement> elements = computeMilestoneElements(
        m_plotDrawingInformation, m_presenter->sectorGroups(), m_presenter->raceMilestones(),
        m_presenter->cursorPosition(), -1, m_showRaceMilestones);
    m_plotDrawingInformation.milestoneElements = elements;
    assignAndNotify(this, m_milestoneUIElements, elements, &LinePlot::milestoneUIElementsChanged);
}

// Each hit sets the window and then puts the cursor at its start. With boxes for 10 to 20 and then
// 12 to 15 under the point, the window ends at 12 to 15 and the cursor at 12.
void selectMilestonesAt(LogsDataPresenter *presenter, const QList<LinePlotDrawing::RaceMilestonUIElement> &elements,
                        int mouseX, int mouseY)
{
    // The presenter is guarded: moving the window may let QML drop it.
    QPointer<LogsDataPresenter> guarded(presenter);
    for (const LinePlotDrawing::RaceMilestonUIElement &element : elements) {
        // The guard is tested again for each box, so once the presenter is gone the remaining
        // boxes are passed over. A null presenter takes the same route.
        if (!element.rect.contains(mouseX, mouseY) || !guarded)
            continue;
        guarded->setVisibleWindowLeftAndRight(element.milestone.startX, element.milestone.endX);
        guarded->moveCursor(element.milestone.startX);
    }
}

// Hit-tests the boxes from the last layout or cursor refresh, so the position must be in the same
// item pixels as those boxes.
void LinePlot::raceMilestoneSelect(int mouseX, int mouseY)
{
    // A copy: applying a box may lay the plot out again.
    const QList<LinePlotDrawing::RaceMilestonUIElement> elements = m_plotDrawingInformation.milestoneElements;
    selectMilestonesAt(m_presenter, elements, mouseX, mouseY);
}
