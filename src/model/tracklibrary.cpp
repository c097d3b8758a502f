/*
 * Keeps a cached list of usable track files and picks from such a list by position. The first
 * request for the list copies newer shipped tracks into the writable folder, parses the files
 * there and stores a summary of each valid one; later requests return the stored list until it is
 * invalidated. The position functions touch neither cache nor disk: one narrows a given list to
 * nearby tracks, the other chooses an index in it.
 */
#include "tracklibrary.h"

#include "datafolders.h"
#include "trackdefinition.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <optional>

namespace {

// The mutex guards both other fields. The separate flag lets an empty scan result count as
// scanned.
struct TrackCache
{
    QMutex mutex;
    QList<TrackFileSummaryInformation> tracks;
    bool scanned = false;
};

TrackCache &cache()
{
    static TrackCache instance;
    return instance;
}

// A plain copy stamps the new file with the time of the copy, so the next start would find every
// shipped file older and never update a track again: the copy keeps the source's time.
void copyKeepingModificationTime(const QFileInfo &source, const QString &destination)
{
    if (!QFile::copy(source.filePath(), destination))
        return;
    // Setting the time needs an open file, and ReadWrite opens it without truncating what was just
    // copied.
    QFile copy(destination);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
}

void copyNewerTracks(const QString &sourceFolder, const QString &destinationFolder)
{
    const QFileInfoList entries =
        QDir(sourceFolder).entryInfoList({QStringLiteral("*.geojson")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &source : entries) {
        const QString destination = destinationFolder + QLatin1Char('/') + source.fileName();
        const QFileInfo existing(destination);
        // Only a strictly newer source replaces the file. Equal times, the normal state after an
        // earlier copy, are skipped.
        if (existing.exists() && !(source.lastModified() > existing.lastModified()))
            continue;
        // QFile::copy refuses to overwrite, so the old file has to go first.
        QFile::remove(destination);
        copyKeepingModificationTime(source, destination);
    }
}

void installShippedTracks()
{
    const QString shipped = shippedTracksFolder();
    if (!QFileInfo(shipped).isDir())
        return;
    const QString writable = writableTracksFolder();
    copyNewerTracks(shipped, writable);
    // Goes one level deep and flattens it: files of the same name from different subfolders share
    // one destination, where the newer wins.
    const QStringList subFolders = QDir(shipped).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &sub : subFolders)
        copyNewerTracks(shipped + QLatin1Char('/') + sub, writable);
}

// Squared distance in metres of the entry's reference from the position, in single precision as
// the scene projection gives it; NaN when either point has no value.
float squaredLocalDistance(const TrackFileSummaryInformation &track, const TrackCoordinate &position)
{
    const QVector3D local = projectToLocalCoordinates(position, track.referencePoint);
    return local.x() * local.x() + local.y() * local.y() + local.z() * local.z();
}

} // namespace

QString writableTracksFolder()
{
    return applicationDataFolder() + QStringLiteral("/tracks");
}

QString shippedTracksFolder()
{
    return shippedDataFolder() + QStringLiteral("/tracks");
}

QList<TrackFileSummaryInformation> scanTrackFolder(const QString &folder)
{
    // The folders must exist before installing, as QFile::copy does not create them. This happens
    // whatever folder is being scanned.
    QDir().mkpath(applicationDataFolder());
    QDir().mkpath(writableTracksFolder());
    installShippedTracks();

    QList<TrackFileSummaryInformation> tracks;
    // The sorted order carries through to preferredTrackIndex, where the earlier entry wins among
    // defaults or equal distances.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // completeSuffix starts at the first dot and the comparison is case-sensitive, so
        // "ring.v2.geojson" is passed over.
        if (entry.completeSuffix() != QLatin1String("geojson"))
            continue;
        const QString path = entry.canonicalFilePath();
        QString error;
        const TrackDefinition definition = loadTrackDefinition(path, &error);
        if (!definition.valid) {
            qWarning() << "scanTrackFolder: track file refused:" << path << error;
            continue;
        }
        tracks.append({definition.mapInformation.name, path, trackReferencePoint(definition.mapInformation),
                       definition.isDefault});
    }
    return tracks;
}

QList<TrackFileSummaryInformation> availableTrackFiles()
{
    TrackCache &c = cache();
    // Held during the scan, so concurrent callers wait for one result. The mutex is not recursive:
    // nothing called from the scan may come back here or invalidate the cache.
    QMutexLocker lock(&c.mutex);
    if (!c.scanned) {
        c.tracks = scanTrackFolder(writableTracksFolder());
        c.scanned = true;
    }
    return c.tracks;
}

void invalidateTrackFileCache()
{
    TrackCache &c = cache();
    QMutexLocker lock(&c.mutex);
    // The old list stays in place until the next request rescans.
    c.scanned = false;
}

QList<TrackFileSummaryInformation> tracksNearPosition(const QList<TrackFileSummaryInformation> &tracks,
                                                      const TrackCoordinate &position)
{
    QList<TrackFileSummaryInformation> near;
    for (const TrackFileSummaryInformation &track : tracks) {
        const double dLongitude = position.x() - track.referencePoint.x();
        const double dLatitude = position.z() - track.referencePoint.z();
        // A cheap test in degrees that spares the projection for tracks more than one degree away.
        // NaN passes here but fails the distance test below.
        if (dLongitude * dLongitude + dLatitude * dLatitude > 1.0)
            continue;
        // 2.5e7 is 5000 squared, a radius of 5 km: offsets of 3000 m and 4000 m give 9e6 + 1.6e7,
        // just kept.
        if (squaredLocalDistance(track, position) <= 2.5e7f)
            near.append(track);
    }
    return near;
}

// The first default track wins regardless of distance, otherwise the nearest. The result is -1
// when the list is empty or no distance is a number.
int preferredTrackIndex(const QList<TrackFileSummaryInformation> &tracks, const TrackCoordinate &position)
{
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < tracks.size(); ++i) {
        if (tracks.at(i).isDefault)
            return i;
        const float distance = squaredLocalDistance(tracks.at(i), position);
        // The first candidate must be a number, because nothing compares as less than NaN and it
        // would block all later entries.
        if (best < 0 ? !std::isnan(distance) : distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void registerTrackLibraryTypes()
{
    qRegisterMetaType<TrackFileSummaryInformation>("TrackFileSummaryInformation");
    qRegisterMetaType<QList<TrackFileSummaryInformation>>("QList<TrackFileSummaryInformation>");
}
