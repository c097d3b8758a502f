#pragma once

#include "channelunitconversion.h"

#include <QString>

#include <optional>

// The text both channel catalogues (the channel manager on the GUI thread, the log channel
// registry on the worker) give a channel's number, so that a value reads the same wherever it
// is shown: converted when a conversion is given, in fixed notation with decPlaces decimals
// (none below zero), and not-a-number and the infinities as "NAN", "INF" and "-INF".
QString channelNumberText(double value, const std::optional<ConversionFactors> &conversion, int decPlaces);
