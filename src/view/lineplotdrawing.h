#pragma once

// The value records the line plot hands its stacked layers and the shared drawing functions: its
// layout in item pixels and data units, the race milestone boxes and the per-channel y ranges;
// with them the scatter plot's colour bands. Plain values compared member by member, so a record
// holding NaN never equals another, not even its own copy.

#include "analysistypes.h"
#include "axislayout.h"
#include "kavoriid.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QRect>
#include <QRectF>
#include <QString>

#include <limits>
#include <type_traits>

namespace LinePlotDrawing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One race milestone laid out as a box in its lane above the data area.
struct RaceMilestonUIElement
{
    // Over the part in the visible window; also what a click must hit.
    QRect rect;
    // Over the milestone's whole extent, unclipped; decides whether a label fits.
    QRect fullRect;
    double textX = kNaN;
    bool highlighted = false;
    QString label;
    RaceMilestoneInformation milestone;

    friend bool operator==(const RaceMilestonUIElement &a, const RaceMilestonUIElement &b)
    {
        return a.rect == b.rect && a.fullRect == b.fullRect && a.textX == b.textX && a.highlighted == b.highlighted
            && a.label == b.label && a.milestone == b.milestone;
    }
    friend bool operator!=(const RaceMilestonUIElement &a, const RaceMilestonUIElement &b) { return !(a == b); }
};

// The whole layout of one line plot.
struct PlotDrawingInformation
{
    QRect dataArea{0, 0, 0, 0};
    double pixelsPerX = 0;
    double xMin = kNaN;
    double xMax = kNaN;
    double yMin = kNaN;
    double yMax = kNaN;
    QRectF legendArea{0, 0, 0, 0};
    AxisLayout yAxis;
    AxisLayout xAxis;
    QRect milestoneArea{0, 0, 0, 0};
    double milestoneLaneHeight = 0;
    // Sector-group type to lane index, 0 the top lane.
    QMap<int, int> milestoneLanes;
    QList<RaceMilestonUIElement> milestoneElements;
    QFont milestoneFont;
    QFont legendFont;

    friend bool operator==(const PlotDrawingInformation &a, const PlotDrawingInformation &b)
    {
        return a.dataArea == b.dataArea && a.pixelsPerX == b.pixelsPerX && a.xMin == b.xMin && a.xMax == b.xMax
            && a.yMin == b.yMin && a.yMax == b.yMax && a.legendArea == b.legendArea && a.yAxis == b.yAxis
            && a.xAxis == b.xAxis && a.milestoneArea == b.milestoneArea
            && a.milestoneLaneHeight == b.milestoneLaneHeight && a.milestoneLanes == b.milestoneLanes
            && a.milestoneElements == b.milestoneElements && a.milestoneFont == b.milestoneFont
            && a.legendFont == b.legendFont;
    }
    friend bool operator!=(const PlotDrawingInformation &a, const PlotDrawingInformation &b) { return !(a == b); }
};

// The y range one channel is drawn against.
struct ChannelStatistics
{
    double min = kNaN;
    double max = kNaN;

    friend bool operator==(const ChannelStatistics &a, const ChannelStatistics &b)
    {
        return a.min == b.min && a.max == b.max;
    }
    friend bool operator!=(const ChannelStatistics &a, const ChannelStatistics &b) { return !(a == b); }
};
static_assert(std::is_trivially_copyable_v<ChannelStatistics>);

} // namespace LinePlotDrawing

using ChannelIDToStatistics = QMap<KavoriId, LinePlotDrawing::ChannelStatistics>;

// The scatter plot's band of colour-channel values, bounds inclusive.
struct ScatterRangeBox
{
    double lowerBound = LinePlotDrawing::kNaN;
    double upperBound = LinePlotDrawing::kNaN;
    double centre = LinePlotDrawing::kNaN;
    QColor color;
    // False hides the points whose colour value falls in the band.
    bool visible = true;

    friend bool operator==(const ScatterRangeBox &a, const ScatterRangeBox &b)
    {
        return a.lowerBound == b.lowerBound && a.upperBound == b.upperBound && a.centre == b.centre
            && a.color == b.color && a.visible == b.visible;
    }
    friend bool operator!=(const ScatterRangeBox &a, const ScatterRangeBox &b) { return !(a == b); }
};

Q_DECLARE_TYPEINFO(LinePlotDrawing::ChannelStatistics, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(LinePlotDrawing::RaceMilestonUIElement)
Q_DECLARE_METATYPE(LinePlotDrawing::PlotDrawingInformation)
Q_DECLARE_METATYPE(LinePlotDrawing::ChannelStatistics)
Q_DECLARE_METATYPE(ScatterRangeBox)

// Registers the records under the names QML property and signal signatures spell; safe to call
// repeatedly. Start-up calls it before the first document loads.
void registerPlotDrawingTypes();
