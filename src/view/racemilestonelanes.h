#pragma once

// Race milestones (sectors, corners and straights, track extremities, laps, distance markers) as
// labelled boxes in horizontal lanes above a plot's data area, one lane per kind of milestone.

#include "analysistypes.h"
#include "lineplotdrawing.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QRect>

class QPainter;

// The lanes a plot gives its milestones: a rectangle at the origin as tall as all lanes.
struct MilestoneLaneBlock
{
    QRect rect{0, 0, 0, 0};
    double laneHeight = 0;
    // Sector-group type to lane index, 0 the top lane.
    QMap<int, int> lanes;
    QFont font;
};

// `maxLanes` negative means no limit.
MilestoneLaneBlock layoutMilestoneLanes(const QList<RaceMilestoneInformation> &milestones, const QFont &font,
                                        int maxLanes, bool enabled, bool cornersAndStraightsShown);
// `info` carries the lane block (milestoneArea, milestoneLanes, milestoneFont) and the x mapping.
QList<LinePlotDrawing::RaceMilestonUIElement>
layoutMilestoneElements(const LinePlotDrawing::PlotDrawingInformation &info, const QList<SectorGroup> &sectorGroups,
                        const QList<RaceMilestoneInformation> &milestones, double cursorX, int maxLanes);
QList<LinePlotDrawing::RaceMilestonUIElement>
computeMilestoneElements(LinePlotDrawing::PlotDrawingInformation info, const QList<SectorGroup> &sectorGroups,
                         const QList<RaceMilestoneInformation> &milestones, double cursorX, int maxLanes, bool enabled);
QString milestoneLabel(const RaceMilestoneInformation &milestone, const QList<SectorGroup> &sectorGroups,
                       bool shortForm);

void drawMilestoneElements(QPainter *painter, const QList<LinePlotDrawing::RaceMilestonUIElement> &elements,
                           const QFont &font, const QColor &boxColor, const QColor &highlightedBoxColor,
                           const QColor &textColor, const QColor &highlightedTextColor);
void drawMilestoneBox(QPainter *painter, const LinePlotDrawing::RaceMilestonUIElement &element, const QFont &font,
                      const QColor &boxColor, const QColor &highlightedBoxColor, const QColor &textColor,
                      const QColor &highlightedTextColor);
void drawMilestoneStartMarker(QPainter *painter, const LinePlotDrawing::RaceMilestonUIElement &element,
                              const QFont &font, const QColor &boxColor, const QColor &highlightedBoxColor,
                              const QColor &textColor, const QColor &highlightedTextColor);
