/*
 * Turns race milestones into labelled boxes and paints them, in three steps. First the kinds
 * present are given lanes, then each milestone is placed in its lane through the plot's x mapping
 * with a label and a highlight, and last the boxes are drawn. The caller carries the lanes, area
 * and font from the first step to the second inside the drawing information. Nothing is kept
 * between calls, so the same font has to be used throughout: lane height and label fit are both
 * measured from it.
 */
#include "racemilestonelanes.h"

#include "plotfunctions.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Distance markers keep their label clear of the start line.
constexpr int kDistanceMarkerTextMargin = 5;

// Both layout steps call this, so their lane heights agree as long as they get the same font.
double laneHeightOf(const QFont &font)
{
    // `measureText` gives height first and width second. The fixed sample makes the height
    // independent of the labels: a text height of 20 gives a lane of 21.
    return 1.05 * measureText(font, QStringLiteral("XyXy")).first;
}

// Only the first group of the milestone's type is searched. An index outside its sectors, or no
// such group, gives an empty name.
QString sectorName(const RaceMilestoneInformation &milestone, const QList<SectorGroup> &sectorGroups)
{
    for (const SectorGroup &group : sectorGroups) {
        if (group.groupType != milestone.groupType)
            continue;
        if (milestone.groupIndex < 0 || milestone.groupIndex >= group.sectors.size())
            return QString();
        return group.sectors.at(milestone.groupIndex).name;
    }
    return QString();
}

// One NaN or infinity among the values is enough to make this false.
bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

// The first milestone decides the layout: a list led by a distance marker gets a single distances
// lane, whatever follows it and whatever `maxLanes` says.
MilestoneLaneBlock layoutMilestoneLanes(const QList<RaceMilestoneInformation> &milestones, const QFont &font,
                                        int maxLanes, bool enabled, bool cornersAndStraightsShown)
{
    MilestoneLaneBlock block;
    block.font = font;
    // The block of a disabled plot has no lanes and height 0, but does carry the font.
    if (!enabled)
        return block;

    QSet<int> present;
    for (const RaceMilestoneInformation &milestone : milestones)
        present.insert(milestone.groupType);

    // `first()` must not be called on an empty list, so emptiness is tested before it. An empty
    // list takes the other branch and ends with no lanes.
    if (!milestones.isEmpty() && milestones.first().type == MilestoneType::distanceMarker) {
        block.lanes.insert(SectorGroupType::distances, 0);
    } else {
        // This order is both the order from top to bottom and the priority: with `maxLanes` 1 and
        // all three kinds present, only the track extremities get a lane.
        for (int type :
             {SectorGroupType::trackExtremeties, SectorGroupType::sectors, SectorGroupType::cornersAndStraights}) {
            if (maxLanes >= 0 && block.lanes.size() >= maxLanes)
                break;
            if (!present.contains(type))
                continue;
            if (type == SectorGroupType::cornersAndStraights && !cornersAndStraightsShown)
                continue;
            // The size is read before the insert, so lanes number 0, 1, 2 without gaps even when a
            // kind is absent.
            block.lanes.insert(type, int(block.lanes.size()));
        }
    }
    block.laneHeight = laneHeightOf(font);
    // The total is truncated, not each lane: three lanes of 21.5 give 64. The width stays 0 for
    // the caller to set.
    block.rect.setHeight(truncatedToInt(block.lanes.size() * block.laneHeight));
    return block;
}

// Works in two passes, since one label that does not fit changes its whole lane. Elements come out
// in input order, without the milestones that have no lane or no visible part.
QList<LinePlotDrawing::RaceMilestonUIElement>
layoutMilestoneElements(const LinePlotDrawing::PlotDrawingInformation &info, const QList<SectorGroup> &sectorGroups,
                        const QList<RaceMilestoneInformation> &milestones, double cursorX, int maxLanes)
{
    QList<LinePlotDrawing::RaceMilestonUIElement> elements;
    const QRect &area = info.milestoneArea;
    const double laneHeight = laneHeightOf(info.milestoneFont);
    const double xMin = info.xMin;
    const double xMax = info.xMax;
    const double pixelsPerX = info.pixelsPerX;
    QSet<int> shortLabelLanes;
    QSet<int> emptyLabelLanes;
    qsizetype nearestMarker = -1;
    double nearestMarkerDistance = std::numeric_limits<double>::infinity();

    for (const RaceMilestoneInformation &milestone : milestones) {
        const double startX = milestone.startX;
        // A NaN end means the milestone is still open, so it is taken to run to the right edge of
        // the window.
        const double endX = std::isnan(milestone.endX) ? xMax : milestone.endX;
        const auto lane = info.milestoneLanes.constFind(milestone.groupType);
        if (lane == info.milestoneLanes.constEnd())
            continue;
        // Lane indices start at 0, hence the 1: a limit of 2 keeps lanes 0 and 1.
        if (maxLanes > 0 && lane.value() + 1 > maxLanes)
            continue;
        // Both ends have to lie beyond the same edge; a milestone that starts before the window
        // and ends after it is kept.
        if ((startX < xMin && endX < xMin) || (startX > xMax && endX > xMax))
            continue;

        // The full box ignores the window and the visible one is cut to it. With the area at 50, a
        // window from 100 to 200, 2 pixels per unit and a milestone from 90 to 130, the full box
        // starts at 30 and is 80 wide, the visible one starts at 50 and is 58 wide. The 2 pixels
        // taken off keep neighbours apart.
        const double fullLeft = area.x() + (startX - xMin) * pixelsPerX;
        const double fullWidth = (endX - startX) * pixelsPerX;
        const double laneTop = area.y() + lane.value() * laneHeight;
        const double visibleLeft = area.x() + (std::max(xMin, startX) - xMin) * pixelsPerX;
        const double visibleWidth = (std::min(xMax, endX) - std::max(xMin, startX)) * pixelsPerX - 2;
        // Before a log opens the window is empty or NaN and pixelsPerX infinite: such a box has no
        // place in the lane.
        if (!allFinite({fullLeft, fullWidth, laneTop, visibleLeft, visibleWidth}))
            continue;

        LinePlotDrawing::RaceMilestonUIElement element;
        element.fullRect = QRect(truncatedToInt(fullLeft), truncatedToInt(laneTop), truncatedToInt(fullWidth),
                                 truncatedToInt(laneHeight - 1));
        const bool isMarker = milestone.type == MilestoneType::distanceMarker;
        const int margin = isMarker ? kDistanceMarkerTextMargin : 0;
        // Only milestones wholly within the window may shorten a lane's labels; one cut by an
        // edge, or touching it, has no say.
        const bool inside = startX > xMin && endX < xMax;

        element.label = milestoneLabel(milestone, sectorGroups, false);
        // A label exactly as wide as its box counts as too wide. For example, a box of 40 turns
        // down a long label of 45 and takes a short one of 25.
        if (inside && measureText(info.milestoneFont, element.label).second + margin >= element.fullRect.width()) {
            shortLabelLanes.insert(milestone.groupType);
            element.label = milestoneLabel(milestone, sectorGroups, true);
            if (measureText(info.milestoneFont, element.label).second + margin >= element.fullRect.width()) {
                element.label.clear();
                emptyLabelLanes.insert(milestone.groupType);
            }
        }

        // A marker is a point, so the one nearest the cursor is highlighted instead of a range
        // holding it. On a tie the earlier marker wins, and a NaN cursor highlights none.
        if (isMarker) {
            const double distance = std::abs(startX - cursorX);
            if (distance < nearestMarkerDistance) {
                nearestMarkerDistance = distance;
                // This is the index the element gets when appended below, so nothing between here
                // and the append may skip the element.
                nearestMarker = elements.size();
            }
        } else {
            // Both ends count, so a cursor on a shared border highlights both neighbours.
            element.highlighted = startX <= cursorX && cursorX <= endX;
        }

        element.rect = QRect(truncatedToInt(visibleLeft), truncatedToInt(laneTop + 1), truncatedToInt(visibleWidth),
                             truncatedToInt(laneHeight - 2));
        element.textX = visibleLeft + 1;
        element.milestone = milestone;
        elements.append(element);
    }

    if (nearestMarker >= 0)
        elements[nearestMarker].highlighted = true;
    // One lane shows one form of label.
    for (LinePlotDrawing::RaceMilestonUIElement &element : elements) {
        // Empty is tested before short because a lane in the empty set is in the short set as
        // well.
        const int type = element.milestone.groupType;
        if (emptyLabelLanes.contains(type))
            element.label.clear();
        else if (shortLabelLanes.contains(type))
            element.label = milestoneLabel(element.milestone, sectorGroups, true);
    }
    return elements;
}

// Takes its own copy of the drawing information, but the lists by reference, so those must stay
// unchanged until it returns.
QList<LinePlotDrawing::RaceMilestonUIElement>
computeMilestoneElements(LinePlotDrawing::PlotDrawingInformation info, const QList<SectorGroup> &sectorGroups,
                         const QList<RaceMilestoneInformation> &milestones, double cursorX, int maxLanes, bool enabled)
{
    if (!enabled)
        return {};
    return layoutMilestoneElements(info, sectorGroups, milestones, cursorX, maxLanes);
}

// These are free functions without a `tr()`, so the translation context is spelled out; it has to
// match the one in the translation files.
QString milestoneLabel(const RaceMilestoneInformation &milestone, const QList<SectorGroup> &sectorGroups,
                       bool shortForm)
{
    switch (milestone.type) {
    case MilestoneType::lapStart:
        if (milestone.lapType == MilestoneLapType::in)
            return shortForm ? QCoreApplication::translate("RaceMilestoneLanes", "I")
                             : QCoreApplication::translate("RaceMilestoneLanes", "In");
        if (milestone.lapType == MilestoneLapType::out)
            return shortForm ? QCoreApplication::translate("RaceMilestoneLanes", "O")
                             : QCoreApplication::translate("RaceMilestoneLanes", "Out");
        // The lap index is shown as it stands, 12 giving "Lap 12" or "L12", whereas sector numbers
        // below add 1 to a count from 0.
        return (shortForm ? QCoreApplication::translate("RaceMilestoneLanes", "L%1")
                          : QCoreApplication::translate("RaceMilestoneLanes", "Lap %1"))
            .arg(milestone.lapIndex);
    case MilestoneType::sectorStart:
        if (milestone.groupType == SectorGroupType::sectors)
            return shortForm ? QCoreApplication::translate("RaceMilestoneLanes", "S%1").arg(milestone.groupIndex + 1)
                             : sectorName(milestone, sectorGroups);
        // The short form is the same name, so one that does not fit its box blanks the whole lane.
        if (milestone.groupType == SectorGroupType::cornersAndStraights)
            return sectorName(milestone, sectorGroups);
        return shortForm ? QString() : sectorName(milestone, sectorGroups);
    case MilestoneType::distanceMarker:
        return milestone.name;
    default:
        return QString();
    }
}

// Pen, brush and font stay changed afterwards, and clipping is switched off even if the caller had
// set a clip. A caller that needs them must save the painter first.
void drawMilestoneElements(QPainter *painter, const QList<LinePlotDrawing::RaceMilestonUIElement> &elements,
                           const QFont &font, const QColor &boxColor, const QColor &highlightedBoxColor,
                           const QColor &textColor, const QColor &highlightedTextColor)
{
    for (const LinePlotDrawing::RaceMilestonUIElement &element : elements) {
        if (element.milestone.type == MilestoneType::distanceMarker)
            drawMilestoneStartMarker(painter, element, font, boxColor, highlightedBoxColor, textColor,
                                     highlightedTextColor);
        else
            drawMilestoneBox(painter, element, font, boxColor, highlightedBoxColor, textColor, highlightedTextColor);
    }
}

void drawMilestoneBox(QPainter *painter, const LinePlotDrawing::RaceMilestonUIElement &element, const QFont &font,
                      const QColor &boxColor, const QColor &highlightedBoxColor, const QColor &textColor,
                      const QColor &highlightedTextColor)
{
    painter->setPen(element.highlighted ? highlightedBoxColor : boxColor);
    painter->setBrush(Qt::transparent);
    // Drawn before the clip is set, because the outline's right and bottom lines fall one pixel
    // outside the rectangle and would be cut off.
    painter->drawRect(element.rect);
    painter->setFont(font);
    painter->setClipRect(element.rect);
    painter->setPen(element.highlighted ? highlightedTextColor : textColor);
    // Centred on the whole milestone, so the label stays put while scrolling and is clipped at the
    // window's edge.
    if (measureText(font, element.label).second < element.fullRect.width())
        painter->drawText(element.fullRect, Qt::AlignCenter, element.label);
    // Without this the next element's outline would be clipped to this box.
    painter->setClipping(false);
}

void drawMilestoneStartMarker(QPainter *painter, const LinePlotDrawing::RaceMilestonUIElement &element,
                              const QFont &font, const QColor &boxColor, const QColor &highlightedBoxColor,
                              const QColor &textColor, const QColor &highlightedTextColor)
{
    painter->setPen(element.highlighted ? highlightedBoxColor : boxColor);
    painter->setBrush(Qt::transparent);
    // Only the left edge is drawn, since a marker stands for a place and not a stretch.
    painter->drawLine(element.rect.topLeft(), element.rect.bottomLeft());
    painter->setFont(font);
    painter->setClipRect(element.rect);
    painter->setPen(element.highlighted ? highlightedTextColor : textColor);
    // The label hangs on the full rectangle, so it scrolls out with its marker and the clip cuts
    // it at the window's edge. The margin must stay the one the layout adds when it tests the fit.
    painter->drawText(element.fullRect.adjusted(kDistanceMarkerTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      element.label);
    painter->setClipping(false);
}
