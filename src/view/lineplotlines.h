#pragma once

// The channel series of one section of a line plot (0 the reference lap, 1 and 2 the comparisons),
// drawn on the graphics pipeline. On the GUI thread the item turns the presenter's bars of its
// section into vertex arrays, ordinary channels into one line strip and highlighted ones into glow
// bands, and publishes them as a frame; its renderer draws the newest frame.

#include "channelproperties.h"
#include "glplotitem.h"
#include "lineplotchannels.h"
#include "lineplotdrawing.h"
#include "lineplotvertexdata.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>

#include <array>
#include <optional>
#include <vector>

class LogsDataPresenter;

class LinePlotLines : public GlPlotItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings WRITE set_channelSettings NOTIFY
                   channelSettingsChanged)
    Q_PROPERTY(QRect plotDataArea READ plotDataArea WRITE set_plotDataArea NOTIFY plotDataAreaChanged)
    Q_PROPERTY(QRect plotDrawArea READ plotDrawArea NOTIFY plotDrawAreaChanged)
    Q_PROPERTY(QList<QColor> defaultChannelColors READ defaultChannelColors WRITE set_defaultChannelColors NOTIFY
                   defaultChannelColorsChanged)
    Q_PROPERTY(QList<QColor> overlayColors READ overlayColors WRITE set_overlayColors NOTIFY overlayColorsChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE set_cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE set_borderColor NOTIFY borderColorChanged)
    Q_PROPERTY(int dataAreaScreenXMin READ dataAreaScreenXMin NOTIFY dataAreaScreenXMinChanged)
    Q_PROPERTY(int dataAreaScreenXMax READ dataAreaScreenXMax NOTIFY dataAreaScreenXMaxChanged)
    Q_PROPERTY(int overlayID READ overlayID WRITE set_overlayID NOTIFY overlayIDChanged)
    Q_PROPERTY(int legendFontSizePx READ legendFontSizePx WRITE set_legendFontSizePx NOTIFY legendFontSizePxChanged)
    Q_PROPERTY(int axisLabelFontSizePx READ axisLabelFontSizePx WRITE set_axisLabelFontSizePx NOTIFY
                   axisLabelFontSizePxChanged)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE set_showXAxis NOTIFY showXAxisChanged)
    Q_PROPERTY(bool showYAxis READ showYAxis WRITE set_showYAxis NOTIFY showYAxisChanged)
    Q_PROPERTY(QList<QColor> configuredChannelColors READ configuredChannelColors NOTIFY configuredChannelColorsChanged)
    Q_PROPERTY(LinePlotDrawing::PlotDrawingInformation plotDrawingInformation READ plotDrawingInformation WRITE
                   set_plotDrawingInformation NOTIFY plotDrawingInformationChanged)
    Q_PROPERTY(ChannelIDToStatistics channelStatistics READ channelStatistics WRITE setChannelStatistics NOTIFY
                   channelStatisticsChanged)
    // Whether the published frame draws anything: the plot shows the layer only then, so an empty
    // section costs no framebuffer.
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY hasContentChanged)

public:
    explicit LinePlotLines(QQuickItem *parent = nullptr);
    ~LinePlotLines() override;

    Renderer *createRenderer() const override;

    QObject *dataSource() const { return m_dataSource; }
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }
    QRect plotDataArea() const { return m_plotDataArea; }
    QRect plotDrawArea() const { return m_plotDrawArea; }
    QList<QColor> defaultChannelColors() const { return m_defaultChannelColors; }
    QList<QColor> overlayColors() const { return m_overlayColors; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor borderColor() const { return m_borderColor; }
    int dataAreaScreenXMin() const { return m_dataAreaScreenXMin; }
    int dataAreaScreenXMax() const { return m_dataAreaScreenXMax; }
    int overlayID() const { return m_overlayID; }
    int legendFontSizePx() const { return m_legendFontSizePx; }
    int axisLabelFontSizePx() const { return m_axisLabelFontSizePx; }
    bool showXAxis() const { return m_showXAxis; }
    bool showYAxis() const { return m_showYAxis; }
    QList<QColor> configuredChannelColors() const { return m_configuredChannelColors; }
    LinePlotDrawing::PlotDrawingInformation plotDrawingInformation() const { return m_plotDrawingInformation; }
    ChannelIDToStatistics channelStatistics() const { return m_channelStatistics; }

    bool hasContent() const { return m_hasContent; }
    bool dirty() const { return m_dirty; }
    int rebuildCounter() const { return m_rebuildCounter; }
    // The frame the renderer takes next; an empty one before the first rebuild.
    const LinePlotLinesFrame &frame() const;

public slots:
    bool set_dataSource(QObject *dataSource);
    bool set_channelSettings(const PlotChannelSettingsList &channelSettings);
    bool set_plotDataArea(const QRect &plotDataArea);
    bool set_defaultChannelColors(const QList<QColor> &defaultChannelColors);
    bool set_overlayColors(const QList<QColor> &overlayColors);
    bool set_backgroundColor(const QColor &backgroundColor);
    bool set_cursorColor(const QColor &cursorColor);
    bool set_foregroundColor(const QColor &foregroundColor);
    bool set_borderColor(const QColor &borderColor);
    bool set_overlayID(int overlayID);
    bool set_legendFontSizePx(int legendFontSizePx);
    bool set_axisLabelFontSizePx(int axisLabelFontSizePx);
    bool set_showXAxis(bool showXAxis);
    bool set_showYAxis(bool showYAxis);
    bool set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    // Always stores, signals and rebuilds: the line plot publishes fresh ranges with every pass.
    void setChannelStatistics(const ChannelIDToStatistics &channelStatistics);

signals:
    void dataSourceChanged(QObject *dataSource);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);
    void plotDataAreaChanged(const QRect &plotDataArea);
    void plotDrawAreaChanged(const QRect &plotDrawArea);
    void defaultChannelColorsChanged(const QList<QColor> &defaultChannelColors);
    void overlayColorsChanged(const QList<QColor> &overlayColors);
    void backgroundColorChanged(const QColor &backgroundColor);
    void cursorColorChanged(const QColor &cursorColor);
    void foregroundColorChanged(const QColor &foregroundColor);
    void borderColorChanged(const QColor &borderColor);
    void dataAreaScreenXMinChanged(int dataAreaScreenXMin);
    void dataAreaScreenXMaxChanged(int dataAreaScreenXMax);
    void overlayIDChanged(int overlayID);
    void legendFontSizePxChanged(int legendFontSizePx);
    void axisLabelFontSizePxChanged(int axisLabelFontSizePx);
    void showXAxisChanged(bool showXAxis);
    void showYAxisChanged(bool showYAxis);
    void configuredChannelColorsChanged(const QList<QColor> &configuredChannelColors);
    void plotDrawingInformationChanged(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    void channelStatisticsChanged(const ChannelIDToStatistics &channelStatistics);
    void hasContentChanged(bool hasContent);

private:
    void rebindPresenter();
    void requestRebuild();
    bool isReady() const;
    void rebuildVertices();
    // What drawing one channel reads, gathered on the GUI thread so that its vertices can be built
    // on another.
    struct ChannelDraw
    {
        const Bars *bars = nullptr;
        QColor color;
        bool steps = false;
        bool highlighted = false;
        double min = 0;
        double max = 0;
        ValueConversion convert;
        // Its vertices, built apart and then joined in order; kept between rebuilds.
        std::vector<float> points;
        std::vector<float> vertices;
    };
    void prepareChannel(const PlotChannelSettings &entry, int index, const LinePlotDrawing::PlotDrawingInformation &info,
                        ChannelDraw &draw) const;
    // Builds the channel's vertices into draw.vertices; reads nothing but the draw and the item's size.
    void buildChannel(const LinePlotDrawing::PlotDrawingInformation &info, ChannelDraw &draw) const;
    QColor channelColor(const PlotChannelSettings &entry, int index) const;
    static void channelPixelPoints(const ChannelDraw &draw, const LinePlotDrawing::PlotDrawingInformation &info,
                                   std::vector<float> &points);
    void publish(LinePlotLinesFrame frame);

    // Everything a rebuild of the drawn channels reads. One bar update reaches the item several
    // times over (the new window, the new statistics, the layout made from them, the bars' own
    // signal); a rebuild whose inputs equal the last one's republishes that frame's vertices
    // rather than walking the bars again.
    struct SeriesInputs
    {
        const LogsDataPresenter *presenter = nullptr;
        PlotChannelSettingsList channelSettings;
        QList<QColor> defaultChannelColors;
        QList<QColor> overlayColors;
        int overlayID = 0;
        ChannelIDToStatistics statistics;
        QRect dataArea;
        // The drawing information's pixelsPerX, xMin, xMax, yMin and yMax after the live offset.
        std::array<double, 5> window{};
        int itemWidth = 0;
        int itemHeight = 0;
        ChannelIdToProperties properties;
        // Held, not only compared: a list the presenter has let go of cannot come back at the
        // same address while this one is alive.
        QList<Bars> bars;
        QList<ValueConversion> conversions;

        bool matches(const SeriesInputs &other) const;
    };
    SeriesInputs seriesInputs(const LinePlotDrawing::PlotDrawingInformation &shifted, int itemWidth,
                              int itemHeight) const;

    QObject *m_dataSource = nullptr;
    bool m_hasContent = false;
    PlotChannelSettingsList m_channelSettings;
    QRect m_plotDataArea;
    QRect m_plotDrawArea;
    QList<QColor> m_defaultChannelColors;
    QList<QColor> m_overlayColors;
    QColor m_backgroundColor;
    QColor m_cursorColor;
    QColor m_foregroundColor;
    QColor m_borderColor;
    int m_dataAreaScreenXMin = 0;
    int m_dataAreaScreenXMax = 0;
    int m_overlayID = 0;
    int m_legendFontSizePx = 0;
    int m_axisLabelFontSizePx = 0;
    bool m_showXAxis = false;
    bool m_showYAxis = false;
    QList<QColor> m_configuredChannelColors;
    LinePlotDrawing::PlotDrawingInformation m_plotDrawingInformation;
    ChannelIDToStatistics m_channelStatistics;
    // Not owned; null unless the data source is a LogsDataPresenter (and once it is gone).
    QPointer<LogsDataPresenter> m_presenter;
    bool m_dirty = true;
    int m_rebuildCounter = 0;
    // One for each drawn channel, in drawing order; reused between rebuilds, so a rebuild
    // allocates only when a channel grows.
    std::vector<ChannelDraw> m_draws;
    // The inputs of the published frame, when it was drawn from bars.
    std::optional<SeriesInputs> m_publishedInputs;
};
