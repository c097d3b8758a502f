#pragma once

// The track files the program knows: the "tracks" folder of the application data folder, into
// which the tracks shipped beside the executable are copied when missing or newer. The list is
// scanned once per process (and again after invalidateTrackFileCache) under one mutex.

#include "analysistypes.h"

#include <QList>
#include <QMetaType>
#include <QString>

struct TrackFileSummaryInformation
{
    QString name;
    QString filePath; // canonical
    TrackCoordinate referencePoint = kNoTrackCoordinate;
    bool isDefault = false;

    friend bool operator==(const TrackFileSummaryInformation &a, const TrackFileSummaryInformation &b)
    {
        return a.name == b.name && a.filePath == b.filePath && a.referencePoint == b.referencePoint
            && a.isDefault == b.isDefault;
    }
    friend bool operator!=(const TrackFileSummaryInformation &a, const TrackFileSummaryInformation &b)
    {
        return !(a == b);
    }
};

QString writableTracksFolder();
QString shippedTracksFolder();

QList<TrackFileSummaryInformation> availableTrackFiles();
void invalidateTrackFileCache();
QList<TrackFileSummaryInformation> scanTrackFolder(const QString &folder);

// position is (longitude, altitude, latitude), as the car path's reference gives it.
QList<TrackFileSummaryInformation> tracksNearPosition(const QList<TrackFileSummaryInformation> &tracks,
                                                      const TrackCoordinate &position);
int preferredTrackIndex(const QList<TrackFileSummaryInformation> &tracks, const TrackCoordinate &position);

Q_DECLARE_METATYPE(TrackFileSummaryInformation)

// Registers the entry and its list under their names; safe to call repeatedly.
void registerTrackLibraryTypes();
