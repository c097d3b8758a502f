/*
 * Checks how race milestones are built from crossings of track lines by the car path, from lap and
 * split beacons in a log or among events, and from distance marker events. The generator keeps its
 * inputs between calls: a test sets the track, path, log or offsets, triggers a build through a
 * setter or eventPointsChanged(), and then reads raceMilestones() and sectorGroups(). Markers take
 * precedence over a list built from the track. Tables give times in seconds, while the generator
 * works in microseconds.
 */
#include "analysisownerdouble.h"
#include "eventloader.h"
#include "fixturelog.h"
#include "logfile.h"
#include "racemilestonegenerator.h"
#include "trackdefinition.h"
#include "trackfixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using namespace SquareCircuit;
using M = RaceMilestoneInformation;

constexpr double kSecond = 1e6;
// The path's times are shifted by this much. A milestone's startTime has it removed while startX
// keeps it, so lap 1 starts at 1,500,000 in time and at 1,501,000 in x.
constexpr double kTimeOffset = 1000;
constexpr KavoriId::Raw kLap = RaceMilestoneGenerator::kLapBeaconChannel;
constexpr KavoriId::Raw kSplit = RaceMilestoneGenerator::kSplitBeaconChannel;

// Sends the fixture features through the track parser, so a test can change one feature and get
// the track that follows from it.
TrackMapInformation squareTrack(QList<FixtureFeature> features = SquareCircuit::features())
{
    const TrackDefinition definition = parseTrackFeatureCollection(trackCollection(features));
    Q_ASSERT(definition.valid);
    return definition.mapInformation;
}

// Samples continue around the circuit, kLapSamples to a round, so laps(3 * kLapSamples + 1) ends
// where the third round does.
QList<CarPathCoordinate> laps(int samples)
{
    QList<CarPathCoordinate> path;
    for (int i = 0; i < samples; ++i)
        path.append(lapSample(i));
    return path;
}

// One milestone as the tables write it: type, lap type, lap, group, line, start and end (seconds).
struct Expected
{
    int type;
    int lapType;
    int lapIndex;
    int groupType;
    int groupIndex;
    double start;
    double end;
};

// Plain int copies, as Expected and the milestone fields hold ints and QCOMPARE compares like
// types.
constexpr int kLapStart = MilestoneType::lapStart;
constexpr int kSector = MilestoneType::sectorStart;
constexpr int kIn = MilestoneLapType::in;
constexpr int kOut = MilestoneLapType::out;
constexpr int kNormal = MilestoneLapType::normal;
constexpr int kEnds = SectorGroupType::trackExtremeties;
constexpr int kSectors = SectorGroupType::sectors;
constexpr int kCorners = SectorGroupType::cornersAndStraights;

// Bundles a generator with the owner and event loader it works on. The analysis types are
// registered before the generator is created.
struct Generator
{
    AnalysisOwnerDouble owner;
    EventLoader events;
    RaceMilestoneGenerator *generator;

    Generator()
    {
        registerAnalysisTypes();
        generator = new RaceMilestoneGenerator(&owner, &events);
    }

    // Sample i at i seconds plus the lap offset, i × 10 metres; x is the time.
    void drive(const QList<CarPathCoordinate> &path, bool withDistances = true)
    {
        QList<double> times;
        QList<double> distances;
        for (int i = 0; i < path.size(); ++i) {
            times.append(i * kSecond + kTimeOffset);
            if (withDistances)
                distances.append(i * 10.0);
        }
        // last() needs a non-empty list, so an empty path, or one without distances, reports 0 as
        // its end.
        generator->set_endOfLogTime(times.isEmpty() ? 0 : times.last());
        generator->set_endOfLogX(times.isEmpty() ? 0 : times.last());
        generator->set_endOfLogDistance(distances.isEmpty() ? 0 : distances.last());
        generator->set_timeOffsetUS(kTimeOffset);
        // The path goes in last, when the offset, the end of the log and the matching times and
        // distances are in place. A list once built from the track is not rebuilt by later path
        // data, so values set afterwards would come too late.
        generator->set_carPathTimeValues(times);
        generator->set_carPathDistanceValues(distances);
        generator->set_carPathTemporalCoordinates(times);
        generator->set_carPathSpatialCoordinates(path);
    }
};

QString describe(const M &m)
{
    QString text;
    QDebug(&text) << m;
    return text;
}

void compareMilestones(const QList<M> &actual, const QList<Expected> &expected)
{
    // A failed QCOMPARE returns from this helper only. That keeps the loop from reading past a
    // shorter list, but the calling test goes on.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const M &m = actual.at(i);
        const Expected &e = expected.at(i);
        const QByteArray where = QByteArray::number(i) + ": " + describe(m).toUtf8();
        QVERIFY2(m.type == e.type && m.lapType == e.lapType && m.lapIndex == e.lapIndex && m.groupType == e.groupType
                     && m.groupIndex == e.groupIndex,
                 where.constData());
        // Compared exactly, which works since the expected seconds are multiples of a quarter and
        // so whole microseconds.
        QVERIFY2(m.startTime == e.start * kSecond && m.endTime == e.end * kSecond, where.constData());
        QVERIFY2(m.duration == m.endTime - m.startTime, where.constData());
    }
}

} // namespace

class TestRaceMilestoneGenerator : public QObject
{
    Q_OBJECT

private slots:
    void lapsFromLineCrossings()
    {
        Generator g;
        QSignalSpy published(g.generator, &RaceMilestoneGenerator::raceMilestonesChanged);
        g.generator->set_trackMapInformation(squareTrack());
        // Samples 0 to 48 make three rounds of 16 s. The start line lies midway between samples 1
        // and 2, so lap 1 begins at 1.5 s and the next laps at 17.5 s and 33.5 s. With three
        // sector lines per lap the list has 1 + 3 × 4 = 13 entries.
        g.drive(laps(3 * kLapSamples + 1));
        // Lap 0 runs to the first start crossing; each sector ends at the next one of its lap or the
        // next lap start; the last lap and its sectors end with the log.
        compareMilestones(g.generator->raceMilestones(),
                          {
                              {kLapStart, kOut, 0, kEnds, -1, 0, 1.5},
                              {kLapStart, kNormal, 1, kEnds, 0, 1.5, 17.5},
                              {kSector, kNormal, 1, kSectors, 0, 5.25, 9.25},
                              {kSector, kNormal, 1, kSectors, 1, 9.25, 17.5},
                              {kSector, kNormal, 1, kCorners, 0, 13.5, 17.5},
                              {kLapStart, kNormal, 2, kEnds, 0, 17.5, 33.5},
                              {kSector, kNormal, 2, kSectors, 0, 21.25, 25.25},
                              {kSector, kNormal, 2, kSectors, 1, 25.25, 33.5},
                              {kSector, kNormal, 2, kCorners, 0, 29.5, 33.5},
                              {kLapStart, kIn, 3, kEnds, 0, 33.5, 48},
                              {kSector, kNormal, 3, kSectors, 0, 37.25, 41.25},
                              {kSector, kNormal, 3, kSectors, 1, 41.25, 48},
                              {kSector, kNormal, 3, kCorners, 0, 45.5, 48},
                          });
        const M lap1 = g.generator->raceMilestones().at(1);
        QCOMPARE(lap1.startX, 1.5 * kSecond + kTimeOffset);
        // Distance is interpolated like time: halfway from 10 m to 20 m is 15 m, and one round
        // later 175 m.
        QCOMPARE(lap1.startDistance, 15.0);
        QCOMPARE(lap1.endDistance, 175.0);
        const QList<SectorGroup> groups = g.generator->sectorGroups();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(1).sectors.size(), 2);
        QCOMPARE(groups.at(2).groupType, int(kCorners));

        // Laps are counted from 0, so 0 to 3 exist; another number gives a null pointer.
        QCOMPARE(nthLapStartMilestone(g.generator->raceMilestones(), 2)->startTime, 17.5 * kSecond);
        QVERIFY(!nthLapStartMilestone(g.generator->raceMilestones(), 4));
        QVERIFY(!nthLapStartMilestone(g.generator->raceMilestones(), -1));
        // At the end of lap 1 and the start of lap 2: both laps and the sectors that touch it.
        QCOMPARE(g.generator->milestonesAt(17.5 * kSecond + kTimeOffset).size(), 4);

        // Later car paths do not rebuild a list built from the track.
        const int count = published.count();
        // Rebuilt from this shorter path, the list would have 1 + 2 × 4 = 9 entries.
        g.drive(laps(2 * kLapSamples));
        QCOMPARE(published.count(), count);
        QCOMPARE(g.generator->raceMilestones().size(), 13);
    }

    void crossingCases_data()
    {
        QTest::addColumn<QList<CarPathCoordinate>>("path");
        QTest::addColumn<QList<int>>("lapIndices");
        QTest::addColumn<QList<double>>("startSeconds");
        const double nan = std::nan("");
        // Each movement that touches the line counts: the one ending on it and the one leaving it.
        QTest::newRow("sample on a line")
            << QList<CarPathCoordinate>{sample(0, 0), sample(1, 0), sample(1.5, 0), sample(2, 0), sample(3, 0)}
            << QList<int>{0, 1, 2} << QList<double>{0, 2, 2};
        // A movement that runs parallel to the line has no single crossing point and yields none.
        // Without a crossing there is not even a lap 0.
        QTest::newRow("along a line") << QList<CarPathCoordinate>{sample(1.5, -0.4), sample(1.5, 0.4)} << QList<int>{}
                                      << QList<double>{};
        QTest::newRow("no crossing") << QList<CarPathCoordinate>{sample(2, 0), sample(3, 0)} << QList<int>{}
                                     << QList<double>{};
        // Direction does not matter: the start line is crossed from behind, halfway between
        // samples 1 and 2.
        QTest::newRow("backwards") << QList<CarPathCoordinate>{sample(3, 0), sample(2, 0), sample(1, 0)}
                                   << QList<int>{0, 1} << QList<double>{0, 1.5};
        // Only the latitude moves across the C1 line: the fraction comes from it alone.
        QTest::newRow("latitude only") << QList<CarPathCoordinate>{sample(2, 0), sample(1, 0), sample(-1, 3),
                                                                   sample(0, 3), sample(0, 2)}
                                       << QList<int>{0, 1, 1} << QList<double>{0, 0.5, 3.5};
        QList<CarPathCoordinate> gap = laps(21);
        // Sample 21 has a NaN coordinate, so neither movement touching it counts and the sector
        // crossing at 21.25 s is lost. The crossings at 25.25 s and 29.5 s get lap 0, and the
        // start at 33.5 s begins lap 1.
        gap.append({nan, 172.0, 0, 0});
        for (int i = 22; i < 36; ++i)
            gap.append(lapSample(i));
        // After the gap the count starts again: lines before the next start are lap 0's, then lap 1.
        QTest::newRow("gap") << gap << QList<int>{0, 1, 1, 1, 1, 2, 0, 0, 1}
                             << QList<double>{0, 1.5, 5.25, 9.25, 13.5, 17.5, 25.25, 29.5, 33.5};
    }
    void crossingCases()
    {
        QFETCH(QList<CarPathCoordinate>, path);
        QFETCH(QList<int>, lapIndices);
        QFETCH(QList<double>, startSeconds);
        Generator g;
        g.generator->set_trackMapInformation(squareTrack());
        g.drive(path);
        QList<int> indices;
        QList<double> starts;
        for (const M &m : g.generator->raceMilestones()) {
            indices.append(m.lapIndex);
            starts.append(m.startTime / kSecond);
        }
        QCOMPARE(indices, lapIndices);
        QCOMPARE(starts, startSeconds);
    }

    void finishLinesAndUnflaggedLines()
    {
        QList<FixtureFeature> features = SquareCircuit::features();
        features[4].name = "finish"; // was "Sector 2", across the top
        Generator g;
        TrackMapInformation track = squareTrack(features);
        TrackSector unflagged = track.startFinishLines.first();
        unflagged.isStart = false;
        unflagged.name = "line";
        track.startFinishLines.prepend(unflagged);
        g.generator->set_trackMapInformation(track);
        g.drive(laps(2 * kLapSamples + 1), false);
        const QList<M> milestones = g.generator->raceMilestones();
        // The unflagged line comes first in its group and hides the start line behind it.
        QCOMPARE(milestones.size(), 7);
        const M finish = milestones.at(2);
        QCOMPARE(finish.type, int(MilestoneType::trackFinish));
        QCOMPARE(finish.startTime, 9.25 * kSecond);
        // A finish lasts until the next finish, one round of 16 s later.
        QCOMPARE(finish.endTime, 25.25 * kSecond);
        // Without distances the laps are still found, their distances unknown.
        QVERIFY(std::isnan(finish.startDistance));
    }

    void theShortestListEndsTheWalk()
    {
        Generator g;
        g.generator->set_trackMapInformation(squareTrack());
        QList<double> times;
        for (int i = 0; i < kLapSamples; ++i)
            times.append(i * kSecond);
        g.generator->set_carPathTimeValues(times);
        // Of 16 times, 48 positions and 4 distances the shortest counts. Samples 0 to 3 cover the
        // start line at 1.5 s but not the next line at 5.25 s. The times double as distances,
        // hence a start distance of 1.5 * kSecond.
        g.generator->set_carPathDistanceValues(times.mid(0, 4));
        g.generator->set_carPathTemporalCoordinates(times);
        g.generator->set_carPathSpatialCoordinates(laps(3 * kLapSamples));
        // Four distances: the walk reaches the first start crossing and no further.
        const QList<M> milestones = g.generator->raceMilestones();
        QCOMPARE(milestones.size(), 2);
        QCOMPARE(milestones.at(1).startDistance, 1.5 * kSecond);
    }

    void noTrackNoPath()
    {
        Generator g;
        QSignalSpy groups(g.generator, &RaceMilestoneGenerator::sectorGroupsChanged);
        // Neither trigger finds a source: there are no events, no log, and then a path without a
        // track. The groups must not be announced either.
        g.generator->eventPointsChanged();
        g.drive(laps(20));
        QVERIFY(g.generator->raceMilestones().isEmpty());
        QCOMPARE(groups.count(), 0);
    }

    void aNewTrackMovesTheLaps()
    {
        Generator g;
        g.generator->set_trackMapInformation(squareTrack());
        g.drive(laps(kLapSamples + 1));
        QCOMPARE(g.generator->raceMilestones().at(1).startTime, 1.5 * kSecond);
        QList<FixtureFeature> features = SquareCircuit::features();
        features[2].positions = {position(2.5, -0.5), position(2.5, 0.5)};
        // Unlike a later path, a new track rebuilds the list from the path already held, and the
        // lap start moves with the line from 1.5 s to 2.5 s.
        g.generator->set_trackMapInformation(squareTrack(features));
        QCOMPARE(g.generator->raceMilestones().at(1).startTime, 2.5 * kSecond);
    }

    void beacons_data()
    {
        QTest::addColumn<QList<double>>("lapSeconds");
        QTest::addColumn<QList<double>>("splitSeconds");
        QTest::addColumn<int>("sectorLines");
        QTest::addColumn<QList<int>>("sectorIndices");
        QTest::addColumn<QList<int>>("sectorLaps");
        // A lap with k splits has k + 1 sectors, the first opening with the lap itself. The
        // fullest lap here has 3 splits, which sets the number of sector lines to 4; laps 1 and 3
        // stop at index 2.
        QTest::newRow("2, 3 and 2 splits")
            << QList<double>{10, 20, 30} << QList<double>{12, 14, 22, 24, 26, 32, 34} << 4
            << QList<int>{0, 1, 2, 0, 1, 2, 3, 0, 1, 2} << QList<int>{1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
        // Splits before the first lap beacon do not raise N: lap 1 has two splits, so N is 3.
        // Leading splits are numbered from max(1, N - their count), here max(1, 3 - 5) = 1, and
        // held at N - 1, giving 1, 2, 2, 2, 2.
        QTest::newRow("five leading, N 3")
            << QList<double>{10, 20} << QList<double>{1, 2, 3, 4, 5, 12, 14} << 3
            << QList<int>{1, 2, 2, 2, 2, 0, 1, 2, 0} << QList<int>{0, 0, 0, 0, 0, 1, 1, 1, 2};
        // Fewer leading splits than sectors are lined up with the end of the lap: 4 - 2 = 2 gives
        // indices 2 and 3.
        QTest::newRow("two leading, N 4") << QList<double>{10, 20} << QList<double>{1, 2, 12, 14, 16} << 4
                                          << QList<int>{2, 3, 0, 1, 2, 3, 0} << QList<int>{0, 0, 1, 1, 1, 1, 2};
        QTest::newRow("laps only") << QList<double>{10, 20} << QList<double>{} << 0 << QList<int>{} << QList<int>{};
    }
    void beacons()
    {
        QFETCH(QList<double>, lapSeconds);
        QFETCH(QList<double>, splitSeconds);
        QFETCH(int, sectorLines);
        QFETCH(QList<int>, sectorIndices);
        QFETCH(QList<int>, sectorLaps);
        FixtureLog fixture;
        // This channel gives the log its span, 0 s to 60 s, which is where the first milestone
        // starts and the last one ends.
        fixture.channels[0x10] = {{0, 0}, {60 * kSecond, 0}};
        for (double s : lapSeconds)
            fixture.channels[kLap].append({s * kSecond, 1});
        for (double s : splitSeconds)
            fixture.channels[kSplit].append({s * kSecond, 1});
        QTemporaryDir dir;
        // Declared before the generator, which gets a plain pointer, so the log is destroyed after
        // it.
        const std::unique_ptr<LogFile> log = openFixtureLog(fixture, dir);
        QVERIFY(log);
        Generator g;
        g.generator->set_offsetX(7);
        g.generator->set_logFile(log.get());
        // Events are read only when the log holds no beacon.
        g.events.addEventAt(KavoriId(kLap), 5 * kSecond);
        // If the event at 5 s were read, it would add a lap and the count of lap starts below
        // would be one too high.
        g.generator->eventPointsChanged();

        const QList<M> milestones = g.generator->raceMilestones();
        QList<int> indices;
        QList<int> lapsOfSectors;
        int lapStarts = 0;
        for (const M &m : milestones) {
            QCOMPARE(m.startX, m.startTime + 7);
            // No path is set in this test, so distances come from the owner, in proportion to
            // time.
            QCOMPARE(m.startDistance, m.startTime * g.owner.distancePerMicrosecond);
            if (m.type == kSector) {
                indices.append(m.groupIndex);
                lapsOfSectors.append(m.lapIndex);
                QCOMPARE(m.groupType, int(kSectors));
            } else {
                QCOMPARE(m.type, kLapStart);
                // Counts as it compares, so the lap starts must be numbered 0, 1, 2 in list order.
                QCOMPARE(m.lapIndex, lapStarts++);
            }
        }
        QCOMPARE(lapStarts, lapSeconds.size() + 1);
        QCOMPARE(indices, sectorIndices);
        QCOMPARE(lapsOfSectors, sectorLaps);
        QCOMPARE(milestones.first().startTime, 0.0);
        QCOMPARE(milestones.first().lapType, int(kOut));
        QCOMPARE(milestones.last().endTime, 60 * kSecond);
        const QList<SectorGroup> groups = g.generator->sectorGroups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).sectors.size(), 1);
        QCOMPARE(groups.at(0).sectors.first().name, QStringLiteral("start"));
        QVERIFY(groups.at(0).sectors.first().isStart);
        QCOMPARE(groups.at(1).sectors.size(), sectorLines);
        if (sectorLines > 0)
            QCOMPARE(groups.at(1).sectors.last().name, QStringLiteral("Sector %1").arg(sectorLines));
        // A lap's last sector ends at the next lap start.
        if (sectorLines == 4 && lapSeconds.size() == 3)
            QCOMPARE(milestones.at(4).endTime, 20 * kSecond);
    }

    void beaconsFromEventsAndSplitsAlone()
    {
        Generator g;
        g.events.addEventAt(KavoriId(kSplit), 2 * kSecond);
        g.generator->eventPointsChanged();
        // Splits without a lap beacon are no laps; with no track there is nothing.
        QVERIFY(g.generator->raceMilestones().isEmpty());
        g.events.addEventAt(KavoriId(kLap), 4 * kSecond);
        g.events.addEventAt(KavoriId(kSplit), 6 * kSecond);
        g.generator->eventPointsChanged();
        const QList<M> milestones = g.generator->raceMilestones();
        // Without a log the span is the samples' own: from 2 s to 6 s.
        QCOMPARE(milestones.size(), 5);
        // The five entries are lap 0 and a sector at 2 s, lap 1 and its sector 0 at 4 s, and
        // sector 1 at 6 s. Lap 1 has one split, so N is 2 and the leading split gets max(1, 2 - 1)
        // = 1.
        QCOMPARE(milestones.first().startTime, 2 * kSecond);
        QCOMPARE(milestones.at(1).groupIndex, 1);
        QCOMPARE(milestones.last().endTime, 6 * kSecond);
    }

    void distanceMarkers()
    {
        Generator g;
        LogFile log;
        g.generator->set_trackMapInformation(squareTrack());
        g.generator->set_logFile(&log);
        g.drive(laps(kLapSamples + 1));
        const QList<M> fromTrack = g.generator->raceMilestones();
        QVERIFY(!fromTrack.isEmpty());
        g.generator->set_offsetX(3);
        g.generator->set_distanceOffsetM(2);
        g.events.addEventAt(KavoriId(0x21000B0C), 5 * kSecond);
        g.events.addEventAt(KavoriId(0x21000B0D), 8 * kSecond);
        g.events.addEventAt(KavoriId(0x20000001), 9 * kSecond); // not a marker
        // The markers replace the laps built from the track.
        g.generator->eventPointsChanged();
        const QList<M> markers = g.generator->raceMilestones();
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers.at(0).type, int(MilestoneType::distanceMarker));
        QCOMPARE(markers.at(0).groupType, int(SectorGroupType::distances));
        QCOMPARE(markers.at(0).lapIndex, 0);
        QCOMPARE(markers.at(0).startX, 5 * kSecond + 3);
        // 5 s at the owner's rate is 5000 m, and distanceOffsetM adds 2. In the same way offsetX
        // adds 3 to x and leaves the times alone.
        QCOMPARE(markers.at(0).startDistance, 5000.0 + 2);
        QCOMPARE(markers.at(0).endTime, 8 * kSecond);
        // The last ends with the log, without the lap offset.
        QCOMPARE(markers.at(1).endTime, 16 * kSecond);
        // Runs from the marker at 8 s to the path's last sample at 16 s.
        QCOMPARE(markers.at(1).duration, 8 * kSecond);
        QCOMPARE(g.generator->sectorGroups(), (QList<SectorGroup>{{SectorGroupType::distances, -1, {}}}));
        // The debug text has no name for this type and prints unknown with its number.
        QCOMPARE(describe(markers.at(0)).left(20), QStringLiteral("(type=unknown (4) la"));

        // Cleared, the markers give way to the next source: the laps and sectors of the track.
        DragRaceMarkerGenerator drag;
        drag.setLoader(&g.events);
        drag.clearMarkers();
        // Created after the clearing, so it counts only what the trigger publishes.
        QSignalSpy published(g.generator, &RaceMilestoneGenerator::raceMilestonesChanged);
        g.generator->eventPointsChanged();
        QCOMPARE(published.size(), 1);
        const QList<M> back = g.generator->raceMilestones();
        QCOMPARE(back.size(), fromTrack.size());
        for (int i = 0; i < back.size(); ++i) {
            QCOMPARE(back.at(i).type, fromTrack.at(i).type);
            QCOMPARE(back.at(i).groupIndex, fromTrack.at(i).groupIndex);
            QCOMPARE(back.at(i).startTime, fromTrack.at(i).startTime);
        }
        QCOMPARE(g.generator->sectorGroups().size(), 3);
        // And they stay: a later trigger finds no markers and keeps the track's list.
        g.generator->eventPointsChanged();
        QCOMPARE(published.size(), 1);
    }

    void listsHoldingNaNAlwaysAnnounce()
    {
        Generator g;
        QSignalSpy spy(g.generator, &RaceMilestoneGenerator::raceMilestonesChanged);
        // A default milestone holds NaN, which never equals itself. With these fields set to 1 the
        // milestone can compare equal, so setting the same list again announces nothing.
        M whole;
        whole.startX = whole.endX = whole.startTime = whole.endTime = whole.duration = whole.startDistance =
            whole.endDistance = 1;
        QVERIFY(g.generator->set_raceMilestones({whole}));
        QVERIFY(!g.generator->set_raceMilestones({whole}));
        QVERIFY(g.generator->set_raceMilestones({M()}));
        QVERIFY(g.generator->set_raceMilestones({M()}));
        // One signal for the first whole list and one for each default list; the repeated whole
        // list gave none.
        QCOMPARE(spy.count(), 3);
        QVERIFY(g.generator->set_endOfLogTime(NAN));
        QVERIFY(g.generator->set_endOfLogTime(NAN));
    }
};

QTEST_GUILESS_MAIN(TestRaceMilestoneGenerator)
#include "tst_racemilestonegenerator.moc"
