/*
 * Splits a line plot's state into inputs, set through writable properties, and results, published
 * as read-only ones. Input changes lead to a channel pass for ranges and colours, a layout pass
 * for geometry, or neither when the value is merely passed on to the layers. The layout pass
 * depends on the channel pass's results, and both are held back until QML has finished creating
 * the item. The item owns neither the data source nor the presenter it finds in it.
 */
#pragma once

// The root item of a line plot. It paints nothing: it lays the plot out over the presenter's
// visible window, gives every plotted channel its range, colour and decimals, and publishes all of
// it for the layers stacked over it (axes, series, events, cursor pane, input handler). It also
// tells the presenter its data-area width and x per pixel, from which the presenter picks its bar
// resolution.

#include "lineplotchannels.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>

class LogsDataPresenter;

// Applies every milestone box under the point, in list order, to the presenter's window and cursor:
// the last one decides. Nothing happens without a presenter.
void selectMilestonesAt(LogsDataPresenter *presenter, const QList<LinePlotDrawing::RaceMilestonUIElement> &elements,
                        int mouseX, int mouseY);

// Adding an input takes more than a property and a setter: if the value affects ranges or
// geometry, its signal also has to be connected to the right pass in the constructor, as the
// setters themselves start no work.
class LinePlot : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings WRITE set_channelSettings NOTIFY
                   channelSettingsChanged)
    Q_PROPERTY(QList<int> drawnEventIds READ drawnEventIds WRITE set_drawnEventIds NOTIFY drawnEventIdsChanged)
    Q_PROPERTY(bool showAllEvents READ showAllEvents WRITE set_showAllEvents NOTIFY showAllEventsChanged)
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
    Q_PROPERTY(QColor raceMilestoneNormalRectangleColor READ raceMilestoneNormalRectangleColor WRITE
                   set_raceMilestoneNormalRectangleColor NOTIFY raceMilestoneNormalRectangleColorChanged)
    Q_PROPERTY(QColor raceMilestoneHighlightRectangleColor READ raceMilestoneHighlightRectangleColor WRITE
                   set_raceMilestoneHighlightRectangleColor NOTIFY raceMilestoneHighlightRectangleColorChanged)
    Q_PROPERTY(QColor raceMilestoneNormalTextColor READ raceMilestoneNormalTextColor WRITE
                   set_raceMilestoneNormalTextColor NOTIFY raceMilestoneNormalTextColorChanged)
    Q_PROPERTY(QColor raceMilestoneHighlightTextColor READ raceMilestoneHighlightTextColor WRITE
                   set_raceMilestoneHighlightTextColor NOTIFY raceMilestoneHighlightTextColorChanged)
    Q_PROPERTY(
        bool showRaceMilestones READ showRaceMilestones WRITE set_showRaceMilestones NOTIFY showRaceMilestonesChanged)
    Q_PROPERTY(bool showCornersAndStraights READ showCornersAndStraights WRITE set_showCornersAndStraights NOTIFY
                   showCornersAndStraightsChanged)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE set_showXAxis NOTIFY showXAxisChanged)
    Q_PROPERTY(bool showYAxis READ showYAxis WRITE set_showYAxis NOTIFY showYAxisChanged)
    Q_PROPERTY(double gridlineDensity READ gridlineDensity WRITE set_gridlineDensity NOTIFY gridlineDensityChanged)
    Q_PROPERTY(bool responsiveShowXAxis READ responsiveShowXAxis WRITE set_responsiveShowXAxis NOTIFY
                   responsiveShowXAxisChanged)
    Q_PROPERTY(bool responsiveShowYAxis READ responsiveShowYAxis WRITE set_responsiveShowYAxis NOTIFY
                   responsiveShowYAxisChanged)
    Q_PROPERTY(QRect raceMilestoneDrawArea READ raceMilestoneDrawArea NOTIFY raceMilestoneDrawAreaChanged)
    Q_PROPERTY(QRect plotDrawArea READ plotDrawArea NOTIFY plotDrawAreaChanged)
    Q_PROPERTY(QList<LinePlotDrawing::RaceMilestonUIElement> milestoneUIElements READ milestoneUIElements NOTIFY
                   milestoneUIElementsChanged)
    Q_PROPERTY(int dataAreaScreenXMin READ dataAreaScreenXMin NOTIFY dataAreaScreenXMinChanged)
    Q_PROPERTY(int dataAreaScreenXMax READ dataAreaScreenXMax NOTIFY dataAreaScreenXMaxChanged)
    Q_PROPERTY(QList<QColor> configuredChannelColors READ configuredChannelColors NOTIFY configuredChannelColorsChanged)
    Q_PROPERTY(QList<int> configuredChannelDecimalPlaces READ configuredChannelDecimalPlaces NOTIFY
                   configuredChannelDecimalPlacesChanged)
    Q_PROPERTY(ChannelIDToStatistics channelStatistics READ channelStatistics NOTIFY channelStatisticsChanged)
    Q_PROPERTY(LinePlotDrawing::PlotDrawingInformation plotDrawingInformation READ plotDrawingInformation NOTIFY
                   plotDrawingInformationChanged)
    Q_PROPERTY(KavoriId::Raw referenceChannel READ referenceChannel NOTIFY referenceChannelChanged)

public:
    // Makes the connections from the item's own signals to its passes, before a property can be
    // set. The presenter's signals are connected later, when a data source arrives.
    explicit LinePlot(QQuickItem *parent = nullptr);
    ~LinePlot() override;

    // Has an empty body: the visible content comes from the layers.
    void paint(QPainter *painter) override;

    // Returns what was set, even an object that is not a LogsDataPresenter and so gives the item
    // no data.
    QObject *dataSource() const { return m_dataSource; }
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }
    QList<int> drawnEventIds() const { return m_drawnEventIds; }
    bool showAllEvents() const { return m_showAllEvents; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor borderColor() const { return m_borderColor; }
    // The requested size, not the one in use: it reads 0 while unset, although the layout then
    // uses 12 pixels. The axis label size works the same way.
    int legendFontSizePx() const { return m_legendFontSizePx; }
    int axisLabelFontSizePx() const { return m_axisLabelFontSizePx; }
    QList<QColor> defaultChannelColors() const { return m_defaultChannelColors; }
    QList<QColor> overlayColors() const { return m_overlayColors; }
    QColor raceMilestoneNormalRectangleColor() const { return m_raceMilestoneNormalRectangleColor; }
    QColor raceMilestoneHighlightRectangleColor() const { return m_raceMilestoneHighlightRectangleColor; }
    QColor raceMilestoneNormalTextColor() const { return m_raceMilestoneNormalTextColor; }
    QColor raceMilestoneHighlightTextColor() const { return m_raceMilestoneHighlightTextColor; }
    bool showRaceMilestones() const { return m_showRaceMilestones; }
    bool showCornersAndStraights() const { return m_showCornersAndStraights; }
    bool showXAxis() const { return m_showXAxis; }
    bool showYAxis() const { return m_showYAxis; }
    double gridlineDensity() const { return m_gridlineDensity; }
    bool responsiveShowXAxis() const { return m_responsiveShowXAxis; }
    bool responsiveShowYAxis() const { return m_responsiveShowYAxis; }
    QRect raceMilestoneDrawArea() const { return m_raceMilestoneDrawArea; }
    // The layout's data area, or the whole item from its origin while there is no presenter or
    // nothing to plot.
    QRect plotDrawArea() const { return m_plotDrawArea; }
    QList<LinePlotDrawing::RaceMilestonUIElement> milestoneUIElements() const { return m_milestoneUIElements; }
    // The left edge of the layout's data area as computed, in the same coordinates as
    // plotDrawArea; no mapping to the screen takes place.
    int dataAreaScreenXMin() const { return m_dataAreaScreenXMin; }
    // The left edge plus the width, so one past the last pixel column of the data area.
    int dataAreaScreenXMax() const { return m_dataAreaScreenXMax; }
    QList<QColor> configuredChannelColors() const { return m_configuredChannelColors; }
    QList<int> configuredChannelDecimalPlaces() const { return m_configuredChannelDecimalPlaces; }
    // A snapshot by value. After the channels or the presenter go away and a channel pass has run,
    // this map is empty, yet no signal is sent for it: layers that listen keep their last ranges,
    // while a caller reading here gets none.
    ChannelIDToStatistics channelStatistics() const { return m_channelStatistics; }
    // Returned by value, so a caller's copy does not follow later layouts or milestone refreshes.
    LinePlotDrawing::PlotDrawingInformation plotDrawingInformation() const { return m_plotDrawingInformation; }
    // 0 means no reference channel, which is the state without a presenter or without channels.
    KavoriId::Raw referenceChannel() const { return m_referenceChannel; }

    // Zooms the visible window to every race-milestone box under the item-pixel position.
    Q_INVOKABLE void raceMilestoneSelect(int mouseX, int mouseY);

public slots:
    // Accepts any QObject. The presenter's signals are connected as soon as the source changes,
    // even during QML creation; only the passes they ask for wait.
    bool set_dataSource(QObject *dataSource);
    // Leads to a channel pass, then to a layout if there is a presenter. Entry 0 matters beyond
    // its own line: its minimum and maximum override, if switched on, becomes the y range of the
    // layout.
    bool set_channelSettings(const PlotChannelSettingsList &channelSettings);
    bool set_drawnEventIds(const QList<int> &drawnEventIds);
    bool set_showAllEvents(bool showAllEvents);
    // Stored and published for the layers. The background, cursor, foreground and border colours
    // affect neither ranges nor geometry, so they start no pass.
    bool set_backgroundColor(const QColor &backgroundColor);
    bool set_cursorColor(const QColor &cursorColor);
    bool set_foregroundColor(const QColor &foregroundColor);
    bool set_borderColor(const QColor &borderColor);
    bool set_legendFontSizePx(int legendFontSizePx);
    bool set_axisLabelFontSizePx(int axisLabelFontSizePx);
    // Unlike the other colour inputs, this one feeds the channel pass, which works out the
    // configured channel colours from it.
    bool set_defaultChannelColors(const QList<QColor> &defaultChannelColors);
    // Published for the layers only; neither pass reads these colours.
    bool set_overlayColors(const QList<QColor> &overlayColors);
    bool set_raceMilestoneNormalRectangleColor(const QColor &color);
    bool set_raceMilestoneHighlightRectangleColor(const QColor &color);
    bool set_raceMilestoneNormalTextColor(const QColor &color);
    bool set_raceMilestoneHighlightTextColor(const QColor &color);
    // Both the layout and the cursor refresh take this flag, so the two stay in agreement on the
    // milestone boxes.
    bool set_showRaceMilestones(bool showRaceMilestones);
    bool set_showCornersAndStraights(bool showCornersAndStraights);
    bool set_showXAxis(bool showXAxis);
    bool set_showYAxis(bool showYAxis);
    // Changes only the layout; the channel ranges are left alone.
    bool set_gridlineDensity(double gridlineDensity);
    bool set_responsiveShowXAxis(bool responsiveShowXAxis);
    bool set_responsiveShowYAxis(bool responsiveShowYAxis);

signals:
    void dataSourceChanged(QObject *dataSource);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);
    void drawnEventIdsChanged(const QList<int> &drawnEventIds);
    void showAllEventsChanged(bool showAllEvents);
    void backgroundColorChanged(const QColor &backgroundColor);
    void cursorColorChanged(const QColor &cursorColor);
    void foregroundColorChanged(const QColor &foregroundColor);
    void borderColorChanged(const QColor &borderColor);
    void legendFontSizePxChanged(int legendFontSizePx);
    void axisLabelFontSizePxChanged(int axisLabelFontSizePx);
    void defaultChannelColorsChanged(const QList<QColor> &defaultChannelColors);
    void overlayColorsChanged(const QList<QColor> &overlayColors);
    void raceMilestoneNormalRectangleColorChanged(const QColor &color);
    void raceMilestoneHighlightRectangleColorChanged(const QColor &color);
    void raceMilestoneNormalTextColorChanged(const QColor &color);
    void raceMilestoneHighlightTextColorChanged(const QColor &color);
    void showRaceMilestonesChanged(bool showRaceMilestones);
    void showCornersAndStraightsChanged(bool showCornersAndStraights);
    void showXAxisChanged(bool showXAxis);
    void showYAxisChanged(bool showYAxis);
    void gridlineDensityChanged(double gridlineDensity);
    void responsiveShowXAxisChanged(bool responsiveShowXAxis);
    void responsiveShowYAxisChanged(bool responsiveShowYAxis);
    void raceMilestoneDrawAreaChanged(const QRect &raceMilestoneDrawArea);
    void plotDrawAreaChanged(const QRect &plotDrawArea);
    void milestoneUIElementsChanged(const QList<LinePlotDrawing::RaceMilestonUIElement> &milestoneUIElements);
    void dataAreaScreenXMinChanged(int dataAreaScreenXMin);
    void dataAreaScreenXMaxChanged(int dataAreaScreenXMax);
    void configuredChannelColorsChanged(const QList<QColor> &configuredChannelColors);
    void configuredChannelDecimalPlacesChanged(const QList<int> &configuredChannelDecimalPlaces);
    // Sent after each computed channel pass, even with equal ranges, but not when a pass merely
    // clears the map.
    void channelStatisticsChanged(const ChannelIDToStatistics &channelStatistics);
    // Sent by each full layout, even an unchanged one. A cursor move alters the milestone boxes
    // inside this structure without sending it; follow milestoneUIElementsChanged for those.
    void plotDrawingInformationChanged(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    // Sent before the new ranges are in place; handlers that look up this channel's range should
    // do so on channelStatisticsChanged.
    void referenceChannelChanged(KavoriId::Raw referenceChannel);

protected:
    // Called by the QML engine once the initial property values are set; runs the passes that were
    // held back, channels first.
    void componentComplete() override;

private:
    // Must drop the old presenter's connections before making new ones, or passes would run for a
    // source no longer shown.
    void reconnect();
    // Does not lay out by itself. A caller that changes ranges has to follow it with layoutPass,
    // or the y axis keeps the old range.
    void channelPass();
    // Uses the statistics as they stand, so it may run alone when only the size, the window or an
    // axis option has changed.
    void layoutPass();
    void channelAndLayoutPass();
    // The light path for cursor moves. It relies on the geometry stored by the last layout and
    // does nothing without a presenter.
    void refreshMilestones();
    // Also clears the presenter's cursor, between the two passes, so a position from the previous
    // file does not reach the new layout.
    void onOpenFileChanged();

    // Passes asked for while a document was still setting the properties, run once it completes.
    bool m_channelPassWaiting = false;
    // A flag, not a count: ten layout requests during creation end in one layout.
    bool m_layoutPassWaiting = false;
    // Not owned, and kept apart from m_presenter because it may be an object of another type.
    QObject *m_dataSource = nullptr;
    PlotChannelSettingsList m_channelSettings;
    QList<int> m_drawnEventIds;
    bool m_showAllEvents = false;
    QColor m_backgroundColor;
    QColor m_cursorColor;
    QColor m_foregroundColor;
    QColor m_borderColor;
    // 0 or less stands for the default size, applied when the layout sets the font.
    int m_legendFontSizePx = 0;
    int m_axisLabelFontSizePx = 0;
    QList<QColor> m_defaultChannelColors;
    QList<QColor> m_overlayColors;
    QColor m_raceMilestoneNormalRectangleColor;
    QColor m_raceMilestoneHighlightRectangleColor;
    QColor m_raceMilestoneNormalTextColor;
    QColor m_raceMilestoneHighlightTextColor;
    bool m_showRaceMilestones = false;
    bool m_showCornersAndStraights = false;
    bool m_showXAxis = false;
    bool m_showYAxis = false;
    double m_gridlineDensity = 1.0;
    bool m_responsiveShowXAxis = false;
    bool m_responsiveShowYAxis = false;
    // Taken from the last full layout. It is not reset when the plot has nothing left to show.
    QRect m_raceMilestoneDrawArea;
    QRect m_plotDrawArea;
    // The same boxes as in m_plotDrawingInformation. Both the layout and the cursor refresh update
    // the two together; change one alone and clicks would hit boxes other than those published.
    QList<LinePlotDrawing::RaceMilestonUIElement> m_milestoneUIElements;
    // Written by the layout without a change signal, so readers have to fetch both edges at the
    // moment they need them.
    int m_dataAreaScreenXMin = 0;
    int m_dataAreaScreenXMax = 0;
    // Emptied when there is no presenter or no channel, and otherwise replaced by each channel
    // pass.
    QList<QColor> m_configuredChannelColors;
    QList<int> m_configuredChannelDecimalPlaces;
    // Cleared at the start of each channel pass. The layout looks up m_referenceChannel here and
    // gets a default-constructed range if the entry is missing.
    ChannelIDToStatistics m_channelStatistics;
    // The last channel pass's preview ranges, which the next one reuses while the previews stand.
    PreviewRanges m_previewRanges;
    // Kept whole between layouts because the cursor refresh builds new milestone boxes on its
    // geometry and clicks are tested against its boxes.
    LinePlotDrawing::PlotDrawingInformation m_plotDrawingInformation;
    // Stored as a raw id and wrapped in KavoriId for the lookup in the statistics map.
    KavoriId::Raw m_referenceChannel = 0;
    // Not owned; null unless the data source is a LogsDataPresenter (and once it is gone).
    QPointer<LogsDataPresenter> m_presenter;
    // Both fonts get their family in the constructor and their pixel size at each full layout, so
    // between layouts they hold the sizes last used.
    QFont m_axisLabelFont;
    QFont m_legendFont;
};
