#pragma once

#include <QtGlobal>

#include <cstdint>
#include <limits>

// One 18-byte sample record of the framed stream: marker 0xAA, 40-bit little-endian time stamp
// (microseconds), 32-bit channel identity word, IEEE-754 double value.
inline constexpr int kRecordSize = 18;
inline constexpr uint8_t kFrameMarker = 0xAA;
inline constexpr quint64 kTimestampMask = (quint64(1) << 40) - 1;

struct ChannelValue
{
    double timestamp = std::numeric_limits<double>::quiet_NaN();
    double value = std::numeric_limits<double>::quiet_NaN();
    bool found = false;
};

struct LogMessage
{
    double timestamp = 0;
    quint32 id = 0;
    double value = std::numeric_limits<double>::quiet_NaN();
    bool valid = false;

    // Decodes the record at p; the caller guarantees 18 readable bytes. Returns the bytes used
    // (18), or -1 with the message unchanged when p is null or does not start a record.
    int fromAaFrame(const uint8_t *p);
    // The same after resetting the message to its default.
    int resetAndFromAaFrame(const uint8_t *p);
    // Writes the 18 record bytes; false when capacity is below 18.
    bool toAaFrame(uint8_t *buffer, qsizetype capacity) const;
    ChannelValue valueIfChannel(quint32 channelId) const;
};

// Time stamps from doubles: clamped into the 64-bit range first (negative and NaN give 0), the
// fraction cut off. Every conversion of a double time to an unsigned one goes through this.
quint64 clampedMicroseconds(double t);

// The 40-bit time stamp of a record; the caller guarantees 6 readable bytes.
quint64 recordTimestamp(const uint8_t *p);
// Sort key of a record: its time stamp when it starts with the marker, else 0.
quint64 recordSortKey(const uint8_t *p);
