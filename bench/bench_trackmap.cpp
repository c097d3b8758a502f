// The track map's surface of a 5 km circuit with edges 12 m apart: the band between the edges
// and its geometry buffers, with a point every 5 m (about 1,000 per edge; target: under 10 ms)
// and every 1 m; and 10,000 path points set down on it, a fifth of them off the surface.

#include "trackfixtures.h"
#include "trackgeometry.h"
#include "trackmap.h"
#include "tracktriangulation.h"

#include <benchmark/benchmark.h>

namespace {

struct Circuit
{
    QList<QVector3D> centre;
    QList<QVector3D> inner;
    QList<QVector3D> outer;
};

Circuit circuit(double spacing)
{
    Circuit c;
    c.centre = TrackFixtures::centreLine(TrackFixtures::oval(5000), spacing);
    c.inner = TrackFixtures::offsetLine(c.centre, 6);
    c.outer = TrackFixtures::offsetLine(c.centre, -6);
    return c;
}

void surfaceAndGeometry(benchmark::State &state)
{
    const Circuit c = circuit(double(state.range(0)));
    TrackGeometry geometry;
    qsizetype triangles = 0;
    for (auto _ : state) {
        const QList<TrackTriangulation::Triangle> band = TrackTriangulation::triangulateBetween(c.inner, c.outer);
        geometry.updateTriangles(band);
        triangles = band.size();
    }
    state.counters["pointsPerEdge"] = double(c.inner.size());
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(surfaceAndGeometry)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);

void liftOntoSurface(benchmark::State &state)
{
    const Circuit c = circuit(5);
    const QList<TrackTriangulation::Triangle> band = TrackTriangulation::triangulateBetween(c.inner, c.outer);
    // 10,000 points around the centre line; every fifth lies 100 m off the track.
    CartesianCarPath path;
    for (int i = 0; i < 10'000; ++i) {
        QVector3D point = c.centre.at(qsizetype(i) * c.centre.size() / 10'000);
        if (i % 5 == 4)
            point += QVector3D(0, 0, 100);
        path.append(point);
    }
    for (auto _ : state) {
        CartesianCarPath lifted = path;
        TrackMap::liftOntoSurface(lifted, band);
        benchmark::DoNotOptimize(lifted.data());
    }
    state.counters["surfaceTriangles"] = double(band.size());
}
BENCHMARK(liftOntoSurface)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
