/*
 * Works inwards from the item's edges: the x axis and lane heights fix the data area's top and
 * height, the y axis's width fixes its left edge, and the legend its right. The order matters,
 * since each step uses measures taken by earlier ones. Positions stay fractional until the integer
 * rectangles are built.
 */
#include "plotlayout.h"

#include "axislayout.h"
#include "plotfunctions.h"
#include "racemilestonelanes.h"

namespace {
// Free space at the item's edges and between the lanes and the data area.
constexpr double kMargin = 5;
// A colour guide's bar and spacing beside its widest label.
constexpr double kLegendBarWidth = 60;
} // namespace

LinePlotDrawing::PlotDrawingInformation computePlotDrawingInformation(
    double xMin, double xMax, double xValueDivisor, double yMin, double yMax, QSizeF itemSize, const QFont &axisFont,
    const QFont &legendFont, bool compactXAxis, bool noYAxis, bool legendColumn,
    const QList<PlotColorPoint> &colorPoints, const QList<ScatterRangeBox> &rangeBoxes, bool showRaceMilestones,
    const QList<SectorGroup> &sectorGroups, const QList<RaceMilestoneInformation> &raceMilestones,
    bool milestonesOverPlot, double cursorX, int maxLanes, bool showCornersAndStraights, bool showXAxis, bool showYAxis,
    double tickDensity)
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.legendFont = legendFont;
    info.xMin = xMin;
    info.xMax = xMax;
    info.yMin = yMin;
    info.yMax = yMax;

    const double xHeight = xAxisHeight(axisFont, compactXAxis, showXAxis);

    const MilestoneLaneBlock lanes = layoutMilestoneLanes(raceMilestones, axisFont, maxLanes, showRaceMilestones,
                                                          showCornersAndStraights);
    info.milestoneLaneHeight = lanes.laneHeight;
    info.milestoneLanes = lanes.lanes;
    info.milestoneFont = lanes.font;

    // Lanes above the plot push the data area down: a block 40 high gives 40 + 10 = 50, one margin
    // above the lanes and one below.
    double top = kMargin;
    if (!raceMilestones.isEmpty() && showRaceMilestones && !milestonesOverPlot && !lanes.lanes.isEmpty())
        top = lanes.rect.height() + 2 * kMargin;
    const double plotHeight = itemSize.height() - (top + xHeight + kMargin);

    double left = kMargin;
    // Only a laid-out y axis moves the left edge, by its measured width.
    if (!noYAxis) {
        info.yAxis = layoutYAxis(yMin, yMax, kMargin, top, plotHeight, axisFont, showYAxis, tickDensity);
        left = info.yAxis.rect.width() + kMargin;
    }

    double legendWidth = 0;
    // Range boxes, when there are any, decide the column's width and the colour points are
    // ignored.
    if (legendColumn) {
        const double widest = rangeBoxes.isEmpty() ? widestColorPointLabel(axisFont, colorPoints)
                                                   : widestRangeCentreLabel(axisFont, rangeBoxes);
        legendWidth = widest + kLegendBarWidth;
    }
    // For an item 400 wide, left 45 and legend 90, this is 400 - 140 = 260; the legend then starts
    // at 310 and ends flush with the item's right edge.
    const double dataWidth = itemSize.width() - (legendWidth + left + kMargin);
    if (legendColumn)
        info.legendArea = QRectF(left + dataWidth + kMargin, top, legendWidth, plotHeight);

    info.pixelsPerX = dataWidth / (xMax - xMin);

    // Over the plot, the lanes start at the data area's top; otherwise the block and its margin
    // are taken off again, so 50 - 45 = 5.
    const int laneTop = milestonesOverPlot ? truncatedToInt(top)
                                           : truncatedToInt(top - (lanes.rect.height() + kMargin));
    info.milestoneArea = QRect(truncatedToInt(left), laneTop, truncatedToInt(dataWidth), lanes.rect.height());

    // Gets `info` as filled so far: window, scale, fonts and milestone area are set, but xAxis and
    // dataArea are not yet.
    if (showRaceMilestones)
        info.milestoneElements = layoutMilestoneElements(info, sectorGroups, raceMilestones, cursorX, maxLanes);

    info.xAxis = layoutXAxis(xMin, xMax, left, itemSize.height() - kMargin, dataWidth, xHeight, xValueDivisor, axisFont,
                             -1, showXAxis, tickDensity);
    info.dataArea = QRect(truncatedToInt(left), truncatedToInt(top), truncatedToInt(dataWidth),
                          truncatedToInt(plotHeight));
    return info;
}
