#pragma once

// Writes a DbcDatabase as DBC text in one fixed layout: the header blocks DBC tools expect, then
// only what the model holds. Line feeds only; texts are written as stored, nothing escaped.

#include "dbcdatabase.h"

#include <string>

std::string writeDbcText(const DbcDatabase &database);

// The id with bit 31 set for an extended frame.
std::string formatMessageId(const DbcMessage &message);
// At most 12 significant digits, shortest general form, always a decimal point; -0 is "0".
std::string formatDbcNumber(double value);
std::string formatMultiplexIndicator(const DbcSignal &signal);
std::string formatSignalLine(const DbcSignal &signal);
