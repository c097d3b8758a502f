/*
 * Implements a tree of plot panes, in which a pane is either a leaf with plot settings or a split
 * with two child panes. Setters assign and signal only on a change, and the layout signals climb
 * from child to parent until the page hears them and saves. Splitting hands a leaf's settings to
 * one of two new children; removing a pane puts its sibling in their parent's place. The whole
 * tree is read and written recursively as JSON. Qt parenthood carries both ownership and the shape
 * of the tree, so a pane that moves needs setParentObject as well as new connections.
 */
#include "plotpresenter.h"

#include "channelsetupmodel.h"
#include "histogramsettings.h"
#include "jsonfields.h"
#include "pagepresenter.h"
#include "propertysetter.h"

#include <QTimer>

namespace Edits = PlotChannelSettingsEdits;

// Lists each gauge's primary id and then its secondary one. A missing key reads as 0, which means
// no channel, and repeats are kept: gauges with (5, 0) and (5, 9) give 5, 5, 9.
QList<KavoriId> gaugeChannelIds(const QVariantList &gauges)
{
    QList<KavoriId> ids;
    for (const QVariant &gauge : gauges) {
        const QVariantMap map = gauge.toMap();
        for (const char *key : {"channelId", "secondaryChannelId"}) {
            const KavoriId::Raw id = map.value(QLatin1String(key)).toUInt();
            if (id != 0)
                ids.append(KavoriId(id));
        }
    }
    return ids;
}

// The base class is not given the parent; setParentObject sets it, so that m_canRemove and
// m_canSplit are worked out at the same time. The leaf settings are filled in afterwards by
// newPane or fromJson.
PlotPresenter::PlotPresenter(QObject *parent)
{
    m_histogramSettings = new HistogramSettings(this);
    m_floatingGaugesPresenter = new FloatingGaugesPresenter(this);
    m_channelSetupModel = new ChannelSetupModel(this, nullptr);
    m_lapMatrixPresenter = std::make_unique<LapMatrixPresenter>(this);
    connectHistogramSettings();
    // Set before the connections below, so construction reports no layout change.
    set_splitRatio(0.5);
    setParentObject(parent);

    connect(this, &PlotPresenter::channelSettingsChanged, this, &PlotPresenter::childPlottedChannelIdsChanged);
    // Gauges bring channels of their own, so editing them changes both the layout and the set of
    // plotted channels.
    connect(m_floatingGaugesPresenter, &FloatingGaugesPresenter::gaugesModified, this, [this] {
        emit layoutChanged();
        emit childPlottedChannelIdsChanged();
    });
    // A setting whose signal is not joined to layoutChanged can change on screen without the page
    // file being written, so a new saved setting needs its line here.
    const auto toLayout = [this](auto signal) { connect(this, signal, this, &PlotPresenter::layoutChanged); };
    toLayout(&PlotPresenter::splitRatioChanged);
    toLayout(&PlotPresenter::channelSettingsChanged);
    toLayout(&PlotPresenter::plotTypeChanged);
    toLayout(&PlotPresenter::drawConnectingLinesChanged);
    toLayout(&PlotPresenter::markerTypeChanged);
    toLayout(&PlotPresenter::firstCompareMarkerTypeChanged);
    toLayout(&PlotPresenter::secondCompareMarkerTypeChanged);
    toLayout(&PlotPresenter::showFirstCompareChanged);
    toLayout(&PlotPresenter::showSecondCompareChanged);
    toLayout(&PlotPresenter::softFalloffChanged);
    toLayout(&PlotPresenter::softFalloffRadiusChanged);
    toLayout(&PlotPresenter::showRaceMilestonesChanged);
    toLayout(&PlotPresenter::showCornersAndStraightsChanged);
    toLayout(&PlotPresenter::showXAxisChanged);
    toLayout(&PlotPresenter::showYAxisChanged);
    toLayout(&PlotPresenter::trackMapCarCentricViewChanged);
    toLayout(&PlotPresenter::trackMapCameraRotationChanged);
    toLayout(&PlotPresenter::trackMapCameraZoomChanged);
    toLayout(&PlotPresenter::eventsChanged);
    toLayout(&PlotPresenter::showAllEventsChanged);
    connect(m_lapMatrixPresenter.get(), &LapMatrixPresenter::displayModeChanged, this, &PlotPresenter::layoutChanged);
    connect(this, &PlotPresenter::eventsChanged, this, &PlotPresenter::childDrawnEventIdsChanged);
    // Qt runs slots in connection order, so layoutChanged goes out before this rule has touched
    // the fidelity flags. When the rule alters them, its channelSettingsChanged causes a second
    // layoutChanged, and the final flags are saved too.
    connect(this, &PlotPresenter::plotTypeChanged, this, &PlotPresenter::applyPlotTypeRule);
}

// Reading an empty object gives each leaf setting the default named in readLeafJson, so new panes
// and documents with absent keys share one set of defaults.
PlotPresenter *PlotPresenter::newPane(QObject *parent)
{
    auto *pane = new PlotPresenter(parent);
    pane->readLeafJson(QJsonObject());
    return pane;
}

int PlotPresenter::lapMatrixDisplayMode() const
{
    // The presenter is null once the destructor has released it; 0 is also the default when
    // reading.
    return m_lapMatrixPresenter ? m_lapMatrixPresenter->displayMode() : 0;
}

PlotPresenter::~PlotPresenter()
{
    // These helpers go before the QObject base class deletes the remaining children. Clearing the
    // pointers keeps the null checks elsewhere in this class meaningful during teardown.
    m_lapMatrixPresenter.reset();
    delete m_channelSetupModel;
    m_channelSetupModel = nullptr;
    delete m_histogramSettings;
    m_histogramSettings = nullptr;
}

void PlotPresenter::connectHistogramSettings()
{
    HistogramSettings *h = m_histogramSettings;
    const auto toLayout = [this, h](auto signal) { connect(h, signal, this, &PlotPresenter::layoutChanged); };
    toLayout(&HistogramSettings::binMaxChanged);
    toLayout(&HistogramSettings::binWidthChanged);
    toLayout(&HistogramSettings::binLabelModeChanged);
    toLayout(&HistogramSettings::labelEveryBinsChanged);
    toLayout(&HistogramSettings::hiLoBoundaryChanged);
    toLayout(&HistogramSettings::bumpPositiveChanged);
    toLayout(&HistogramSettings::yAutoScaleChanged);
    toLayout(&HistogramSettings::yScaleChanged);
    toLayout(&HistogramSettings::overlaysAffectScaleChanged);
    toLayout(&HistogramSettings::drawStyleChanged);
    toLayout(&HistogramSettings::tileModeChanged);
    toLayout(&HistogramSettings::tileColumnsAutoChanged);
    toLayout(&HistogramSettings::tileColumnsChanged);
    toLayout(&HistogramSettings::showOverlaysChanged);
    toLayout(&HistogramSettings::showLegendChanged);
    toLayout(&HistogramSettings::showCaptionChanged);
    toLayout(&HistogramSettings::captionChanged);
    // The gating channel is loaded at full fidelity, so gating changes the plotted set too.
    const auto gating = [this] {
        emit layoutChanged();
        emit childPlottedChannelIdsChanged();
    };
    connect(h, &HistogramSettings::gatingEnabledChanged, this, gating);
    connect(h, &HistogramSettings::gatingChannelIdChanged, this, gating);
}

void PlotPresenter::setParentObject(QObject *parent)
{
    // Only a pane inside another pane can be removed; the root of a page has no sibling to take
    // its place.
    assignAndNotify(this, m_canRemove, qobject_cast<PlotPresenter *>(parent) != nullptr,
                    &PlotPresenter::canRemoveChanged);
    setParent(parent);
    // Counts the panes above this one. A page's root has 0, and a pane with 3 may still split,
    // giving children with 4 that may not. The tree thus has at most four levels of splits, or 16
    // leaves, as far as m_canSplit is respected.
    int ancestors = 0;
    for (QObject *object = parent; qobject_cast<PlotPresenter *>(object); object = object->parent())
        ++ancestors;
    assignAndNotify(this, m_canSplit, ancestors <= 3, &PlotPresenter::canSplitChanged);
}

// Doubles differ when not equal, so a NaN always counts as a change.
bool PlotPresenter::set_splitRatio(double v)
{
    return assignAndNotify(this, m_splitRatio, v, &PlotPresenter::splitRatioChanged);
}
bool PlotPresenter::set_plotType(PlotType v)
{
    return assignAndNotify(this, m_plotType, v, &PlotPresenter::plotTypeChanged);
}
bool PlotPresenter::set_events(const QList<int> &v)
{
    return assignAndNotify(this, m_events, v, &PlotPresenter::eventsChanged);
}
bool PlotPresenter::set_showAllEvents(bool v)
{
    return assignAndNotify(this, m_showAllEvents, v, &PlotPresenter::showAllEventsChanged);
}
bool PlotPresenter::set_drawConnectingLines(bool v)
{
    return assignAndNotify(this, m_drawConnectingLines, v, &PlotPresenter::drawConnectingLinesChanged);
}
bool PlotPresenter::set_markerType(MarkerType v)
{
    return assignAndNotify(this, m_markerType, v, &PlotPresenter::markerTypeChanged);
}
bool PlotPresenter::set_firstCompareMarkerType(MarkerType v)
{
    return assignAndNotify(this, m_firstCompareMarkerType, v, &PlotPresenter::firstCompareMarkerTypeChanged);
}
bool PlotPresenter::set_secondCompareMarkerType(MarkerType v)
{
    return assignAndNotify(this, m_secondCompareMarkerType, v, &PlotPresenter::secondCompareMarkerTypeChanged);
}
bool PlotPresenter::set_showFirstCompare(bool v)
{
    return assignAndNotify(this, m_showFirstCompare, v, &PlotPresenter::showFirstCompareChanged);
}
bool PlotPresenter::set_showSecondCompare(bool v)
{
    return assignAndNotify(this, m_showSecondCompare, v, &PlotPresenter::showSecondCompareChanged);
}
bool PlotPresenter::set_softFalloff(bool v)
{
    return assignAndNotify(this, m_softFalloff, v, &PlotPresenter::softFalloffChanged);
}
bool PlotPresenter::set_softFalloffRadius(double v)
{
    return assignAndNotify(this, m_softFalloffRadius, v, &PlotPresenter::softFalloffRadiusChanged);
}
bool PlotPresenter::set_showRaceMilestones(bool v)
{
    return assignAndNotify(this, m_showRaceMilestones, v, &PlotPresenter::showRaceMilestonesChanged);
}
bool PlotPresenter::set_showCornersAndStraights(bool v)
{
    return assignAndNotify(this, m_showCornersAndStraights, v, &PlotPresenter::showCornersAndStraightsChanged);
}
bool PlotPresenter::set_trackMapCarCentricView(bool v)
{
    return assignAndNotify(this, m_trackMapCarCentricView, v, &PlotPresenter::trackMapCarCentricViewChanged);
}
bool PlotPresenter::set_trackMapCameraRotation(double v)
{
    return assignAndNotify(this, m_trackMapCameraRotation, v, &PlotPresenter::trackMapCameraRotationChanged);
}
bool PlotPresenter::set_trackMapCameraZoom(double v)
{
    return assignAndNotify(this, m_trackMapCameraZoom, v, &PlotPresenter::trackMapCameraZoomChanged);
}
bool PlotPresenter::set_showXAxis(bool v)
{
    return assignAndNotify(this, m_showXAxis, v, &PlotPresenter::showXAxisChanged);
}
bool PlotPresenter::set_showYAxis(bool v)
{
    return assignAndNotify(this, m_showYAxis, v, &PlotPresenter::showYAxisChanged);
}

bool PlotPresenter::setChannelSettings(const PlotChannelSettingsList &list)
{
    // The channel edits below end here with an edited copy of the list. An edit that changes
    // nothing compares equal, emits nothing and so causes no save.
    return assignAndNotify(this, m_channelSettings, list, &PlotPresenter::channelSettingsChanged);
}

void PlotPresenter::applyPlotTypeRule()
{
    // Scatter plots and histograms mark every channel as full fidelity, and other types clear
    // every mark. An earlier mixture is not restored: flags (true, false) become (true, true) as a
    // scatter plot and (false, false) once it is a line plot again.
    if (m_plotType == ScatterPlot || m_plotType == Histogram) {
        setAllChannelsToFullFidelity();
        return;
    }
    // The entries are edited in place, past the comparing setter, so the signal has to be sent by
    // hand; it goes out even if no flag changed.
    for (PlotChannelSettings &entry : m_channelSettings)
        entry.fullFidelity = false;
    emit channelSettingsChanged(m_channelSettings);
}

// Splits wait for the next turn of the event loop and are dropped with the pane.
void PlotPresenter::addUp()
{
    // The present content moves to the second child, leaving the first place in the vertical split
    // to the new pane.
    QTimer::singleShot(0, this, [this] { split(Vertical, false); });
}
void PlotPresenter::addDown()
{
    // The reverse of addUp: the content becomes the first child and the new pane comes second.
    QTimer::singleShot(0, this, [this] { split(Vertical, true); });
}
void PlotPresenter::addLeft()
{
    QTimer::singleShot(0, this, [this] { split(Horizontal, false); });
}
void PlotPresenter::addRight()
{
    QTimer::singleShot(0, this, [this] { split(Horizontal, true); });
}

void PlotPresenter::split(SplitDirection direction, bool firstChildGetsContent)
{
    // Two splits queued in the same turn both arrive here; the first makes the children and the
    // second finds them and does nothing.
    if (m_hasChildren)
        return;
    // The children must exist before the copy. This pane keeps its own leaf settings, but they are
    // neither reported nor saved while it has children.
    createChildren(direction);
    (firstChildGetsContent ? m_firstChild : m_secondChild)->copySettingsFrom(*this);
    // Neither hasChildrenChanged nor splitDirectionChanged is joined to layoutChanged, so the
    // split itself is reported here; copying default settings might not signal at all.
    emit layoutChanged();
}

// Both children and the direction are in place before hasChildrenChanged goes out, so a listener
// to that signal finds a complete split.
void PlotPresenter::createChildren(SplitDirection direction)
{
    setFirstChild(newPane(this));
    setSecondChild(newPane(this));
    connectChild(m_firstChild);
    connectChild(m_secondChild);
    assignAndNotify(this, m_splitDirection, direction, &PlotPresenter::splitDirectionChanged);
    assignAndNotify(this, m_hasChildren, true, &PlotPresenter::hasChildrenChanged);
}

void PlotPresenter::setFirstChild(PlotPresenter *child)
{
    // Swaps the pointer and signals, no more: deleting the former child and connecting the new one
    // are the caller's work.
    assignAndNotify(this, m_firstChild, child, &PlotPresenter::firstChildChanged);
}

void PlotPresenter::setSecondChild(PlotPresenter *child)
{
    assignAndNotify(this, m_secondChild, child, &PlotPresenter::secondChildChanged);
}

void PlotPresenter::connectChild(PlotPresenter *child)
{
    connect(child, &PlotPresenter::childPlottedChannelIdsChanged, this, &PlotPresenter::childPlottedChannelIdsChanged);
    // Events chosen below the root must reach the page, or they are never loaded.
    connect(child, &PlotPresenter::childDrawnEventIdsChanged, this, &PlotPresenter::childDrawnEventIdsChanged);
    // A child's own changes (its channels, its split) reach here as its layout change, once: the
    // page saves its file at each one.
    connect(child, &PlotPresenter::layoutChanged, this, &PlotPresenter::layoutChanged);
}

void PlotPresenter::copySettingsFrom(const PlotPresenter &source)
{
    // The type goes first because its setter runs the plot type rule, which rewrites fidelity
    // flags. Here the rule meets the list as it was, and the next line then copies the source's
    // flags unchanged. In the opposite order, a scatter plot's channel stored with a false flag
    // would arrive as true.
    set_plotType(source.m_plotType);
    setChannelSettings(source.m_channelSettings);
    set_events(source.m_events);
    set_showAllEvents(source.m_showAllEvents);
    set_drawConnectingLines(source.m_drawConnectingLines);
    set_markerType(source.m_markerType);
    set_firstCompareMarkerType(source.m_firstCompareMarkerType);
    set_secondCompareMarkerType(source.m_secondCompareMarkerType);
    set_showFirstCompare(source.m_showFirstCompare);
    set_showSecondCompare(source.m_showSecondCompare);
    set_softFalloff(source.m_softFalloff);
    set_softFalloffRadius(source.m_softFalloffRadius);
    set_showRaceMilestones(source.m_showRaceMilestones);
    set_showCornersAndStraights(source.m_showCornersAndStraights);
    set_showXAxis(source.m_showXAxis);
    set_showYAxis(source.m_showYAxis);
    set_trackMapCarCentricView(source.m_trackMapCarCentricView);
    set_trackMapCameraRotation(source.m_trackMapCameraRotation);
    set_trackMapCameraZoom(source.m_trackMapCameraZoom);
    // Gauges and histogram settings are copied by way of their JSON form, so this pane keeps its
    // own objects, and the connections made to them in the constructor stay valid.
    m_floatingGaugesPresenter->fromJson(source.m_floatingGaugesPresenter->toJson());
    if (m_histogramSettings && source.m_histogramSettings)
        m_histogramSettings->fromJson(source.m_histogramSettings->toJson());
}

void PlotPresenter::remove()
{
    // Does nothing for a page's root pane, whose parent is not a pane, so a page always keeps at
    // least one pane.
    if (auto *parentPane = qobject_cast<PlotPresenter *>(parent()))
        parentPane->promoteChildToReplaceThis(this);
}

// A sibling can be null when the page file held no valid "child1" or "child2"; a default pane then
// takes its place.
PlotPresenter *PlotPresenter::ensureChild(PlotPresenter *child)
{
    return child ? child : newPane(this);
}

// Runs on the parent of the removed pane. With a root split into A and B, removing A makes B the
// page's root, and both A and the old root are deleted later. Deeper in the tree, the grandparent
// puts B where this pane was.
void PlotPresenter::promoteChildToReplaceThis(PlotPresenter *child)
{
    // A pane removed twice before its deletion (a double click) is no longer ours: promoting
    // again would replace one of the grandparent's other panes.
    if (!child || (child != m_firstChild && child != m_secondChild))
        return;
    PlotPresenter *survivor = ensureChild(child == m_firstChild ? m_secondChild : m_firstChild);
    // With both pointers cleared, a second removal of the same child fails the test above.
    m_firstChild = nullptr;
    m_secondChild = nullptr;
    // The request comes from the child's own remove(), which is still on the call stack, so it
    // cannot be deleted at once.
    child->deleteLater();
    if (auto *grandparent = qobject_cast<PlotPresenter *>(parent())) {
        // The grandparent also takes over the survivor's parenthood and deletes this pane.
        grandparent->replaceChildWithGrandchild(this, survivor);
    } else if (auto *page = qobject_cast<PagePresenter *>(parent())) {
        // Otherwise the survivor's signals would go on passing through this pane until its
        // deletion.
        disconnect(survivor, nullptr, this, nullptr);
        page->setRootPlot(survivor);
        // Must happen before this pane is deleted, since Qt deletes children with their parent and
        // the survivor is still a child of this pane.
        survivor->setParentObject(page);
        // Saved explicitly: setRootPlot emits the page's own layoutChanged, while the page saves
        // on that of its root pane.
        page->saveToDisk();
        deleteLater();
    }
}

void PlotPresenter::replaceChildWithGrandchild(PlotPresenter *child, PlotPresenter *grandchild)
{
    // Both panes must be given, and the one to replace must be a direct child of this pane.
    if (!child || !grandchild || (child != m_firstChild && child != m_secondChild))
        return;
    PlotPresenter *old = child == m_firstChild ? m_firstChild : m_secondChild;
    if (old) {
        // From here on, signals of the outgoing pane no longer climb to the page.
        disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
    // The pointer still names the old child at this point, so the comparison tells which side to
    // fill.
    if (child == m_firstChild)
        setFirstChild(grandchild);
    else
        setSecondChild(grandchild);
    // The grandchild was connected to the old pane as its child; it now reports to this pane
    // instead.
    if (old)
        disconnect(grandchild, nullptr, old, nullptr);
    connectChild(grandchild);
    // Takes the grandchild out of the old pane's children before the deferred deletion, and
    // recounts its depth, as it now sits one level higher.
    grandchild->setParentObject(this);
    emit layoutChanged();
}

// Collects the channels of the leaves, first child before second. A channel shown in two panes
// appears twice, perhaps with different fidelity, so callers must expect repeats.
QList<PlotPresenter::PlottedChannel> PlotPresenter::childPlottedChannelIds() const
{
    QList<PlottedChannel> result;
    if (m_firstChild)
        result += m_firstChild->childPlottedChannelIds();
    if (m_secondChild)
        result += m_secondChild->childPlottedChannelIds();
    // A split pane may still hold the settings it had as a leaf; returning here keeps them out of
    // the result.
    if (m_hasChildren)
        return result;
    for (const PlotChannelSettings &entry : m_channelSettings)
        result.append({KavoriId(entry.channelID), entry.fullFidelity});
    // Gauges count only while the pane is a gauge area, though they are kept and saved for other
    // plot types too. They do not ask for full fidelity.
    if (m_plotType == GaugeArea) {
        for (KavoriId id : gaugeChannelIds(m_floatingGaugesPresenter->gauges()))
            result.append({id, false});
    }
    // A histogram of channel 7 gated by channel 12 yields both, and 12 is asked for at full
    // fidelity even though it is not in the channel list. An id of 0 means that no gating channel
    // is chosen.
    if (m_plotType == Histogram && m_histogramSettings && m_histogramSettings->gatingEnabled()
        && m_histogramSettings->gatingChannelId() != 0)
        result.append({KavoriId(KavoriId::Raw(m_histogramSettings->gatingChannelId())), true});
    return result;
}

// Gathers event ids in the same way as childPlottedChannelIds: leaves only, in tree order, with
// repeats. The showAllEvents flag plays no part here.
QList<KavoriId> PlotPresenter::childDrawnEventIds() const
{
    QList<KavoriId> result;
    if (m_firstChild)
        result += m_firstChild->childDrawnEventIds();
    if (m_secondChild)
        result += m_secondChild->childDrawnEventIds();
    if (m_hasChildren)
        return result;
    for (int id : m_events)
        result.append(KavoriId(KavoriId::Raw(id)));
    return result;
}

void PlotPresenter::channelHighlightToggle(int channelId)
{
    // This is the pattern of the edits that follow: a function in Edits takes the present list and
    // returns the edited one, and setChannelSettings decides whether anything changed.
    setChannelSettings(Edits::channelHighlightToggle(m_channelSettings, channelId));
}

void PlotPresenter::channelHiddenToggle(int channelId)
{
    setChannelSettings(Edits::channelHiddenToggle(m_channelSettings, channelId));
}

void PlotPresenter::addChannel(int channelId)
{
    setChannelSettings(Edits::addChannel(m_channelSettings, channelId, m_plotType));
}

void PlotPresenter::removeChannel(int channelId)
{
    setChannelSettings(Edits::removeChannel(m_channelSettings, channelId));
}

bool PlotPresenter::rangeBoxToggle(int channelIndex, int rangeIndex)
{
    // Stays false unless the edit reports otherwise through the pointer.
    bool visible = false;
    setChannelSettings(Edits::rangeBoxToggle(m_channelSettings, channelIndex, rangeIndex, &visible));
    return visible;
}

void PlotPresenter::rangeBoxSet(int channelIndex, int rangeIndex, bool value)
{
    setChannelSettings(Edits::rangeBoxSet(m_channelSettings, channelIndex, rangeIndex, value));
}

void PlotPresenter::setChannelSettingsAsJson(const QJsonArray &array)
{
    // Replaces the whole list. Each array element becomes an entry, even one that is not an
    // object, which is read as an empty object; an empty array clears the list.
    PlotChannelSettingsList list;
    for (const QJsonValue &value : array) {
        PlotChannelSettings entry;
        entry.fromJson(value.toObject());
        list.append(entry);
    }
    setChannelSettings(list);
}

void PlotPresenter::clearChannelSettings()
{
    setChannelSettings({});
}

void PlotPresenter::appendChannelSettings(int channelId)
{
    setChannelSettings(Edits::appendChannelSettings(m_channelSettings, channelId));
}

void PlotPresenter::removeChannelSettings(int index)
{
    setChannelSettings(Edits::removeChannelSettings(m_channelSettings, index));
}

void PlotPresenter::moveChannelSettings(int from, int to)
{
    setChannelSettings(Edits::moveChannelSettings(m_channelSettings, from, to));
}

bool PlotPresenter::setChannelSetting(int index, const QString &name, const QVariant &value)
{
    // The name is checked by reading it first: if getChannelSetting has no valid value for it,
    // nothing is written and the result is false.
    if (index < 0 || index >= m_channelSettings.size() || !getChannelSetting(index, name).isValid())
        return false;
    bool written = false;
    setChannelSettings(Edits::setChannelSetting(m_channelSettings, index, name, value, &written));
    Q_UNUSED(written)
    // A value that does not convert leaves the entry as it was, and still counts as handled.
    return true;
}

QVariant PlotPresenter::getChannelSetting(int index, const QString &name) const
{
    return Edits::getChannelSetting(m_channelSettings, index, name);
}

int PlotPresenter::channelSettingsCount() const
{
    return int(m_channelSettings.size());
}

void PlotPresenter::setAllChannelsToFullFidelity()
{
    setChannelSettings(Edits::setAllChannelsToFullFidelity(m_channelSettings));
}

void PlotPresenter::setColorPointCount(int index, int count)
{
    setChannelSettings(Edits::setColorPointCount(m_channelSettings, index, count));
}

void PlotPresenter::setColorPoint(int index, int pointIndex, double value, const QString &color)
{
    setChannelSettings(Edits::setColorPoint(m_channelSettings, index, pointIndex, value, color));
}

void PlotPresenter::setColorBands(int index, const QVariantList &bands)
{
    setChannelSettings(Edits::setColorBands(m_channelSettings, index, bands));
}

void PlotPresenter::setRangeCount(int index, int count)
{
    setChannelSettings(Edits::setRangeCount(m_channelSettings, index, count));
}

void PlotPresenter::setRangeValue(int index, int rangeIndex, double value)
{
    setChannelSettings(Edits::setRangeValue(m_channelSettings, index, rangeIndex, value));
}

void PlotPresenter::fillRangeIncrement(int index, double start, double end, double increment)
{
    setChannelSettings(Edits::fillRangeIncrement(m_channelSettings, index, start, end, increment));
}

void PlotPresenter::fillRangeInterpolate(int index, double start, double end, int values)
{
    setChannelSettings(Edits::fillRangeInterpolate(m_channelSettings, index, start, end, values));
}

// ---- the pane document ----

bool PlotPresenter::fromJson(const QJsonObject &json)
{
    // The type tag, hasChildren and splitType are checked before anything is assigned, so a
    // refused document leaves this pane untouched and the caller can delete it.
    const QJsonValue object = json.value(QStringLiteral("object"));
    if (!object.isString() || object.toString() != QLatin1String("PlotPresenter"))
        return false;
    const QJsonValue hasChildren = json.value(QStringLiteral("hasChildren"));
    if (!hasChildren.isBool())
        return false;
    if (!hasChildren.toBool()) {
        readLeafJson(json);
        return true;
    }
    const QJsonValue splitType = json.value(QStringLiteral("splitType"));
    if (!splitType.isDouble())
        return false;
    assignAndNotify(this, m_splitDirection, JsonFields::enumChoice("splitType", splitType, Vertical),
                    &PlotPresenter::splitDirectionChanged);
    set_splitRatio(JsonFields::readDouble(json, "splitRatio", 0.5));
    // A missing or invalid child does not fail the whole tree. It stays null, is passed over when
    // writing and when collecting ids, and is replaced by a default pane if its sibling is
    // removed.
    setFirstChild(createChildFromJson(json, "child1"));
    setSecondChild(createChildFromJson(json, "child2"));
    // Set last, so listeners to the signal find the direction, ratio and children already read.
    assignAndNotify(this, m_hasChildren, true, &PlotPresenter::hasChildrenChanged);
    return true;
}

PlotPresenter *PlotPresenter::createChildFromJson(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isObject())
        return nullptr;
    // The parent is given at construction, before any grandchildren are read, so each level can
    // count its ancestors up to the root.
    auto *child = new PlotPresenter(this);
    if (!child->fromJson(value.toObject())) {
        delete child;
        return nullptr;
    }
    // Connected only after reading, so the signals raised while loading stay within the child and
    // do not climb to the page as edits.
    connectChild(child);
    return child;
}

void PlotPresenter::readLeafJson(const QJsonObject &json)
{
    using namespace JsonFields;
    // Assigned without signals: the plot type rule must not rewrite the stored fidelity flags.
    m_plotType = readEnum(json, "plotType", LinePlot);
    // The last argument is what a missing key gives. As newPane reads an empty object, changing a
    // default here alters new panes as well as existing documents that lack the key.
    m_drawConnectingLines = readBool(json, "drawConnectingLines", false);
    m_markerType = readEnum(json, "markerType", crossMarker);
    m_firstCompareMarkerType = readEnum(json, "firstCompareMarkerType", circleMarker);
    m_secondCompareMarkerType = readEnum(json, "secondCompareMarkerType", squareMarker);
    m_showFirstCompare = readBool(json, "showFirstCompare", true);
    m_showSecondCompare = readBool(json, "showSecondCompare", true);
    m_softFalloff = readBool(json, "softFalloff", false);
    m_softFalloffRadius = readDouble(json, "softFalloffRadius", 8.0);
    m_showRaceMilestones = readBool(json, "showRaceMilestones", false);
    m_showCornersAndStraights = readBool(json, "showCornersAndStraights", false);
    m_showAllEvents = readBool(json, "showAllEvents", false);
    m_showXAxis = readBool(json, "showXAxis", true);
    m_showYAxis = readBool(json, "showYAxis", true);
    m_trackMapCarCentricView = readBool(json, "trackMapCarCentricView", true);
    m_trackMapCameraRotation = readDouble(json, "trackMapCameraRotation", 270.0);
    m_trackMapCameraZoom = readDouble(json, "trackMapCameraZoom", 0.9);

    m_floatingGaugesPresenter->fromJson(json.value(QStringLiteral("floatingGauges")).toArray());
    // Heat map, box and whisker, bar, coloured bar.
    m_lapMatrixPresenter->set_displayMode(readChoice(json, "lapMatrixDisplayMode", 0, 0, 3));
    if (m_histogramSettings)
        m_histogramSettings->fromJson(json.value(QStringLiteral("histogram")).toObject());

    QList<int> events;
    for (const QJsonValue &value : json.value(QStringLiteral("events")).toArray())
        events.append(toInt(value, 0));
    set_events(events);

    // "displayedChannels" wins if it is an array; otherwise "channelSettings" is read. Only the
    // latter is ever written, so a document using the former changes key at its next save.
    const QJsonValue displayed = json.value(QStringLiteral("displayedChannels"));
    const QJsonArray channels = displayed.isArray() ? displayed.toArray()
                                                    : json.value(QStringLiteral("channelSettings")).toArray();
    PlotChannelSettingsList list;
    for (const QJsonValue &value : channels) {
        PlotChannelSettings entry;
        entry.fromJson(value.toObject());
        list.append(entry);
    }
    setChannelSettings(list);
}

QJsonObject PlotPresenter::toJson() const
{
    QJsonObject json{{QStringLiteral("object"), QStringLiteral("PlotPresenter")},
                     {QStringLiteral("hasChildren"), m_hasChildren}};
    // A split writes its direction, ratio and children but none of its own leaf settings. A null
    // child leaves its key out and is read back as null.
    if (m_hasChildren) {
        json.insert(QStringLiteral("splitType"), int(m_splitDirection));
        json.insert(QStringLiteral("splitRatio"), m_splitRatio);
        if (m_firstChild)
            json.insert(QStringLiteral("child1"), m_firstChild->toJson());
        if (m_secondChild)
            json.insert(QStringLiteral("child2"), m_secondChild->toJson());
    } else {
        writeLeafJson(json);
    }
    return json;
}

// The keys must match those in readLeafJson: a misspelt one would raise no error and come back as
// its default. Enums are written as their numbers, so renumbering an enum would change the meaning
// of saved pages.
void PlotPresenter::writeLeafJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("plotType"), int(m_plotType));
    json.insert(QStringLiteral("drawConnectingLines"), m_drawConnectingLines);
    json.insert(QStringLiteral("markerType"), int(m_markerType));
    json.insert(QStringLiteral("firstCompareMarkerType"), int(m_firstCompareMarkerType));
    json.insert(QStringLiteral("secondCompareMarkerType"), int(m_secondCompareMarkerType));
    json.insert(QStringLiteral("showFirstCompare"), m_showFirstCompare);
    json.insert(QStringLiteral("showSecondCompare"), m_showSecondCompare);
    json.insert(QStringLiteral("softFalloff"), m_softFalloff);
    json.insert(QStringLiteral("softFalloffRadius"), m_softFalloffRadius);
    json.insert(QStringLiteral("showRaceMilestones"), m_showRaceMilestones);
    json.insert(QStringLiteral("showCornersAndStraights"), m_showCornersAndStraights);
    json.insert(QStringLiteral("showAllEvents"), m_showAllEvents);
    json.insert(QStringLiteral("showXAxis"), m_showXAxis);
    json.insert(QStringLiteral("showYAxis"), m_showYAxis);
    json.insert(QStringLiteral("trackMapCarCentricView"), m_trackMapCarCentricView);
    json.insert(QStringLiteral("trackMapCameraRotation"), m_trackMapCameraRotation);
    json.insert(QStringLiteral("trackMapCameraZoom"), m_trackMapCameraZoom);
    json.insert(QStringLiteral("floatingGauges"), m_floatingGaugesPresenter->toJson());
    json.insert(QStringLiteral("lapMatrixDisplayMode"), lapMatrixDisplayMode());
    if (m_histogramSettings)
        json.insert(QStringLiteral("histogram"), m_histogramSettings->toJson());
    QJsonArray events;
    for (int id : m_events)
        events.append(id);
    json.insert(QStringLiteral("events"), events);
    QJsonArray channels;
    for (const PlotChannelSettings &entry : m_channelSettings)
        channels.append(entry.toJson());
    json.insert(QStringLiteral("channelSettings"), channels);
}
