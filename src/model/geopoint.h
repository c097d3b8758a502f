#pragma once

#include <QDebug>
#include <QJsonObject>

#include <limits>

// One geographic position as the object form of a track line writes it: {"lng", "alt", "lat"}.
struct GeoPoint
{
    double longitude = std::numeric_limits<double>::quiet_NaN();
    double altitude = std::numeric_limits<double>::quiet_NaN();
    double latitude = std::numeric_limits<double>::quiet_NaN();
};

// A member that is missing or not a JSON number reads as NaN; a string of digits is not a number.
GeoPoint geoPointFromJson(const QJsonObject &object);

// "(longitude, altitude, latitude)" at 15 significant digits, the stream's settings kept.
QDebug operator<<(QDebug debug, const GeoPoint &point);
