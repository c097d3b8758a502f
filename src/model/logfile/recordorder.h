#pragma once

#include <cstdint>

// Time order of 18-byte records in place: by the 40-bit time stamp, a record without the marker
// counting as time 0; stable, so records with equal keys keep their order. Runs on the standard
// parallel algorithms where they are available; the result is the same either way.
bool recordsAreSorted(const uint8_t *first, int64_t count);
void stableSortRecords(uint8_t *first, int64_t count);
