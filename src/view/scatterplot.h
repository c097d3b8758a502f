/*
 * Pairs the samples of two or three channels by their shared x position and keeps the state that
 * turns them into coloured points. Channel settings 0, 1 and 2 pick the x, y and colour channel;
 * the presenter behind the data source supplies the laps and their bars. Each lap's bars are
 * merged into points, and a point takes its colour from the lap's overlay colour, a range box, the
 * colour scale or the foreground. The range boxes and the parsed scale are shared by these steps,
 * so they have to be refreshed before points are gathered and coloured.
 */
#pragma once

// The scatter pane: one channel against another for the reference lap and up to two compare laps,
// optionally coloured by a third. The item gathers the points and builds the vertex streams on the
// GUI thread; its renderer draws lines and soft points, its painted chrome the rest.

#include "analysistypes.h"
#include "glplotitem.h"
#include "kavoriid.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "plotchannelsettings.h"
#include "plotfunctions.h"
#include "plotpresenter.h"
#include "scatterframedata.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class LogsDataPresenter;
class QQuickItem;
class ScatterPlotChrome;

// One lap to plot together with the role it plays; the role, not the lap, decides colour and
// marker shape.
struct ScatterTrace
{
    // 0 is the reference lap, 1 and 2 are the first and second compare lap. The number also
    // indexes the overlay colours.
    int section = 0;
    LapIdentifier lap;
};

// One paired sample: x, y and z hold the values of the x, y and colour channel, not screen
// coordinates.
struct ScatterPoint
{
    // The mark for a value that was not filled in. NaN fails every ordered comparison, so a point
    // with a NaN z falls into no range box and is not hidden by one.
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    double x = kNaN;
    double y = kNaN;
    double z = kNaN;
    // Where the sample lies along the log, on the same scale as the navigation window. Not to be
    // confused with x, which is a channel value.
    double position = kNaN;
};

struct ScatterMarker
{
    float x = 0;
    float y = 0;
    QColor color;
    int markerType = 0;
};

// The scatter streams, in item pixels converted with the item's current size.
void appendLineVertex(const QQuickItem *item, float x, float y, std::uint32_t color, std::vector<float> &vertices);
void appendSoftPointQuad(const QQuickItem *item, float x, float y, float radius, std::uint32_t color,
                         std::vector<float> &vertices);
// Closes a trace's strip with a transparent copy of its last vertex.
void endLineStrip(std::vector<float> &vertices);
// t is a position on the scale of x0 and x1, not a fraction from 0 to 1: the gathering passes the
// driving sample's own position. Note the order too, both positions first and then both values.
double interpolateSample(double x0, double x1, double y0, double y1, double t);
float clampedSoftPointRadius(double radius);
// A point colour as a soft point draws it: nearly opaque colours are lowered to 0.75.
QColor softPointColor(QColor color);

// The gathering methods are const and leave the state of the last rebuild alone, but several read
// caches that the private update methods fill. After a change of settings, colour points or
// display unit, those updates have to run first or points get coloured by the old scale.
class ScatterPlot : public GlPlotItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings WRITE set_channelSettings NOTIFY
                   channelSettingsChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE set_cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE set_borderColor NOTIFY borderColorChanged)
    Q_PROPERTY(int legendFontSizePx READ legendFontSizePx WRITE set_legendFontSizePx NOTIFY legendFontSizePxChanged)
    Q_PROPERTY(int axisLabelFontSizePx READ axisLabelFontSizePx WRITE set_axisLabelFontSizePx NOTIFY
                   axisLabelFontSizePxChanged)
    Q_PROPERTY(QList<QColor> defaultChannelColors READ defaultChannelColors WRITE set_defaultChannelColors NOTIFY
                   defaultChannelColorsChanged)
    Q_PROPERTY(QList<QColor> overlayColors READ overlayColors WRITE set_overlayColors NOTIFY overlayColorsChanged)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE set_showXAxis NOTIFY showXAxisChanged)
    Q_PROPERTY(bool showYAxis READ showYAxis WRITE set_showYAxis NOTIFY showYAxisChanged)
    Q_PROPERTY(double gridlineDensity READ gridlineDensity WRITE set_gridlineDensity NOTIFY gridlineDensityChanged)
    Q_PROPERTY(QRect colorGuideDrawArea READ colorGuideDrawArea NOTIFY colorGuideDrawAreaChanged)
    Q_PROPERTY(bool drawConnectingLines READ drawConnectingLines WRITE set_drawConnectingLines NOTIFY
                   drawConnectingLinesChanged)
    Q_PROPERTY(PlotPresenter::MarkerType markerType READ markerType WRITE set_markerType NOTIFY markerTypeChanged)
    Q_PROPERTY(PlotPresenter::MarkerType firstCompareMarkerType READ firstCompareMarkerType WRITE
                   set_firstCompareMarkerType NOTIFY firstCompareMarkerTypeChanged)
    Q_PROPERTY(PlotPresenter::MarkerType secondCompareMarkerType READ secondCompareMarkerType WRITE
                   set_secondCompareMarkerType NOTIFY secondCompareMarkerTypeChanged)
    Q_PROPERTY(bool showFirstCompare READ showFirstCompare WRITE set_showFirstCompare NOTIFY showFirstCompareChanged)
    Q_PROPERTY(bool showSecondCompare READ showSecondCompare WRITE set_showSecondCompare NOTIFY
                   showSecondCompareChanged)
    Q_PROPERTY(bool softFalloff READ softFalloff WRITE set_softFalloff NOTIFY softFalloffChanged)
    Q_PROPERTY(double softFalloffRadius READ softFalloffRadius WRITE set_softFalloffRadius NOTIFY
                   softFalloffRadiusChanged)
    Q_PROPERTY(PlotColorPointList colorPoints READ colorPoints WRITE set_colorPoints NOTIFY colorPointsChanged)
    Q_PROPERTY(QList<int> configuredChannelDecimalPlaces READ configuredChannelDecimalPlaces NOTIFY
                   configuredChannelDecimalPlacesChanged)

public:
    using ChannelRanges = QMap<KavoriId, std::pair<double, double>>;

    explicit ScatterPlot(QQuickItem *parent = nullptr);
    ~ScatterPlot() override;

    // Held through a QPointer, so this turns null by itself when the source object is destroyed.
    QObject *dataSource() const { return m_dataSource; }
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor borderColor() const { return m_borderColor; }
    int legendFontSizePx() const { return m_legendFontSizePx; }
    int axisLabelFontSizePx() const { return m_axisLabelFontSizePx; }
    QList<QColor> defaultChannelColors() const { return m_defaultChannelColors; }
    QList<QColor> overlayColors() const { return m_overlayColors; }
    bool showXAxis() const { return m_showXAxis; }
    bool showYAxis() const { return m_showYAxis; }
    double gridlineDensity() const { return m_gridlineDensity; }
    QRect colorGuideDrawArea() const { return m_colorGuideDrawArea; }
    bool drawConnectingLines() const { return m_drawConnectingLines; }
    PlotPresenter::MarkerType markerType() const { return m_markerType; }
    PlotPresenter::MarkerType firstCompareMarkerType() const { return m_firstCompareMarkerType; }
    PlotPresenter::MarkerType secondCompareMarkerType() const { return m_secondCompareMarkerType; }
    bool showFirstCompare() const { return m_showFirstCompare; }
    bool showSecondCompare() const { return m_showSecondCompare; }
    bool softFalloff() const { return m_softFalloff; }
    double softFalloffRadius() const { return m_softFalloffRadius; }
    // The points as they were set, in the stored unit; what is drawn uses the converted copy
    // below.
    PlotColorPointList colorPoints() const { return m_colorPoints; }
    // The colour scale as drawn: the colour points in the colour channel's display unit.
    const PlotColorPointList &displayColorPoints() const { return m_displayColorPoints; }
    QList<int> configuredChannelDecimalPlaces() const { return m_configuredChannelDecimalPlaces; }

    Q_INVOKABLE int indexOfRangeBoxThatWasDoubleClicked(double mouseX, double mouseY) const;

    // Gathering.
    QList<ScatterTrace> displayedTraces() const;
    // Returns a reference, not a copy: either to the bars the presenter hands out or to the empty
    // m_noBars. Don't keep it across a change of the presenter's data.
    const QList<LogBar> &barsForChannel(KavoriId channel, const LapIdentifier &lap) const;
    const QList<LogBar> &referenceBarsForChannel(KavoriId channel) const;
    // Colour points and centres must be in the same unit, because a box gets its colour by looking
    // its centre up in the colour scale. Centres are taken in list order and need to ascend for
    // the bounds to make sense.
    static QList<ScatterRangeBox> buildRangeBoxes(const PlotColorPointList &colorPoints,
                                                  const QList<PlotRangeCenter> &centres);
    // All three bar lists need at least two samples, the colour bars included, or the result is
    // empty. The colour channel has no interpolation flag because its values are interpolated in
    // any case. Of the range boxes only the hidden ones matter here: they remove points.
    QList<ScatterPoint> gatherPoints(const QList<LogBar> &xBars, const QList<LogBar> &yBars,
                                     const QList<LogBar> &colorBars, const QList<ScatterRangeBox> &rangeBoxes,
                                     bool xInterpolates, bool yInterpolates) const;
    // z is expected in the display unit, the unit in which the range boxes and the parsed scale
    // are kept. It is ignored for sections 1 and 2.
    QColor pointColor(int section, double z, bool hasColorChannel, bool useRangeBoxes) const;
    PlotPresenter::MarkerType markerTypeForTrace(int section) const;
    int nearestReferencePointIndex(double position) const;
    // The marker of reference point `index` as a cursor shows it; nothing for no point.
    void addCursorMarker(int index, bool primary, QList<ScatterMarker> &cursorMarkers) const;

    // State as the last rebuild left it.
    const ChannelRanges &channelRanges() const { return m_channelRanges; }
    const QList<ScatterRangeBox> &rangeBoxes() const { return m_rangeBoxes; }
    const QList<ScatterPoint> &referencePoints() const { return m_referencePoints; }
    const QList<ScatterMarker> &markers() const { return m_markers; }
    int referenceMarkerOffset() const { return m_referenceMarkerOffset; }
    bool hasColorChannel() const { return m_hasColorChannel; }
    // The frame last published (a default one before the first).
    const ScatterFrameData &frameData() const;
    const LinePlotDrawing::PlotDrawingInformation &drawingInformation() const { return m_drawingInformation; }
    ScatterPlotChrome *chrome() const { return m_chrome; }

    // Gathers every displayed trace and encodes its markers, reference points and vertices into
    // `frame`, with the layout of the last rebuild: the data half of a rebuild.
    void encodeTraces(ScatterFrameData &frame);

    Renderer *createRenderer() const override;

public slots:
    bool set_dataSource(QObject *dataSource);
    bool set_channelSettings(const PlotChannelSettingsList &channelSettings);
    bool set_backgroundColor(const QColor &color);
    bool set_cursorColor(const QColor &color);
    bool set_foregroundColor(const QColor &color);
    bool set_borderColor(const QColor &color);
    bool set_legendFontSizePx(int px);
    bool set_axisLabelFontSizePx(int px);
    bool set_defaultChannelColors(const QList<QColor> &colors);
    bool set_overlayColors(const QList<QColor> &colors);
    bool set_showXAxis(bool show);
    bool set_showYAxis(bool show);
    bool set_gridlineDensity(double density);
    bool set_drawConnectingLines(bool draw);
    bool set_markerType(PlotPresenter::MarkerType type);
    bool set_firstCompareMarkerType(PlotPresenter::MarkerType type);
    bool set_secondCompareMarkerType(PlotPresenter::MarkerType type);
    bool set_showFirstCompare(bool show);
    bool set_showSecondCompare(bool show);
    bool set_softFalloff(bool soft);
    bool set_softFalloffRadius(double radius);
    bool set_colorPoints(const PlotColorPointList &points);

    void requestRebuild();

signals:
    void dataSourceChanged(QObject *dataSource);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);
    void backgroundColorChanged(const QColor &color);
    void cursorColorChanged(const QColor &color);
    void foregroundColorChanged(const QColor &color);
    void borderColorChanged(const QColor &color);
    void legendFontSizePxChanged(int px);
    void axisLabelFontSizePxChanged(int px);
    void defaultChannelColorsChanged(const QList<QColor> &colors);
    void overlayColorsChanged(const QList<QColor> &colors);
    void showXAxisChanged(bool show);
    void showYAxisChanged(bool show);
    void gridlineDensityChanged(double density);
    void colorGuideDrawAreaChanged(const QRect &area);
    void drawConnectingLinesChanged(bool draw);
    void markerTypeChanged(PlotPresenter::MarkerType type);
    void firstCompareMarkerTypeChanged(PlotPresenter::MarkerType type);
    void secondCompareMarkerTypeChanged(PlotPresenter::MarkerType type);
    void showFirstCompareChanged(bool show);
    void showSecondCompareChanged(bool show);
    void softFalloffChanged(bool soft);
    void softFalloffRadiusChanged(double radius);
    void colorPointsChanged(const PlotColorPointList &points);
    void configuredChannelDecimalPlacesChanged(const QList<int> &places);

protected:
    // Qt calls this once a QML component has its initial property values, so setters may have run
    // before it in any order.
    void componentComplete() override;

private:
    void attachDataSource();
    void rebuildFrame();
    void rebuildSoftPoints();
    void updateCursorHighlight();
    // The entry point for the ranges: it creates the map's keys, has them computed and then puts
    // the axis overrides on top.
    void updateChannelRanges();
    // Needs a presenter and a map whose keys are already filled in. Called alone it would replace
    // the overrides of the x and y axis with measured ranges.
    void computeChannelRanges();
    // Has to run again after a change of colour points, channel settings or display unit, since
    // pointColor reads what it leaves behind.
    void updateRangeBoxes();
    void refreshRangesAndRebuild();
    void appendTrace(const ScatterTrace &trace, const QList<ScatterPoint> &points, float radius,
                     ScatterFrameData &frame);
    QMap<KavoriId, double> cursorChannelValues(int index, bool withColour) const;
    // Private because the matching property has no WRITE: the item sets the area itself and QML
    // only reads it and follows the notify signal.
    bool set_colorGuideDrawArea(const QRect &area);
    bool set_configuredChannelDecimalPlaces(const QList<int> &places);
    // Looks the channel up through the presenter without a check, so a presenter must be attached.
    bool channelInterpolates(KavoriId channel) const;
    ScatterFrameData newFrame();
    // Takes the frame by value, so a caller can move its vectors in instead of copying them.
    void publish(ScatterFrameData frame);

    QPointer<QObject> m_dataSource;
    PlotChannelSettingsList m_channelSettings;
    QColor m_backgroundColor{QStringLiteral("#1e1e1e")};
    // A default QColor is invalid, so this and the border colour stay invalid until they are set.
    QColor m_cursorColor;
    QColor m_foregroundColor{Qt::white};
    QColor m_borderColor;
    int m_legendFontSizePx = 0;
    int m_axisLabelFontSizePx = 0;
    QList<QColor> m_defaultChannelColors;
    // Indexed by section, so the compare laps use entries 1 and 2 and pointColor does not read
    // entry 0. A list too short for a section falls back to the foreground colour.
    QList<QColor> m_overlayColors;
    bool m_showXAxis = false;
    bool m_showYAxis = false;
    double m_gridlineDensity = 1.0;
    QRect m_colorGuideDrawArea;
    bool m_drawConnectingLines = false;
    // The three defaults differ, so the laps can be told apart by shape as well as by colour.
    PlotPresenter::MarkerType m_markerType = PlotPresenter::crossMarker;
    PlotPresenter::MarkerType m_firstCompareMarkerType = PlotPresenter::circleMarker;
    PlotPresenter::MarkerType m_secondCompareMarkerType = PlotPresenter::squareMarker;
    bool m_showFirstCompare = true;
    bool m_showSecondCompare = true;
    bool m_softFalloff = false;
    double m_softFalloffRadius = 8.0;
    // Kept in the stored unit and not overwritten by conversion. Each refresh starts again from
    // these values, so repeated unit changes don't pile up conversions or rounding.
    PlotColorPointList m_colorPoints;
    // m_colorPoints in the colour channel's display unit.
    PlotColorPointList m_displayColorPoints;
    // One entry per channel setting, in the order of the settings. With fewer than two channels
    // the list keeps its former content.
    QList<int> m_configuredChannelDecimalPlaces;

    // Becomes null when the presenter is destroyed, which is why most of the gathering tests it
    // before use.
    QPointer<LogsDataPresenter> m_logsDataPresenter;
    ScatterPlotChrome *m_chrome = nullptr;
    LinePlotDrawing::PlotDrawingInformation m_drawingInformation;
    // Holds (minimum, maximum) for each configured channel, the reverse order of the colour
    // guide's pair. The key is the channel, so a channel used on both axes has one entry, and a y
    // override then replaces an x override.
    ChannelRanges m_channelRanges;
    QFont m_axisLabelFont;
    QFont m_legendFont;
    // Taken from settings 0 and 1. These ids keep their last values when fewer than two channels
    // are configured, while the range map is emptied.
    KavoriId m_xChannelId;
    KavoriId m_yChannelId;
    // A default id when there is no third channel setting.
    KavoriId m_colorChannelId;
    // In display units, like the values compared with them. Adjacent boxes share a bound, and both
    // ends count as inside.
    QList<ScatterRangeBox> m_rangeBoxes;
    double m_colorRangeMin = std::numeric_limits<double>::quiet_NaN();
    double m_colorRangeMax = std::numeric_limits<double>::quiet_NaN();
    // The colour guide's drawn value span, (maximum, minimum), which the guide's hit test maps with.
    std::pair<double, double> m_colorGuideRange{std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::quiet_NaN()};
    QList<ScatterPoint> m_referencePoints;
    QList<ScatterMarker> m_markers;
    int m_referenceMarkerOffset = 0;
    bool m_hasColorChannel = false;
    // Parsed from m_displayColorPoints; the two have to be renewed together, or the scale shown
    // and the point colours would disagree.
    ParsedColorPoints m_parsedColorPoints;
    // The frame last published and the one before it; a frame nobody else holds any more lends its
    // vectors' storage to the next build, so a large lap is not allocated afresh every rebuild.
    std::shared_ptr<ScatterFrameData> m_currentFrame;
    std::shared_ptr<ScatterFrameData> m_spareFrame;
    bool m_frameDirty = true;
    // A rebuild asked for while a document was still setting the properties, made once it completes.
    bool m_rebuildWaiting = false;
    int m_frameGeneration = 0;
    // Stays empty. It exists so that functions returning a reference have something lasting to
    // refer to when there are no bars; a local list would be gone on return.
    QList<LogBar> m_noBars;
};
