#pragma once

#include <QHash>
#include <QMetaType>

#include <cstdint>

// The factors of one conversion from one unit to another; the defaults are the identity.
struct ConversionFactors
{
    double offsetPreMultiply = 0;
    double offsetPostMultiply = 0;
    double multiplier = 1.0;
    int precisionAdjust = 0;

    double convert(double x) const { return (x + offsetPreMultiply) * multiplier + offsetPostMultiply; }
    // A zero multiplier cannot be inverted: the value passes unchanged.
    double convertBack(double y) const
    {
        if (multiplier == 0)
            return y;
        return (y - offsetPostMultiply) / multiplier - offsetPreMultiply;
    }
};

// One channel's conversion from the units it is logged in to the units it is shown in.
struct ChannelUnitConversionState
{
    uint32_t fromUnitId = 0;
    uint32_t toUnitId = 0;
    ConversionFactors factors;
    bool hasConversion = false;

    double convert(double x) const { return hasConversion ? factors.convert(x) : x; }
    double convertBack(double y) const { return hasConversion ? factors.convertBack(y) : y; }
};

Q_DECLARE_TYPEINFO(ConversionFactors, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ChannelUnitConversionState, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(ChannelUnitConversionState)

// Keyed by the raw id word, not by KavoriId.
using ChannelIdToUnitConversion = QHash<uint, ChannelUnitConversionState>;
