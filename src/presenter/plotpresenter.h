/*
 * Holds the state of one pane and offers it to QML and C++ as properties, slots and signals. A
 * split is described by its direction, ratio and two child pointers, while a leaf's settings sit
 * partly in plain fields and partly in helper objects for gauges, lap matrix, histogram and
 * channel setup. Changes come in through the slots and are announced by the matching Changed
 * signals. A document is loaded with fromJson and written with toJson; a pane needs its parent
 * before it is loaded. Asking the root for childPlottedChannelIds covers the channels of the whole
 * tree.
 */
#pragma once

#include "channelsetupmodel.h"
#include "floatinggaugespresenter.h"
#include "histogramsettings.h"
#include "lapmatrixpresenter.h"
#include "kavoriid.h"
#include "plotchannelsettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QVariant>

#include <memory>

// One pane of a page: a leaf showing one view with that view's settings, or a split shared by two
// child panes. The panes of a page form a binary tree whose root belongs to the page.
class PlotPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasChildren READ hasChildren NOTIFY hasChildrenChanged)
    Q_PROPERTY(SplitDirection splitDirection READ splitDirection NOTIFY splitDirectionChanged)
    Q_PROPERTY(PlotPresenter *firstChild READ firstChild NOTIFY firstChildChanged)
    Q_PROPERTY(PlotPresenter *secondChild READ secondChild NOTIFY secondChildChanged)
    Q_PROPERTY(double splitRatio READ splitRatio WRITE set_splitRatio NOTIFY splitRatioChanged)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY canRemoveChanged)
    Q_PROPERTY(bool canSplit READ canSplit NOTIFY canSplitChanged)
    Q_PROPERTY(PlotType plotType READ plotType WRITE set_plotType NOTIFY plotTypeChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings NOTIFY channelSettingsChanged)
    Q_PROPERTY(QList<int> events READ events WRITE set_events NOTIFY eventsChanged)
    Q_PROPERTY(bool showAllEvents READ showAllEvents WRITE set_showAllEvents NOTIFY showAllEventsChanged)
    Q_PROPERTY(bool drawConnectingLines READ drawConnectingLines WRITE set_drawConnectingLines NOTIFY
                   drawConnectingLinesChanged)
    Q_PROPERTY(MarkerType markerType READ markerType WRITE set_markerType NOTIFY markerTypeChanged)
    Q_PROPERTY(MarkerType firstCompareMarkerType READ firstCompareMarkerType WRITE set_firstCompareMarkerType NOTIFY
                   firstCompareMarkerTypeChanged)
    Q_PROPERTY(MarkerType secondCompareMarkerType READ secondCompareMarkerType WRITE set_secondCompareMarkerType NOTIFY
                   secondCompareMarkerTypeChanged)
    Q_PROPERTY(bool showFirstCompare READ showFirstCompare WRITE set_showFirstCompare NOTIFY showFirstCompareChanged)
    Q_PROPERTY(
        bool showSecondCompare READ showSecondCompare WRITE set_showSecondCompare NOTIFY showSecondCompareChanged)
    Q_PROPERTY(bool softFalloff READ softFalloff WRITE set_softFalloff NOTIFY softFalloffChanged)
    Q_PROPERTY(
        double softFalloffRadius READ softFalloffRadius WRITE set_softFalloffRadius NOTIFY softFalloffRadiusChanged)
    Q_PROPERTY(
        bool showRaceMilestones READ showRaceMilestones WRITE set_showRaceMilestones NOTIFY showRaceMilestonesChanged)
    Q_PROPERTY(bool showCornersAndStraights READ showCornersAndStraights WRITE set_showCornersAndStraights NOTIFY
                   showCornersAndStraightsChanged)
    Q_PROPERTY(bool trackMapCarCentricView READ trackMapCarCentricView WRITE set_trackMapCarCentricView NOTIFY
                   trackMapCarCentricViewChanged)
    Q_PROPERTY(double trackMapCameraRotation READ trackMapCameraRotation WRITE set_trackMapCameraRotation NOTIFY
                   trackMapCameraRotationChanged)
    Q_PROPERTY(
        double trackMapCameraZoom READ trackMapCameraZoom WRITE set_trackMapCameraZoom NOTIFY trackMapCameraZoomChanged)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE set_showXAxis NOTIFY showXAxisChanged)
    Q_PROPERTY(bool showYAxis READ showYAxis WRITE set_showYAxis NOTIFY showYAxisChanged)
    Q_PROPERTY(FloatingGaugesPresenter *floatingGaugesPresenter READ floatingGaugesPresenter CONSTANT)
    Q_PROPERTY(LapMatrixPresenter *lapMatrixPresenter READ lapMatrixPresenter CONSTANT)
    Q_PROPERTY(HistogramSettings *histogramSettings READ histogramSettings CONSTANT)
    Q_PROPERTY(ChannelSetupModel *channelSetupModel READ channelSetupModel CONSTANT)

public:
    // Q_ENUM below makes the names usable from QML, where an enum value travels as a plain number,
    // so renumbering changes what such callers mean.
    enum SplitDirection {
        Vertical = 0,
        Horizontal = 1
    };
    Q_ENUM(SplitDirection)
    enum PlotType {
        // The values are taken from PlotChannelSettingsEdits rather than numbered here, so a
        // static_cast between the two keeps its meaning. A type added to only one side breaks that
        // match.
        LinePlot = PlotChannelSettingsEdits::LinePlot,
        ScatterPlot = PlotChannelSettingsEdits::ScatterPlot,
        TrackMap = PlotChannelSettingsEdits::TrackMap,
        SplitTimeView = PlotChannelSettingsEdits::SplitTimeView,
        GaugeArea = PlotChannelSettingsEdits::GaugeArea,
        LapMatrix = PlotChannelSettingsEdits::LapMatrix,
        Histogram = PlotChannelSettingsEdits::Histogram,
    };
    Q_ENUM(PlotType)
    enum MarkerType {
        // Zero is a real marker, the cross, and noMarker is 7. A test such as "if (markerType)"
        // therefore rejects the cross and accepts noMarker; compare with the named value instead.
        crossMarker = 0,
        plusMarker = 1,
        triangleMarker = 2,
        circleMarker = 3,
        squareMarker = 4,
        dotSmallMarker = 5,
        dotBigMarker = 6,
        noMarker = 7,
    };
    Q_ENUM(MarkerType)

    using PlottedChannel = QPair<KavoriId, bool>;

    // Pass the parent here when the pane is going to be loaded, because fromJson expects it to be
    // set. A pane left without a parent is deleted by no other QObject, so its creator has to do
    // that.
    explicit PlotPresenter(QObject *parent = nullptr);
    // A pane the user makes (a split's new half, a new page): the pane a page document without
    // settings gives, which draws its axes; a pane as constructed draws none, and no control
    // turns them on.
    static PlotPresenter *newPane(QObject *parent);
    // After the destructor body the members go first and the QObject children last, so the lap
    // matrix presenter is already gone when ~QObject deletes the children. The raw pointer members
    // free nothing by themselves; what they point to needs a QObject parent or an explicit delete.
    ~PlotPresenter() override;

    // Kept as its own flag instead of being worked out from the child pointers, so code that sets
    // or clears the children must keep all three in step.
    bool hasChildren() const { return m_hasChildren; }
    SplitDirection splitDirection() const { return m_splitDirection; }
    // Null in a pane that has not been given children, as is secondChild. The property has no
    // WRITE, so QML can follow the tree but can change its shape only through the slots.
    PlotPresenter *firstChild() const { return m_firstChild; }
    PlotPresenter *secondChild() const { return m_secondChild; }
    double splitRatio() const { return m_splitRatio; }
    bool canRemove() const { return m_canRemove; }
    bool canSplit() const { return m_canSplit; }
    PlotType plotType() const { return m_plotType; }
    // The property is read-only for QML. Edits go through the channel slots or setChannelSettings,
    // so that the list and its change signal stay together.
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }
    // Returns a QList by value, which shares its data until one side is modified. Changing the
    // result leaves the pane as it was; set_events is the way to store a new list.
    QList<int> events() const { return m_events; }
    bool showAllEvents() const { return m_showAllEvents; }
    bool drawConnectingLines() const { return m_drawConnectingLines; }
    MarkerType markerType() const { return m_markerType; }
    MarkerType firstCompareMarkerType() const { return m_firstCompareMarkerType; }
    MarkerType secondCompareMarkerType() const { return m_secondCompareMarkerType; }
    bool showFirstCompare() const { return m_showFirstCompare; }
    bool showSecondCompare() const { return m_showSecondCompare; }
    bool softFalloff() const { return m_softFalloff; }
    double softFalloffRadius() const { return m_softFalloffRadius; }
    bool showRaceMilestones() const { return m_showRaceMilestones; }
    bool showCornersAndStraights() const { return m_showCornersAndStraights; }
    bool trackMapCarCentricView() const { return m_trackMapCarCentricView; }
    double trackMapCameraRotation() const { return m_trackMapCameraRotation; }
    double trackMapCameraZoom() const { return m_trackMapCameraZoom; }
    bool showXAxis() const { return m_showXAxis; }
    bool showYAxis() const { return m_showYAxis; }
    // This and the next three getters back CONSTANT properties, which have no change signal. QML
    // bindings keep the pointer they read first, so none of these objects may be swapped for
    // another during the pane's life.
    FloatingGaugesPresenter *floatingGaugesPresenter() const { return m_floatingGaugesPresenter; }
    // Lends the pointer only: the unique_ptr keeps ownership, so a caller must not delete the
    // object or keep using it after the pane is gone.
    LapMatrixPresenter *lapMatrixPresenter() const { return m_lapMatrixPresenter.get(); }
    HistogramSettings *histogramSettings() const { return m_histogramSettings; }
    ChannelSetupModel *channelSetupModel() const { return m_channelSetupModel; }

    // The gauges' stored array.
    QJsonArray floatingGauges() const { return m_floatingGaugesPresenter->toJson(); }
    int lapMatrixDisplayMode() const;

    // Reads a document into a newly constructed pane whose parent is set; false refuses it and
    // changes nothing.
    bool fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Depth first: every channel of every leaf with its full-fidelity flag; duplicates stay.
    QList<PlottedChannel> childPlottedChannelIds() const;
    // The result holds KavoriId values, although the pane keeps its own events as plain ints in
    // m_events.
    QList<KavoriId> childDrawnEventIds() const;

    // The commit rule: stores and announces only a different list.
    bool setChannelSettings(const PlotChannelSettingsList &list);

signals:
    void hasChildrenChanged(bool hasChildren);
    void splitDirectionChanged(PlotPresenter::SplitDirection splitDirection);
    void firstChildChanged(PlotPresenter *firstChild);
    void secondChildChanged(PlotPresenter *secondChild);
    void splitRatioChanged(double splitRatio);
    void canRemoveChanged(bool canRemove);
    void canSplitChanged(bool canSplit);
    void plotTypeChanged(PlotPresenter::PlotType plotType);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);
    void eventsChanged(const QList<int> &events);
    void showAllEventsChanged(bool showAllEvents);
    void drawConnectingLinesChanged(bool drawConnectingLines);
    void markerTypeChanged(PlotPresenter::MarkerType markerType);
    void firstCompareMarkerTypeChanged(PlotPresenter::MarkerType firstCompareMarkerType);
    void secondCompareMarkerTypeChanged(PlotPresenter::MarkerType secondCompareMarkerType);
    void showFirstCompareChanged(bool showFirstCompare);
    void showSecondCompareChanged(bool showSecondCompare);
    void softFalloffChanged(bool softFalloff);
    void softFalloffRadiusChanged(double softFalloffRadius);
    void showRaceMilestonesChanged(bool showRaceMilestones);
    void showCornersAndStraightsChanged(bool showCornersAndStraights);
    void trackMapCarCentricViewChanged(bool trackMapCarCentricView);
    void trackMapCameraRotationChanged(double trackMapCameraRotation);
    void trackMapCameraZoomChanged(double trackMapCameraZoom);
    void showXAxisChanged(bool showXAxis);
    void showYAxisChanged(bool showYAxis);
    // Carries no list, unlike the setting signals above. A receiver that needs the ids has to call
    // childPlottedChannelIds() again; the event signal below works the same way with
    // childDrawnEventIds().
    void childPlottedChannelIdsChanged();
    void childDrawnEventIdsChanged();
    void layoutChanged();

public slots:
    bool set_splitRatio(double splitRatio);
    // The parameter type is written with its class name, here and in the enum signals, because moc
    // compares type names as text: a string-based connect with the short name would not match.
    bool set_plotType(PlotPresenter::PlotType plotType);
    bool set_events(const QList<int> &events);
    bool set_showAllEvents(bool showAllEvents);
    bool set_drawConnectingLines(bool drawConnectingLines);
    bool set_markerType(PlotPresenter::MarkerType markerType);
    bool set_firstCompareMarkerType(PlotPresenter::MarkerType firstCompareMarkerType);
    bool set_secondCompareMarkerType(PlotPresenter::MarkerType secondCompareMarkerType);
    bool set_showFirstCompare(bool showFirstCompare);
    bool set_showSecondCompare(bool showSecondCompare);
    bool set_softFalloff(bool softFalloff);
    bool set_softFalloffRadius(double softFalloffRadius);
    bool set_showRaceMilestones(bool showRaceMilestones);
    bool set_showCornersAndStraights(bool showCornersAndStraights);
    bool set_trackMapCarCentricView(bool trackMapCarCentricView);
    bool set_trackMapCameraRotation(double trackMapCameraRotation);
    bool set_trackMapCameraZoom(double trackMapCameraZoom);
    bool set_showXAxis(bool showXAxis);
    bool set_showYAxis(bool showYAxis);

    void addUp();
    void addDown();
    void addLeft();
    void addRight();
    // Both arguments have the same type, so the compiler cannot catch a swap: the pane being
    // replaced comes first, its replacement second.
    void replaceChildWithGrandchild(PlotPresenter *child, PlotPresenter *grandchild);
    void promoteChildToReplaceThis(PlotPresenter *child);
    void remove();

    // The slots up to removeChannel name a channel by its id, while those taking an index name a
    // position in the settings list. Both are ints, so a mix-up compiles. A position also goes
    // stale when an entry before it is removed: the entry at 3 is then at 2.
    void channelHighlightToggle(int channelId);
    void channelHiddenToggle(int channelId);
    void addChannel(int channelId);
    void removeChannel(int channelId);
    bool rangeBoxToggle(int channelIndex, int rangeIndex);
    void rangeBoxSet(int channelIndex, int rangeIndex, bool value);
    void setChannelSettingsAsJson(const QJsonArray &array);
    void clearChannelSettings();
    void appendChannelSettings(int channelId);
    void removeChannelSettings(int index);
    void moveChannelSettings(int from, int to);
    // The setting is chosen by a string, so a misspelt name is not caught when compiling. Renaming
    // a setting means searching for its text as well, QML included.
    bool setChannelSetting(int index, const QString &name, const QVariant &value);
    QVariant getChannelSetting(int index, const QString &name) const;
    int channelSettingsCount() const;
    void setAllChannelsToFullFidelity();
    void setColorPointCount(int index, int count);
    void setColorPoint(int index, int pointIndex, double value, const QString &color);
    void setColorBands(int index, const QVariantList &bands);
    void setRangeCount(int index, int count);
    void setRangeValue(int index, int rangeIndex, double value);
    void fillRangeIncrement(int index, double start, double end, double increment);
    // The last argument is a count of values, where fillRangeIncrement takes a step. A step passed
    // here by mistake loses its fraction: 0.5 becomes 0.
    void fillRangeInterpolate(int index, double start, double end, int values);

private:
    // The histogramSettings property never notifies, so a change inside that object is noticed
    // here only if its own signals are connected.
    void connectHistogramSettings();
    // QObject::setParent is not virtual, so calling that directly does not pass through this
    // method.
    void setParentObject(QObject *parent);
    // Direction alone cannot tell up from down or left from right. The flag adds which half
    // receives the existing content, giving 2 x 2 = 4 cases.
    void split(SplitDirection direction, bool firstChildGetsContent);
    void createChildren(SplitDirection direction);
    void connectChild(PlotPresenter *child);
    // A QObject cannot be copied, so settings have to be carried from pane to pane explicitly. A
    // newly added field does not follow by itself.
    void copySettingsFrom(const PlotPresenter &source);
    void applyPlotTypeRule();
    PlotPresenter *createChildFromJson(const QJsonObject &json, const char *key);
    // A default leaf for a split read without one of its children, so removing the other always
    // leaves a pane to promote.
    PlotPresenter *ensureChild(PlotPresenter *child);
    void setFirstChild(PlotPresenter *child);
    void setSecondChild(PlotPresenter *child);
    // Returns nothing and so cannot report a bad document. The refusal promised by fromJson has to
    // be decided before any setting is changed.
    void readLeafJson(const QJsonObject &json);
    void writeLeafJson(QJsonObject &json) const;

    bool m_hasChildren = false;
    SplitDirection m_splitDirection = Vertical;
    PlotPresenter *m_firstChild = nullptr;
    PlotPresenter *m_secondChild = nullptr;
    double m_splitRatio = 0.0;
    // With these two defaults a lone pane can be split but not removed.
    bool m_canRemove = false;
    bool m_canSplit = true;
    PlotType m_plotType = LinePlot;
    PlotChannelSettingsList m_channelSettings;
    QList<int> m_events;
    bool m_showAllEvents = false;
    bool m_drawConnectingLines = false;
    // The three defaults differ, so the main data and both comparisons can be told apart before
    // anyone picks markers.
    MarkerType m_markerType = crossMarker;
    MarkerType m_firstCompareMarkerType = circleMarker;
    MarkerType m_secondCompareMarkerType = squareMarker;
    bool m_showFirstCompare = true;
    bool m_showSecondCompare = true;
    bool m_softFalloff = false;
    // Kept apart from the on/off flag, so a radius is available even while the falloff is off.
    double m_softFalloffRadius = 8.0;
    bool m_showRaceMilestones = false;
    bool m_showCornersAndStraights = false;
    bool m_trackMapCarCentricView = false;
    double m_trackMapCameraRotation = 0.0;
    double m_trackMapCameraZoom = 0.0;
    bool m_showXAxis = false;
    bool m_showYAxis = false;
    // Null until assigned, and floatingGauges() uses it without a check, so it must be set before
    // that is called.
    FloatingGaugesPresenter *m_floatingGaugesPresenter = nullptr;
    // Every pane has one, whatever its type; only a lap-matrix view connects it to a data source.
    std::unique_ptr<LapMatrixPresenter> m_lapMatrixPresenter;
    HistogramSettings *m_histogramSettings = nullptr;
    ChannelSetupModel *m_channelSetupModel = nullptr;
};

// The channel ids a published gauge list names ("channelId", "secondaryChannelId"), zero ids left out.
QList<KavoriId> gaugeChannelIds(const QVariantList &gauges);
