#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Reading the documents of pages, panes and layouts: a member of another JSON type than expected
// counts as missing, and integers are whole numbers that fit a signed 32-bit integer.
namespace JsonFields {

inline std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < double(std::numeric_limits<int32_t>::min())
        || number > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int(number);
}

inline int toInt(const QJsonValue &value, int fallback)
{
    return wholeNumber(value).value_or(fallback);
}

inline int readInt(const QJsonObject &object, const char *key, int fallback)
{
    return toInt(object.value(QLatin1String(key)), fallback);
}

inline double readDouble(const QJsonObject &object, const char *key, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

inline bool readBool(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

inline QString readString(const QJsonObject &object, const char *key, const QString &fallback = {})
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

} // namespace JsonFields
