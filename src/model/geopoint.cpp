/*
 * Reads a position from a JSON object and prints one for debugging, with NaN marking a coordinate
 * that could not be read.
 */
#include "geopoint.h"

namespace {

double numberOrNaN(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

GeoPoint geoPointFromJson(const QJsonObject &object)
{
    return {numberOrNaN(object, QLatin1String("lng")), numberOrNaN(object, QLatin1String("alt")),
            numberOrNaN(object, QLatin1String("lat"))};
}

QDebug operator<<(QDebug debug, const GeoPoint &point)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << '(' << QString::number(point.longitude, 'g', 15) << ", "
                              << QString::number(point.altitude, 'g', 15) << ", "
                              << QString::number(point.latitude, 'g', 15) << ')';
    return debug;
}
