// The car path of a one-hour log at 100 Hz (360,000 samples): its crossings of a track's start,
// 3 sector and 20 corner lines (target: under 50 ms), and the car path reader over it, from GPS
// channels and from local-position channels.

#include "carpathlogdatareader.h"
#include "logseriesstore.h"
#include "racemilestonegenerator.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int kSamples = 360'000;
// Makes the hour 360,000 / 9,000 = 40 laps.
constexpr int kLapSamples = 9'000; // 90 s laps
constexpr double kLatitude = -43.54;
constexpr double kLongitude = 172.64;
constexpr double kRadius = 0.005; // degrees, a circle of some 2.7 km

double angleOf(int i)
{
    // The remainder starts every lap at angle 0 again: sample 2,250 is a quarter turn, and sample
    // 9,000 equals sample 0.
    return 2 * std::numbers::pi * (i % kLapSamples) / kLapSamples;
}

// A line across the circle at the given angle, from just inside to just outside.
TrackSector radialLine(const QString &name, double angle, bool start)
{
    TrackSector line;
    line.name = name;
    // TrackCoordinate takes longitude first and latitude last, the reverse of the car path entries
    // in hourPath(). With ends at 0.9 and 1.1 of the radius, the car's circle cuts the line once a
    // lap.
    line.firstPoint = TrackCoordinate(kLongitude + 0.9 * kRadius * std::cos(angle), 0,
                                      kLatitude + 0.9 * kRadius * std::sin(angle));
    line.lastPoint = TrackCoordinate(kLongitude + 1.1 * kRadius * std::cos(angle), 0,
                                     kLatitude + 1.1 * kRadius * std::sin(angle));
    line.isStart = start;
    return line;
}

TrackMapInformation circleTrack()
{
    TrackMapInformation track;
    track.name = "Circle";
    track.trackOuter = {TrackCoordinate(kLongitude + kRadius, 0, kLatitude)};
    // Lies a little past angle 0, where the path begins, so that the first lap crosses it too: a
    // step is about 0.0007 radians, which puts the crossing between samples 14 and 15.
    track.startFinishLines = {radialLine("start", 0.01, true)};
    // The sector lines lie at 0.5, 2.5 and 4.5 radians.
    for (int i = 0; i < 3; ++i)
        track.sectors.append(radialLine(QStringLiteral("Sector %1").arg(i + 1), 0.5 + 2.0 * i, false));
    // The corners run from 0.3 to 6.0 radians, short of a full turn of 6.28, so each is crossed
    // once a lap. C15 falls at 4.5, the same angle as Sector 3. All 24 lines over 40 laps make 960
    // crossings.
    for (int i = 0; i < 20; ++i)
        track.cornersAndStraights.append(radialLine(QStringLiteral("C%1").arg(i + 1), 0.3 + 0.3 * i, false));
    return track;
}

// Three parallel lists: the same index is the same sample in each, so they must keep equal
// lengths.
struct HourPath
{
    CarPathSpatialCoordinates path;
    CarPathTemporalCoordinates times;
    CarPathTemporalCoordinates distances;
};

const HourPath &hourPath()
{
    // Built on the first call and then shared by all benchmarks, which only read it.
    static const HourPath hour = [] {
        HourPath h;
        for (int i = 0; i < kSamples; ++i) {
            const double angle = angleOf(i);
            h.path.append({kLatitude + kRadius * std::sin(angle), kLongitude + kRadius * std::cos(angle), 0, 0});
            // Microseconds, 10 ms apart. The distance below grows by 0.3 a sample, or 2,700 a lap.
            h.times.append(i * 10000.0);
            h.distances.append(i * 0.3);
        }
        return h;
    }();
    return hour;
}

void BM_TrackCrossingMilestones(benchmark::State &state)
{
    const HourPath &hour = hourPath();
    const TrackMapInformation track = circleTrack();
    qsizetype milestones = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new generator, so no result of an earlier one can be reused.
        // Making and destroying it happen while the clock is paused.
        auto generator = std::make_unique<RaceMilestoneGenerator>(nullptr, nullptr);
        generator->set_trackMapInformation(track);
        generator->set_carPathTimeValues(hour.times);
        generator->set_carPathDistanceValues(hour.distances);
        generator->set_endOfLogTime(hour.times.last());
        generator->set_endOfLogX(hour.times.last());
        generator->set_endOfLogDistance(hour.distances.last());
        generator->set_carPathTemporalCoordinates(hour.times);
        state.ResumeTiming();
        // The path is set last, once the times, distances and track lines it is matched against
        // are in place, so only this step and the reading of its result are timed.
        generator->set_carPathSpatialCoordinates(hour.path);
        milestones = generator->raceMilestones().size();
        state.PauseTiming();
        generator.reset();
        state.ResumeTiming();
    }
    state.counters["milestones"] = double(milestones);
    state.counters["target_ms"] = 50;
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_TrackCrossingMilestones)->Unit(benchmark::kMillisecond);

void addSeries(LogSeriesStore &store, KavoriId::Raw id, const std::shared_ptr<QList<double>> &times,
               const QList<double> &values)
{
    store.addSeries(id, times, values);
}

void BM_CarPathReader(benchmark::State &state)
{
    const bool local = state.range(0) == 1;
    const HourPath &hour = hourPath();
    auto times = std::make_shared<QList<double>>(hour.times);
    LogSeriesStore store;
    QList<double> first;
    QList<double> second;
    for (const CarPathCoordinate &c : hour.path) {
        // Local positions in metres about the reader's origin, a circle of the same size.
        first.append(local ? (c.latitude - kLatitude) * 111000.0 : c.latitude);
        second.append(local ? (c.longitude - kLongitude) * 80000.0 : c.longitude);
    }
    // The store gets only one kind of position channel, which decides what the reader finds. The
    // loop names the GPS channels in both cases, but for local positions the store does not hold
    // them.
    if (local) {
        addSeries(store, CarPathLogDataReader::kLocalNorthChannel, times, first);
        addSeries(store, CarPathLogDataReader::kLocalEastChannel, times, second);
        addSeries(store, CarPathLogDataReader::kLocalUpChannel, times, QList<double>(kSamples, 0.0));
    } else {
        // 0x101 carries latitude and 0x100 longitude, as first and second were filled in that
        // order above.
        addSeries(store, 0x101, times, first);
        addSeries(store, 0x100, times, second);
    }
    qsizetype entries = 0;
    for (auto _ : state) {
        // A new reader for each iteration starts without a path, so every iteration does the full
        // work.
        CarPathLogDataReader reader;
        reader.setGPSChannels(0x100, 0x101, 0, 0);
        // The three calls belong together in this order, and the path is read only after
        // endSweep() has closed the sweep.
        reader.beginSweep();
        reader.loadWithoutSweep(store);
        LogMessage none;
        reader.endSweep(none, nullptr);
        entries = reader.path().size();
    }
    state.counters["entries"] = double(entries);
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.SetLabel(local ? "local positions" : "GPS");
}
BENCHMARK(BM_CarPathReader)->Arg(0)->Unit(benchmark::kMillisecond);
// Argument 1 selects local positions. It runs for exactly one iteration, so its figure is a single
// reading and not an average.
BENCHMARK(BM_CarPathReader)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
