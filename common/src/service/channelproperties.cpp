/*
 * Reads and writes a channel's display properties as JSON and compares two sets of them. Whole
 * numbers come in through jsonInt, while text, limits and the flag use Qt's own conversions with a
 * fallback, so unusable input raises no error but yields a default. variableName takes no part in
 * any of this.
 */
#include "channelproperties.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Gives 0 for a missing key, a non-number, a fraction or a number outside int: 3.0 gives 3, while
// 2.5 and 3e9 give 0.
int jsonInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined.
    if (d != std::trunc(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

} // namespace

// The limits are compared exactly, with no tolerance, so a NaN limit makes an object unequal even
// to itself.
bool operator==(const ChannelProperties &a, const ChannelProperties &b)
{
    return a.name == b.name && a.abbreviation == b.abbreviation && a.units == b.units && a.color == b.color
        && a.quantity == b.quantity && a.category == b.category && a.decPlaces == b.decPlaces
        && a.displayMin == b.displayMin && a.displayMax == b.displayMax && a.warningMin == b.warningMin
        && a.warningMax == b.warningMax && a.interpolate == b.interpolate && a.baseUnitsId == b.baseUnitsId
        && a.currentUnitsId == b.currentUnitsId;
}

// A key looked up here that is absent overwrites its member with the fallback instead of keeping
// the old value.
void ChannelProperties::readJson(const QJsonObject &json)
{
    name = json.value(QLatin1String("name")).toString();
    abbreviation = json.value(QLatin1String("abbreviation")).toString();
    units = json.value(QLatin1String("units")).toString();
    quantity = json.value(QLatin1String("quantity")).toString();
    category = json.value(QLatin1String("category")).toString();
    decPlaces = jsonInt(json.value(QLatin1String("decPlaces")));
    displayMin = json.value(QLatin1String("displayMin")).toDouble(0);
    displayMax = json.value(QLatin1String("displayMax")).toDouble(0);
    warningMin = json.value(QLatin1String("warningMin")).toDouble(0);
    warningMax = json.value(QLatin1String("warningMax")).toDouble(0);
    interpolate = json.value(QLatin1String("interpolate")).toBool(true);
    baseUnitsId = jsonInt(json.value(QLatin1String("baseUnitsId")));
    currentUnitsId = jsonInt(json.value(QLatin1String("currentUnitsId")));
}

QJsonObject ChannelProperties::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("abbreviation"), abbreviation);
    json.insert(QLatin1String("units"), units);
    // QColor::name() gives the #rrggbb form, which carries no alpha.
    json.insert(QLatin1String("color"), color.name());
    json.insert(QLatin1String("quantity"), quantity);
    json.insert(QLatin1String("category"), category);
    json.insert(QLatin1String("decPlaces"), decPlaces);
    json.insert(QLatin1String("displayMin"), displayMin);
    json.insert(QLatin1String("displayMax"), displayMax);
    json.insert(QLatin1String("warningMin"), warningMin);
    json.insert(QLatin1String("warningMax"), warningMax);
    json.insert(QLatin1String("interpolate"), interpolate);
    json.insert(QLatin1String("baseUnitsId"), baseUnitsId);
    json.insert(QLatin1String("currentUnitsId"), currentUnitsId);
    return json;
}
