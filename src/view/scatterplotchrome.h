/*
 * Declares a painted item that keeps its own copies of the layout, colours, fonts and markers it
 * draws, so that a paint does not call back into the plot. The presenter is the exception: it is
 * held by a guarded pointer and asked for channel properties whenever a layer is drawn. Each of
 * the two setters replaces its whole share of the state, and the read accessors report what the
 * last render left.
 */
#pragma once

// The painted half of the scatter plot, over the rendered points: axes, markers and colour guide
// in an image cached until the plot hands over a new state, and the cursor markers and legend
// painted over it at every paint.

#include "analysistypes.h"
#include "kavoriid.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"
#include "scatterplot.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>

#include <limits>
#include <utility>

class LogsDataPresenter;

class ScatterPlotChrome : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit ScatterPlotChrome(QQuickItem *parent = nullptr);
    ~ScatterPlotChrome() override;

    // The item's width and height must be set before this call, because the image takes its size
    // from them. After a resize the state has to be handed over again to get an image of the new
    // size.
    void setChromeState(const LinePlotDrawing::PlotDrawingInformation &drawingInformation,
                        LogsDataPresenter *dataSource, KavoriId xChannelId, KavoriId yChannelId,
                        KavoriId colorChannelId, bool hasColorChannel, const PlotColorPointList &colorPoints,
                        const QList<ScatterRangeBox> &rangeBoxes, const QColor &foregroundColor,
                        const QFont &axisLabelFont, const QFont &legendFont,
                        const PlotChannelSettingsList &channelSettings, const QList<int> &decimalPlaces,
                        const QList<QColor> &overlayColors, const QList<ScatterMarker> &markers, bool softFalloff);
    void setCursorState(const ChannelIDToLapIDToMultipleCursorsLogYValues &cursorValues, const LapIDToInt &cursorLaps,
                        const QList<ScatterMarker> &cursorMarkers);

    // Empty after a render without an open log or without a colour channel.
    QRect colorGuideRect() const { return m_colorGuideRect; }
    // The (maximum, minimum) of colour values the guide's bar spans, as last drawn.
    std::pair<double, double> colorGuideRange() const { return m_colorGuideRange; }
    // Null until the first render, and again after one at a size below one pixel.
    const QImage &image() const { return m_image; }
    const QList<ScatterMarker> &cursorMarkers() const { return m_cursorMarkers; }

    void paint(QPainter *painter) override;

private:
    void renderChromeImage();
    void paintOverlay(QPainter *painter);
    bool logShown() const;

    LinePlotDrawing::PlotDrawingInformation m_drawingInformation;
    // Not owned. It turns null by itself when the presenter is deleted, and the item then paints
    // nothing new.
    QPointer<LogsDataPresenter> m_dataSource;
    KavoriId m_xChannelId;
    KavoriId m_yChannelId;
    KavoriId m_colorChannelId;
    bool m_hasColorChannel = false;
    PlotColorPointList m_colorPoints;
    QList<ScatterRangeBox> m_rangeBoxes;
    QColor m_foregroundColor{Qt::white};
    QFont m_axisLabelFont;
    QFont m_legendFont;
    PlotChannelSettingsList m_channelSettings;
    // May be shorter or longer than the channel list; the overlay evens it out at each paint.
    QList<int> m_configuredChannelDecimalPlaces;
    ChannelIDToLapIDToMultipleCursorsLogYValues m_cursorValues;
    LapIDToInt m_cursorLaps;
    QList<QColor> m_overlayColors;
    QList<ScatterMarker> m_markers;
    QList<ScatterMarker> m_cursorMarkers;
    // While true, m_markers is stored but not painted.
    bool m_softFalloff = false;
    QRect m_colorGuideRect;
    // NaN until a guide has been drawn, so comparisons such as less-than with it are false. An old
    // range outlives its guide, so ask colorGuideRect() whether one is shown.
    std::pair<double, double> m_colorGuideRange{std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::quiet_NaN()};
    QImage m_image;
    bool m_imageDirty = true;
};
