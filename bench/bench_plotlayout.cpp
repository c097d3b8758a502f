/*
 * Times one call that works out the drawing information of a plot, with a fixed size, window and
 * set of milestones. The milestones and the named sector groups are built once before the loop,
 * and a milestone refers to its name by group type and index, so the two builders must agree on
 * both. Before any benchmark runs, main registers the fonts from the program's resources, because
 * the benchmark asks for its font by family name.
 */
#include "plotlayout.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 40 milestones over a 90-second window in three lanes: 6 laps, 17 sectors and 17 corners and
// straights, in the order the milestone generator gives them (by start).
QList<RaceMilestoneInformation> milestones()
{
    QList<RaceMilestoneInformation> list;
    // In microseconds, like the window passed to the timed call.
    const double window = 90e6;
    // counts and groups are read with the same index g, so their entries must stay in step.
    const int counts[] = {6, 17, 17};
    const int groups[] = {SectorGroupType::trackExtremeties, SectorGroupType::sectors,
                          SectorGroupType::cornersAndStraights};
    for (int g = 0; g < 3; ++g) {
        // Each lane divides the whole window evenly: 6 laps of 15,000,000 each, and 17 sectors of
        // about 5,294,118.
        const double length = window / counts[g];
        for (int i = 0; i < counts[g]; ++i) {
            RaceMilestoneInformation m;
            m.type = g == 0 ? MilestoneType::lapStart : MilestoneType::sectorStart;
            m.lapType = MilestoneLapType::normal;
            m.lapIndex = i;
            m.groupType = groups[g];
            // Stays within the five names that sectorGroups() gives each group: milestone 7 gets
            // index 2, "Becketts".
            m.groupIndex = i % 5;
            // Each end is computed just as the next start is, so a lane has neither gaps nor
            // overlaps.
            m.startX = i * length;
            m.endX = (i + 1) * length;
            list << m;
        }
    }
    return list;
}

QList<SectorGroup> sectorGroups()
{
    QList<SectorGroup> groups;
    // Only the sector and the corner lanes get names; the lap lane has no group here.
    for (int type : {SectorGroupType::sectors, SectorGroupType::cornersAndStraights}) {
        SectorGroup group;
        group.groupType = type;
        for (const char *name : {"Copse", "Maggotts", "Becketts", "Chapel", "Hangar Straight"}) {
            TrackSector sector;
            sector.name = QString::fromLatin1(name);
            group.sectors << sector;
        }
        groups << group;
    }
    return groups;
}

void BM_ComputePlotDrawingInformation(benchmark::State &state)
{
    QFont font(QStringLiteral("B612"));
    font.setPixelSize(12);
    const auto list = milestones();
    const auto groups = sectorGroups();
    for (auto _ : state) {
        // The window from 0 to 90e6 is the one the milestones fill, so all 40 lie in view and none
        // is dropped cheaply for being outside.
        auto info = computePlotDrawingInformation(0, 90e6, 1e6, -12.5, 250, QSizeF(2000, 600), font, font, false, false,
                                                  false, {}, {}, true, groups, list, false, 31e6, -1, true, true, true,
                                                  1);
        benchmark::DoNotOptimize(info);
    }
    state.SetLabel("2000 x 600, 40 milestones in 3 lanes; target under 0.5 ms");
}
BENCHMARK(BM_ComputePlotDrawingInformation)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is only the default: a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // If the resource directory is absent the list is empty, and the benchmark then runs with
    // whatever font Qt substitutes.
    for (const QString &file : QDir(QStringLiteral(":/fonts")).entryList(QDir::Files))
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file);
    // Prints the family Qt really resolved, so a name other than B612 shows that the figures were
    // taken with a substitute font.
    std::printf("plot font: %s\n", qPrintable(QFontInfo(QFont(QStringLiteral("B612"))).family()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
