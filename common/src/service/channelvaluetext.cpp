/*
 * Formats a channel's number as text, converting it first and rounding the converted value
 * afterwards.
 */
#include "channelvaluetext.h"

#include <algorithm>

QString channelNumberText(double value, const std::optional<ConversionFactors> &conversion, int decPlaces)
{
    const double shown = conversion ? conversion->convert(value) : value;
    return QString::number(shown, 'F', std::max(0, decPlaces));
}
