#pragma once

// DBC bit numbering and the signal codec. Bit n of a payload is bit (n mod 8) of byte (n div 8).
// Bit positions are 64-bit, so a Motorola walk or an Intel field from a start bit near 2^32 runs
// past the payload (reading zeros, dropping writes) rather than wrapping into it.

#include "dbcdatabase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

bool getPayloadBit(const std::uint8_t *payload, std::size_t size, std::uint64_t bit);
void setPayloadBit(std::uint8_t *payload, std::size_t size, std::uint64_t bit, bool value);

// Downwards within a byte, then from bit 0 to bit 7 of the next byte.
std::uint64_t motorolaNextBit(std::uint64_t bit);
// Towards the more significant end; bit 7 of byte 0 goes to 0 rather than leaving the payload.
std::uint64_t motorolaPreviousBit(std::uint64_t bit);
// The least significant bit of a Motorola field given its DBC start bit, and back.
std::uint64_t motorolaLsbFromStartBit(std::uint64_t startBit, std::uint32_t length);
std::uint64_t motorolaStartBitFromLsb(std::uint64_t lsbBit, std::uint32_t length);

std::uint64_t extractIntelBits(const std::uint8_t *payload, std::size_t size, std::uint64_t startBit,
                               std::uint32_t length);
std::uint64_t extractMotorolaBits(const std::uint8_t *payload, std::size_t size, std::uint64_t startBit,
                                  std::uint32_t length);
void insertIntelBits(std::uint8_t *payload, std::size_t size, std::uint64_t startBit, std::uint32_t length,
                     std::uint64_t value);
void insertMotorolaBits(std::uint8_t *payload, std::size_t size, std::uint64_t startBit, std::uint32_t length,
                        std::uint64_t value);
std::uint64_t signExtend(std::uint64_t raw, std::uint32_t length);

std::optional<std::uint64_t> decodeSignalRaw(const DbcSignal &signal, const std::uint8_t *payload, std::size_t size);
// A float signal of length 32 holds IEEE single bits, of length 64 double bits; other lengths of a
// float signal have no physical value.
std::optional<double> decodeSignalPhysical(const DbcSignal &signal, const std::uint8_t *payload, std::size_t size);
bool encodeSignalRaw(const DbcSignal &signal, std::uint64_t raw, std::uint8_t *payload, std::size_t size);
bool encodeSignalPhysical(const DbcSignal &signal, double value, std::uint8_t *payload, std::size_t size);

// multiplexValue -1: taken from the message's first switch signal when it has one.
std::vector<DbcDecodedSignal> decodeMessage(const DbcMessage &message, const std::uint8_t *payload, std::size_t size,
                                            std::int32_t multiplexValue = -1);
