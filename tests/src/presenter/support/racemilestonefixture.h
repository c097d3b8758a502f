#pragma once

// Race milestone lists written by hand for the lap tables' tests.
//
//     lapsOfSectors({{30, 40}, {10, 20, 30}, {12, 15, 31}, {50}})
//
// gives four laps one after the other (an out lap, two normal laps, an in lap), each a lap start
// followed by its sectors, the times in seconds.

#include "analysistypes.h"

#include <QList>

#include <cmath>

inline RaceMilestoneInformation lapStartMilestone(int lapIndex, int lapType, double startUs, double endUs)
{
    RaceMilestoneInformation m;
    m.type = MilestoneType::lapStart;
    m.lapType = lapType;
    m.lapIndex = lapIndex;
    m.startTime = startUs;
    m.endTime = endUs;
    m.duration = endUs - startUs;
    return m;
}

inline RaceMilestoneInformation sectorMilestone(int groupIndex, double durationUs,
                                                int groupType = SectorGroupType::sectors)
{
    RaceMilestoneInformation m;
    m.type = MilestoneType::sectorStart;
    m.groupType = groupType;
    m.groupID = 0;
    m.groupIndex = groupIndex;
    m.duration = durationUs;
    return m;
}

inline QList<RaceMilestoneInformation> lapsOfSectors(const QList<QList<double>> &sectorSeconds)
{
    QList<RaceMilestoneInformation> list;
    double start = 0;
    for (qsizetype lap = 0; lap < sectorSeconds.size(); ++lap) {
        double length = 0;
        for (double s : sectorSeconds.at(lap))
            length += s * 1e6;
        const int type = lap == 0                          ? MilestoneLapType::out
                         : lap == sectorSeconds.size() - 1 ? MilestoneLapType::in
                                                           : MilestoneLapType::normal;
        list.append(lapStartMilestone(int(lap), type, start, start + length));
        for (qsizetype s = 0; s < sectorSeconds.at(lap).size(); ++s)
            list.append(sectorMilestone(int(s), sectorSeconds.at(lap).at(s) * 1e6));
        start += length;
    }
    return list;
}
