#pragma once

#include "kavoriid.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Synthetic logs for benchmarks, fuzz seeds and the sample log: channels at mixed rates (10 to
// 1,000 Hz, about 100 Hz on average for the default 200) carrying smooth signals with a little
// noise, quantised to each channel's decimal places, written through our own writers.
namespace LogSynth {

struct Channel
{
    KavoriId id;
    QString name;
    QString units;
    int periodMs = 10;   // one sample every periodMs milliseconds
    int phaseMs = 0;     // first sample time
    int decimals = 2;
    double amplitude = 1;
    double offset = 0;
    double cycleSeconds = 10;
};

struct Spec
{
    double durationSeconds = 3600;
    int channelCount = 200;
    uint32_t seed = 1;
};

class Generator
{
public:
    explicit Generator(const Spec &spec = {});

    const QList<Channel> &channels() const { return m_channels; }
    const Spec &spec() const { return m_spec; }
    // Every sample in time order (ties in channel order): time in microseconds, channel, value.
    void forEachSample(const std::function<void(uint64_t timeUs, int channel, double value)> &visit) const;
    uint64_t sampleCount() const;
    // The bytes the series hold for the values alone: 8 a sample.
    uint64_t rawSampleBytes() const { return sampleCount() * 8; }
    // What the series need at the least: 8 bytes a value, plus 8 bytes a sample of every distinct
    // time list (channels of the same period and phase share one).
    uint64_t rawSeriesBytes() const;

private:
    double valueAt(int channel, uint64_t tick) const;
    uint64_t channelSampleCount(const Channel &c) const;

    Spec m_spec;
    QList<Channel> m_channels;
};

// A framed record stream: the header record, then one 18-byte record a sample.
QByteArray framedPlain(const Generator &generator);
// The same records after a header that says LZ4, in one LZ4 frame of 4 MB blocks, each block
// linked to the one before or, with independentBlocks, decodable on its own.
QByteArray framedLz4(const Generator &generator, bool independentBlocks = false);
// A signed log2 file (version 3, the display product's tag); the integrity hooks must be installed.
QByteArray log2File(const Generator &generator);

} // namespace LogSynth
