#pragma once

// The scatter plot's painted guides: the legend of cursor values in the data area's corner and the
// colour guide in the legend column.

#include "analysistypes.h"
#include "channelproperties.h"
#include "kavoriid.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QRect>
#include <QRectF>
#include <QString>

#include <utility>

class QPainter;

struct ScatterLegendEntry
{
    KavoriId channel;
    bool highlighted = false;
    bool hidden = false;
};

struct ScatterLegendResult
{
    QRect rows;
    QMap<KavoriId, QRect> rowBoxes;
};

// `room`, when given, is where the rows may go when the data rectangle is too narrow for them
// (the plot beside it, short of the colour guide): they then start as far left as they must.
ScatterLegendResult drawScatterLegend(QPainter *painter, const QList<ScatterLegendEntry> &entries,
                                      const QList<QColor> &entryColors, const QList<int> &decimalPlaces,
                                      const ChannelIdToProperties &channelProperties,
                                      const ChannelIDToLapIDToMultipleCursorsLogYValues &cursorValues,
                                      const LapIDToInt &cursorLaps, const QList<QColor> &overlayColors,
                                      bool ignoreHidden, const QRect &dataRect, const QFont &font,
                                      const QMap<int, LapIdentifier> &lapColumns, bool showSpeedWarning,
                                      const QMap<KavoriId, double> &differenceValues, const QRect &room = QRect());

struct ColorGuideResult
{
    // The value span the bar covers: (maximum, minimum).
    std::pair<double, double> range;
    QRect bar;
};

ColorGuideResult drawColorGuide(QPainter *painter, const QRectF &area, const QList<PlotColorPoint> &colorPoints,
                                const QFont &font, const QColor &color, const QString &title,
                                const QList<ScatterRangeBox> &rangeBoxes);
