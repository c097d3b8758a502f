#pragma once

// A race track as one GeoJSON FeatureCollection describes it: its two edges, its start, finish,
// sector, corner and straight lines, a header of flags and a postal address.

#include "analysistypes.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The part of a track that the views and the milestone generator use.
struct TrackMapInformation
{
    // Carried and compared only; nothing in the track services sets or reads it.
    bool leading = false;
    QString name;
    QList<TrackCoordinate> trackInner;
    QList<TrackCoordinate> trackOuter;
    QList<TrackSector> startFinishLines;
    QList<TrackSector> sectors;
    QList<TrackSector> cornersAndStraights;

    friend bool operator==(const TrackMapInformation &a, const TrackMapInformation &b)
    {
        return a.leading == b.leading && a.name == b.name && a.trackInner == b.trackInner
            && a.trackOuter == b.trackOuter && a.startFinishLines == b.startFinishLines && a.sectors == b.sectors
            && a.cornersAndStraights == b.cornersAndStraights;
    }
    friend bool operator!=(const TrackMapInformation &a, const TrackMapInformation &b) { return !(a == b); }
};

struct TrackAddress
{
    QString country;
    QString city;
    QString state;
    QString areacode;
    QString suburb;
    QString street;
    QString url;
    QString description;
};

// The whole content of one track file. Default-constructed it is the invalid result.
struct TrackDefinition
{
    bool valid = false;
    bool loop = false;
    bool clockwise = false;
    bool isDefault = false;
    TrackMapInformation mapInformation;
    TrackAddress address;
};

// One feature while the file is read: its name as written and its points.
struct TrackFeature
{
    QString name;
    QList<TrackCoordinate> points;
};

// Track files are the user's: any file may be handed in. A refused file gives the default
// definition (named after the file when it opened) and, when asked, the reason in `error`.
constexpr qint64 kMaximumTrackFileSize = 32 * 1024 * 1024;
TrackDefinition loadTrackDefinition(const QString &filePath, QString *error = nullptr);
TrackDefinition readTrackDefinition(QIODevice &device, QString *error = nullptr);
TrackDefinition parseTrackFeatureCollection(const QJsonObject &root, QString *error = nullptr);
TrackSector trackSectorFromFeature(const TrackFeature &feature);

// The object form of a line: {"name", "coordinates": [two {"lng", "lat", "alt"} points]}.
TrackSector trackSectorFromObject(const QJsonObject &object, int index);
TrackSector trackSectorFromPointPair(const QJsonArray &points, bool finish);

// All six coordinates of both ends are numbers.
bool isCompleteLine(const TrackSector &sector);

// The point by which a log is matched to the track: the middle of its first start or finish line,
// else the first point of the inner edge, else of the outer edge, else all NaN.
TrackCoordinate trackReferencePoint(const TrackMapInformation &track);

Q_DECLARE_METATYPE(TrackMapInformation)

// Registers TrackMapInformation under its name for queued calls; safe to call repeatedly.
void registerTrackTypes();
