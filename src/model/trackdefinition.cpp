/*
 * Turns one GeoJSON track file into a TrackDefinition. Loading runs from file to bytes to JSON
 * root, and the root parser then files each named feature as a line or a track edge, depending on
 * its lower-cased name. A failure at any stage returns a default definition, whose valid flag is
 * false, and puts the reason into the optional error string; success leaves that string untouched.
 * Coordinates keep one layout throughout: x is longitude, y altitude, z latitude. Lines stored as
 * JSON objects or bare point pairs have their own entry points, which share the same line builder.
 */
#include "trackdefinition.h"

#include "geopoint.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

QString trText(const char *text)
{
    return QCoreApplication::translate("TrackDefinition", text);
}

// Callers may pass a null error, so the parsers report through here without checking first.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A plain average per axis; a NaN in either point makes that axis of the result NaN.
TrackCoordinate mean(const TrackCoordinate &a, const TrackCoordinate &b)
{
    return {(a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2};
}

// Leaves the start and finish flags at their defaults; callers that know the line's role set them
// afterwards.
TrackSector lineBetween(const QString &name, const TrackCoordinate &first, const TrackCoordinate &last)
{
    TrackSector sector;
    sector.name = name;
    sector.firstPoint = first;
    sector.lastPoint = last;
    sector.midPoint = mean(first, last);
    return sector;
}

TrackCoordinate fromGeoPoint(const GeoPoint &point)
{
    return {point.longitude, point.altitude, point.latitude};
}

// A GeoJSON position: [longitude, latitude, altitude?]; a non-numeric element reads as 0.
TrackCoordinate positionFromArray(const QJsonArray &position)
{
    // Callers have checked that there are at least two elements. The order changes here: [8.5,
    // 49.3] becomes (8.5, 0, 49.3), with the missing altitude read as 0.
    const double altitude = position.size() > 2 ? position.at(2).toDouble() : 0.0;
    return {position.at(0).toDouble(), altitude, position.at(1).toDouble()};
}

// A position the projection can place: a finite altitude, and a latitude and longitude on the globe.
bool isOnTheGlobe(const TrackCoordinate &c)
{
    // The limits are inclusive. A NaN longitude or latitude fails too, because its comparison is
    // false.
    return std::isfinite(c.y()) && std::abs(c.x()) <= 180.0 && std::abs(c.z()) <= 90.0;
}

// The points of a feature; `offGlobe` receives the index of the first position that is not on the
// globe, -1 when every one is.
QList<TrackCoordinate> featurePoints(const QJsonObject &feature, qsizetype *offGlobe)
{
    *offGlobe = -1;
    // Keeps only the first bad index, since later calls find offGlobe already set.
    const auto check = [offGlobe](const TrackCoordinate &point, qsizetype index) {
        if (*offGlobe < 0 && !isOnTheGlobe(point))
            *offGlobe = index;
    };
    QList<TrackCoordinate> points;
    // Missing or malformed geometry gives an empty list with offGlobe still -1, so it is not
    // reported as a bad position.
    const QJsonValue geometryValue = feature.value(QLatin1String("geometry"));
    if (!geometryValue.isObject())
        return points;
    const QJsonObject geometry = geometryValue.toObject();
    const QJsonValue coordinatesValue = geometry.value(QLatin1String("coordinates"));
    if (!coordinatesValue.isArray())
        return points;
    const QJsonArray coordinates = coordinatesValue.toArray();
    const QString type = geometry.value(QLatin1String("type")).toString();
    if (type == QLatin1String("Point")) {
        if (coordinates.size() >= 2) {
            points.append(positionFromArray(coordinates));
            check(points.last(), 0);
        }
    } else if (type == QLatin1String("LineString")) {
        // Elements that are not arrays of at least two entries are skipped, but i still counts
        // them. The reported index is therefore the place in the file's own list: with [null,
        // [200, 10]] one point is kept and offGlobe is 1.
        for (qsizetype i = 0; i < coordinates.size(); ++i) {
            const QJsonValue element = coordinates.at(i);
            const QJsonArray position = element.toArray();
            if (element.isArray() && position.size() >= 2) {
                points.append(positionFromArray(position));
                check(points.last(), i);
            }
        }
    }
    return points;
}

// Only a real JSON boolean counts; the string "true" or the number 1 gives the fallback.
bool headerFlag(const QJsonObject &header, QLatin1String key, bool fallback)
{
    const QJsonValue value = header.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

TrackAddress addressFrom(const QJsonObject &description)
{
    // A missing or non-string entry becomes an empty string.
    const auto text = [&](const char *key) { return description.value(QLatin1String(key)).toString(); };
    // Filled by position, so this order must match the field order of TrackAddress. All fields are
    // strings, and the compiler would not notice two of them swapped.
    return {text("country"), text("city"),   text("state"), text("areacode"),
            text("suburb"),  text("street"), text("url"),   text("description")};
}

// Both ends of the object form: exactly two point objects, else every coordinate NaN.
TrackSector twoPointLine(const QString &name, const QJsonArray &points)
{
    // The name is kept even when the points are unusable, and isCompleteLine tells such a line
    // from a real one.
    if (points.size() != 2) {
        TrackSector sector;
        sector.name = name;
        return sector;
    }
    return lineBetween(name, fromGeoPoint(geoPointFromJson(points.at(0).toObject())),
                       fromGeoPoint(geoPointFromJson(points.at(1).toObject())));
}

// Rejects NaN only; an infinite value passes.
bool isNumber(const TrackCoordinate &c)
{
    return !std::isnan(c.x()) && !std::isnan(c.y()) && !std::isnan(c.z());
}

} // namespace

// The midpoint needs no check of its own, as lineBetween derives it from the two ends.
bool isCompleteLine(const TrackSector &sector)
{
    return isNumber(sector.firstPoint) && isNumber(sector.lastPoint);
}

// Only the outermost points define the line: a LineString A, B, C becomes A to C, with its
// midpoint halfway between those two and B ignored. Fewer than two points, as from a "Point"
// feature, give a default sector.
TrackSector trackSectorFromFeature(const TrackFeature &feature)
{
    if (feature.points.size() < 2)
        return {};
    TrackSector sector = lineBetween(feature.name, feature.points.first(), feature.points.last());
    // The flags follow the lower-cased name that filed the line, so "Start" starts laps too.
    const QString lower = feature.name.toLower();
    // Whole names are compared, so "Start line" sets neither flag.
    sector.isStart = lower == QLatin1String("start");
    sector.isFinish = lower == QLatin1String("finish");
    return sector;
}

// A missing name or coordinate array gives a default sector, while an empty name is accepted and
// replaced by a numbered one. The flags stay at their defaults even if the name is "Start".
TrackSector trackSectorFromObject(const QJsonObject &object, int index)
{
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue coordinates = object.value(QLatin1String("coordinates"));
    if (!name.isString() || !coordinates.isArray())
        return {};
    QString text = name.toString();
    // index counts from zero, so the first unnamed entry becomes "Sector 1".
    if (text.isEmpty())
        text = QStringLiteral("Sector %1").arg(index + 1);
    return twoPointLine(text, coordinates.toArray());
}

// Name and flags are set only once both ends are known, so an incomplete pair is never marked as a
// start or finish. A complete one carries exactly one of the two flags.
TrackSector trackSectorFromPointPair(const QJsonArray &points, bool finish)
{
    TrackSector sector = twoPointLine(QString(), points);
    if (!isCompleteLine(sector))
        return sector;
    sector.name = finish ? QStringLiteral("Finish") : QStringLiteral("Start");
    sector.isStart = !finish;
    sector.isFinish = finish;
    return sector;
}

TrackDefinition parseTrackFeatureCollection(const QJsonObject &root, QString *error)
{
    if (root.value(QLatin1String("type")).toString() != QLatin1String("FeatureCollection")
        || !root.value(QLatin1String("type")).isString()) {
        setError(error, trText("not a GeoJSON \"FeatureCollection\""));
        return {};
    }
    TrackDefinition definition;
    // A reference into definition: whatever is filed through map below is part of the returned
    // value.
    TrackMapInformation &map = definition.mapInformation;
    map.name = root.value(QLatin1String("name")).toString();
    const QJsonValue header = root.value(QLatin1String("header"));
    if (header.isObject()) {
        const QJsonObject flags = header.toObject();
        // These fallbacks apply only when a header object exists. With a header that lacks "loop"
        // the track is a loop; with no header at all, loop keeps the struct's false.
        definition.loop = headerFlag(flags, QLatin1String("loop"), true);
        definition.clockwise = headerFlag(flags, QLatin1String("clockwise"), false);
        definition.isDefault = headerFlag(flags, QLatin1String("default"), false);
    }
    const QJsonValue description = root.value(QLatin1String("description"));
    if (description.isObject())
        definition.address = addressFrom(description.toObject());

    const QJsonValue features = root.value(QLatin1String("features"));
    if (!features.isArray()) {
        setError(error, trText("no \"features\" array"));
        return {};
    }
    const QJsonArray featureList = features.toArray();
    for (qsizetype index = 0; index < featureList.size(); ++index) {
        const QJsonValue element = featureList.at(index);
        // toObject on a non-object yields an empty object, so the lookups can run before the test
        // below rejects the element.
        const QJsonObject feature = element.toObject();
        const QJsonValue properties = feature.value(QLatin1String("properties"));
        if (!element.isObject() || !properties.isObject() || !properties.toObject().contains(QLatin1String("name")))
            continue;
        const QJsonValue nameValue = properties.toObject().value(QLatin1String("name"));
        if (!nameValue.isString())
            continue; // its lower-cased name is empty and files nowhere
        const QString name = nameValue.toString();
        const QString lower = name.toLower();
        // Past the name tests exactly one of these two is set, which the filing step at the end of
        // the loop relies on.
        QList<TrackSector> *lines = nullptr;
        QList<TrackCoordinate> *edge = nullptr;
        // The order matters. "start" and "sector..." also begin with "s", so they must be tested
        // before the single-letter rule, or they would end up among corners and straights. "Start
        // line" matches neither earlier test and does go there.
        if (lower == QLatin1String("start") || lower == QLatin1String("finish"))
            lines = &map.startFinishLines;
        else if (lower.startsWith(QLatin1String("sector")))
            lines = &map.sectors;
        else if (lower.startsWith(QLatin1Char('c')) || lower.startsWith(QLatin1Char('s')))
            lines = &map.cornersAndStraights;
        else if (lower == QLatin1String("trackouter"))
            edge = &map.trackOuter;
        else if (lower == QLatin1String("trackinner"))
            edge = &map.trackInner;
        else
            continue; // a feature nothing reads (a pit lane, say) cannot spoil the track
        qsizetype offGlobe = -1;
        const TrackFeature trackFeature{name, featurePoints(feature, &offGlobe)};
        // One such position would make every projected point of the track not a number.
        if (offGlobe >= 0) {
            setError(error,
                     trText("feature %1 (\"%2\"), position %3: not a latitude within ±90° and a longitude "
                            "within ±180°")
                         .arg(index)
                         .arg(trackFeature.name)
                         .arg(offGlobe));
            return {};
        }
        // Lines accumulate in file order, whereas a second feature for the same edge replaces the
        // first.
        if (lines)
            lines->append(trackSectorFromFeature(trackFeature));
        else
            *edge = trackFeature.points;
    }
    definition.valid = true;
    // An edge feature without a readable point counts as no edge. Returning a fresh default
    // discards the valid flag set just above.
    if (map.trackInner.isEmpty() && map.trackOuter.isEmpty()) {
        setError(error, trText("no track edge (\"trackinner\" or \"trackouter\")"));
        return {};
    }
    return definition;
}

TrackDefinition readTrackDefinition(QIODevice &device, QString *error)
{
    // One byte past the limit tells an oversized file from one exactly at it. A device that knows
    // its size is read for that size only: read() sets aside all it is asked for, once per file of
    // the library's scan.
    const qint64 wanted = device.isSequential() ? kMaximumTrackFileSize + 1
                                                : std::min(device.bytesAvailable() + 1, kMaximumTrackFileSize + 1);
    const QByteArray bytes = device.read(wanted);
    if (bytes.size() > kMaximumTrackFileSize) {
        setError(error, trText("larger than 32 MiB"));
        return {};
    }
    // A syntax error yields a null document, so the one test below refuses both broken JSON and a
    // root that is an array.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        setError(error, trText("not a JSON object"));
        return {};
    }
    return parseTrackFeatureCollection(document.object(), error);
}

TrackDefinition loadTrackDefinition(const QString &filePath, QString *error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, trText("cannot be opened: %1").arg(file.errorString()));
        return {};
    }
    TrackDefinition definition = readTrackDefinition(file, error);
    // Also runs for a refused definition, so the result has a name but stays invalid. baseName
    // stops at the first dot: "ring.v2.geojson" gives "ring".
    if (definition.mapInformation.name.isEmpty())
        definition.mapInformation.name = QFileInfo(filePath).baseName();
    return definition;
}

// Every successfully parsed track has at least one edge point, so the all-NaN result arises only
// for a map that was not filled by the parser.
TrackCoordinate trackReferencePoint(const TrackMapInformation &track)
{
    if (!track.startFinishLines.isEmpty())
        return track.startFinishLines.first().midPoint;
    if (!track.trackInner.isEmpty())
        return track.trackInner.first();
    if (!track.trackOuter.isEmpty())
        return track.trackOuter.first();
    return kNoTrackCoordinate;
}

void registerTrackTypes()
{
    qRegisterMetaType<TrackMapInformation>("TrackMapInformation");
}
