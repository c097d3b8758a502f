// Track files: any bytes read as a track definition, through the reader and through the track
// library's folder scan, which must agree; a track that reads has its milestones generated for a
// car driven twice along each of its edges.
#include "fuzzsupport.h"

#include "analysisownerdouble.h"
#include "datafolders.h"
#include "eventloader.h"
#include "racemilestonegenerator.h"
#include "trackdefinition.h"
#include "tracklibrary.h"

#include <QBuffer>

namespace {

// Two laps along the edge, one sample a second; heading and altitude as a logger without them gives.
void driveAlong(RaceMilestoneGenerator &generator, const QList<TrackCoordinate> &edge)
{
    CarPathSpatialCoordinates path;
    CarPathTemporalCoordinates times;
    CarPathTemporalCoordinates distances;
    for (int lap = 0; lap < 2; ++lap)
        for (const TrackCoordinate &point : edge) {
            times.append(double(path.size()) * 1e6);
            distances.append(double(path.size()) * 10.0);
            path.append({point.z(), point.x(), 0, 0});
        }
    const double end = times.isEmpty() ? 0 : times.last();
    generator.set_endOfLogTime(end);
    generator.set_endOfLogX(end);
    generator.set_endOfLogDistance(distances.isEmpty() ? 0 : distances.last());
    generator.set_carPathTimeValues(times);
    generator.set_carPathDistanceValues(distances);
    generator.set_carPathTemporalCoordinates(times);
    generator.set_carPathSpatialCoordinates(path);
    for (const RaceMilestoneInformation &milestone : generator.raceMilestones())
        (void)generator.milestonesAt(milestone.startX);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    registerAnalysisTypes();
    registerTrackTypes();
    // No shipped tracks join the scanned folder.
    setShippedDataFolder(FuzzSupport::freshFolder(QStringLiteral("shipped")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = FuzzSupport::bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const TrackDefinition definition = readTrackDefinition(buffer, &error);
    FuzzSupport::require(definition.valid || !error.isEmpty(), "a refused track says why");

    const QString folder = FuzzSupport::freshFolder(QStringLiteral("tracks"));
    FuzzSupport::writeFile(folder + QStringLiteral("/input.geojson"), bytes);
    const QList<TrackFileSummaryInformation> scanned = scanTrackFolder(folder);
    FuzzSupport::require(scanned.size() == (definition.valid ? 1 : 0), "the scan lists what the reader reads");
    if (!definition.valid)
        return 0;
    const QString name = definition.mapInformation.name.isEmpty() ? QStringLiteral("input")
                                                                  : definition.mapInformation.name;
    FuzzSupport::require(scanned.first().name == name, "the scan names the track as the file does, else by the file");
    (void)tracksNearPosition(scanned, trackReferencePoint(definition.mapInformation));
    (void)preferredTrackIndex(scanned, trackReferencePoint(definition.mapInformation));

    const TrackMapInformation &track = definition.mapInformation;
    for (const QList<TrackCoordinate> &edge : {track.trackInner, track.trackOuter}) {
        AnalysisOwnerDouble owner;
        EventLoader events;
        auto *generator = new RaceMilestoneGenerator(&owner, &events);
        generator->set_trackMapInformation(track);
        driveAlong(*generator, edge);
    }
    return 0;
}
