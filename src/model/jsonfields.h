#pragma once

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaEnum>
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

// A number that names one of a fixed set of values. A whole number outside them comes from a
// damaged or newer file: it reads as the fallback with a warning, so whatever shows it still shows.
template<typename Valid>
int checkedChoice(const char *key, const QJsonValue &value, int fallback, Valid valid)
{
    const std::optional<int> number = wholeNumber(value);
    if (!number)
        return fallback;
    if (!valid(*number)) {
        qWarning().nospace() << "Unknown value " << *number << " of \"" << key << "\" read as " << fallback;
        return fallback;
    }
    return *number;
}

inline int readChoice(const QJsonObject &object, const char *key, int fallback, int lowest, int highest)
{
    return checkedChoice(key, object.value(QLatin1String(key)), fallback,
                         [=](int number) { return number >= lowest && number <= highest; });
}

// The values of a Q_ENUM: the enum comes back holding a value it names.
template<typename Enum>
Enum enumChoice(const char *key, const QJsonValue &value, Enum fallback)
{
    return Enum(checkedChoice(key, value, int(fallback),
                              [](int number) { return QMetaEnum::fromType<Enum>().valueToKey(number) != nullptr; }));
}

template<typename Enum>
Enum readEnum(const QJsonObject &object, const char *key, Enum fallback)
{
    return enumChoice(key, object.value(QLatin1String(key)), fallback);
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
