#include "logmessage.h"

#include <QtEndian>

#include <bit>
#include <cmath>

int LogMessage::fromAaFrame(const uint8_t *p)
{
    if (!p || p[0] != kFrameMarker)
        return -1;
    timestamp = double(recordTimestamp(p));
    id = qFromLittleEndian<quint32>(p + 6);
    value = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
    valid = true;
    return kRecordSize;
}

int LogMessage::resetAndFromAaFrame(const uint8_t *p)
{
    *this = LogMessage();
    return fromAaFrame(p);
}

bool LogMessage::toAaFrame(uint8_t *buffer, qsizetype capacity) const
{
    if (!buffer || capacity < kRecordSize)
        return false;
    const quint64 t = clampedMicroseconds(timestamp) & kTimestampMask;
    buffer[0] = kFrameMarker;
    for (int i = 0; i < 5; ++i)
        buffer[1 + i] = uint8_t(t >> (8 * i));
    qToLittleEndian<quint32>(id, buffer + 6);
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), buffer + 10);
    return true;
}

ChannelValue LogMessage::valueIfChannel(quint32 channelId) const
{
    if (id != channelId)
        return {};
    return {timestamp, value, true};
}

quint64 clampedMicroseconds(double t)
{
    if (!(t > 0))
        return 0;
    // 2^64 as a double; anything at or above it saturates.
    if (t >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(t);
}

quint64 recordTimestamp(const uint8_t *p)
{
    quint64 t = 0;
    for (int i = 4; i >= 0; --i)
        t = (t << 8) | p[1 + i];
    return t;
}

quint64 recordSortKey(const uint8_t *p)
{
    return p[0] == kFrameMarker ? recordTimestamp(p) : 0;
}
