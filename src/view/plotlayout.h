#pragma once

// Divides a plot item into milestone lanes on top, the y axis on the left, the data area, an
// optional legend column on the right and the x axis at the bottom.

#include "analysistypes.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"

#include <QFont>
#include <QList>
#include <QSizeF>

LinePlotDrawing::PlotDrawingInformation computePlotDrawingInformation(
    double xMin, double xMax, double xValueDivisor, double yMin, double yMax, QSizeF itemSize, const QFont &axisFont,
    const QFont &legendFont, bool compactXAxis, bool noYAxis, bool legendColumn,
    const QList<PlotColorPoint> &colorPoints, const QList<ScatterRangeBox> &rangeBoxes, bool showRaceMilestones,
    const QList<SectorGroup> &sectorGroups, const QList<RaceMilestoneInformation> &raceMilestones,
    bool milestonesOverPlot, double cursorX, int maxLanes, bool showCornersAndStraights, bool showXAxis, bool showYAxis,
    double tickDensity);
