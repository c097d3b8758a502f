#pragma once

// Writes a log as a "KALOG1.0" CompactLog container: the 32-byte header at construction, then
// the whole block stream (stored, as one LZ4 frame or as one zstd frame) in one write at
// finish. Used by one thread.

#include "kavoriid.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QIODevice;

struct KalogChannelDef
{
    KavoriId::Raw channelId = 0;
    uint8_t decimalPlaces = 0; // 0 to 12
    QString name; // at most 255 bytes of UTF-8
    QString units; // at most 255 bytes of UTF-8
};

struct KalogGroupState
{
    uint32_t groupId = 0;
    QList<KalogChannelDef> channels;
    uint32_t period = 0; // ticks of 100 microseconds
    QList<int64_t> previousValues;
    QList<int64_t> currentValues;
    uint64_t lastRecordTime = 0; // nanoseconds
    bool hasReference = false;
};

namespace kalogencoding {

inline constexpr uint64_t kNanosecondsPerTick = 100000;

void appendUInt16LE(QByteArray &out, uint16_t value);
void appendUInt32LE(QByteArray &out, uint32_t value);
void appendUInt64LE(QByteArray &out, uint64_t value);
// Each run of zero bytes (up to 255 long) becomes 0x00 and the run length.
QByteArray packZeroRuns(const QByteArray &plain);
uint32_t crc32Update(uint32_t crc, const char *data, qsizetype length);
uint32_t periodTicksForRate(uint32_t rateHz);
// round(value × 10^decimals), saturated to the signed 64-bit range; NaN gives 0.
int64_t scaledValue(double value, int decimalPlaces);

} // namespace kalogencoding

class KalogWriter
{
public:
    static constexpr int kMaxChannels = 65535;
    static constexpr int kMaxDecimalPlaces = 12;
    static constexpr int kMaxTextBytes = 255;
    static constexpr int kChecksumInterval = 1024;

    // The body's form, as header byte 26 names it.
    enum Compression : uint8_t {
        Stored = 0,
        Lz4 = 1,
        Zstd = 2
    };

    KalogWriter(QIODevice *output, const QByteArray &identifier, Compression compression);
    // LZ4 when `compress`, else stored.
    KalogWriter(QIODevice *output, const QByteArray &identifier, bool compress);
    KalogWriter(const KalogWriter &) = delete;
    KalogWriter &operator=(const KalogWriter &) = delete;

    // The new group's id, or 0 when the definition is refused (nothing changes then).
    uint32_t defineGroup(const QList<KalogChannelDef> &channels, uint32_t periodTicks);
    void setValue(uint32_t groupId, KavoriId::Raw channelId, double value);
    // False only for an unknown group. A log whose first record is at 0 is stored one tick later
    // (readers count from the first record, so the times read back are the same); a gap too wide
    // for a delta record is written as an absolute one.
    bool writeRecord(uint32_t groupId, uint64_t timestampNs);
    // A checksum block follows each run of blocks of at least `bytes` (kChecksumInterval unless
    // set), and the last run; 0 writes no checksum block at all, which the format allows.
    void setChecksumInterval(int bytes) { m_checksumInterval = bytes; }
    // Writes the body; true when all of it reached the device. Later calls do nothing.
    bool finish();

    // The block stream collected so far (what finish stores or compresses).
    const QByteArray &body() const { return m_body; }

private:
    KalogGroupState *groupById(uint32_t groupId);
    void appendBlock(const QByteArray &block);
    void writeChecksumBlock();
    void appendValuesBlock(const KalogGroupState &group, uint64_t timestampNs, bool absolute, int32_t tickDelta,
                           const QList<int64_t> &values);

    QIODevice *m_output = nullptr;
    Compression m_compression = Stored;
    uint32_t m_groupCounter = 0;
    QList<KalogGroupState> m_groups;
    QByteArray m_body;
    uint32_t m_checksum = 0;
    int32_t m_coveredCount = 0;
    int m_checksumInterval = kChecksumInterval;
    uint64_t m_logicalPosition = 0;
    bool m_finished = false;
    // Added to every time stamp: one tick when the first record is at 0, else nothing.
    uint64_t m_timeShift = 0;
    bool m_timeShiftDecided = false;
};
