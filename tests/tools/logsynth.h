#pragma once

#include "kalogwriter.h"
#include "kavoriid.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Synthetic logs for benchmarks, fuzz seeds and the sample log, written through our own writers.
// Two shapes of session: waves (channels at mixed rates, 10 to 1,000 Hz, about 100 Hz on average
// for the default 200, carrying sine waves with a little noise), and a race car's session on a
// closed circuit whose channels move as a car's would. Values are quantised to each channel's
// decimal places.
namespace LogSynth {

class RaceSession;

// What a channel carries: a sine wave of its own, or one quantity of the race car.
enum class Signal {
    Wave,
    Latitude,
    Longitude,
    Heading,
    Altitude,
    VehicleSpeed,
    GroundSpeed,
    WheelSpeedFrontLeft,
    WheelSpeedFrontRight,
    WheelSpeedRearLeft,
    WheelSpeedRearRight,
    EngineSpeed,
    Throttle,
    BrakePressureFront,
    BrakePressureRear,
    Gear,
    SteeringAngle,
    LateralAcceleration,
    LongitudinalAcceleration,
    VerticalAcceleration,
    Lambda,
    CoolantTemperature,
    OilTemperature,
    OilPressure,
    FuelPressure,
    ManifoldPressure,
    IntakeAirTemperature,
    BatteryVoltage,
    IgnitionTiming,
    ExhaustGasTemperature,
    FuelLevel,
};

struct Channel
{
    KavoriId id;
    QString name;
    QString units;
    int periodMs = 10; // one sample every periodMs milliseconds
    int phaseMs = 0; // first sample time
    int decimals = 2;
    double amplitude = 1;
    double offset = 0;
    double cycleSeconds = 10;
    // Race quantities use amplitude as the size of their noise and ignore offset and cycle.
    Signal signal = Signal::Wave;
};

enum class Shape { Waves, Race };

struct Spec
{
    Shape shape = Shape::Waves;
    // Waves: the log's length. Race: the session lasts its laps, cut short at this length.
    double durationSeconds = 3600;
    // Waves only.
    int channelCount = 200;
    // Race only: the timed laps between the out lap and the in lap, with a pit stop halfway.
    int laps = 20;
    uint32_t seed = 1;
    // Channels added after the generated ones as they stand, such as a lap beacon (an event
    // channel with amplitude 0 logs its offset once a period).
    QList<Channel> extraChannels;
};

class Generator
{
public:
    explicit Generator(const Spec &spec = {});

    const QList<Channel> &channels() const { return m_channels; }
    const Spec &spec() const { return m_spec; }
    // The race shape's session (its circuit and the car's run), null for the waves shape.
    const RaceSession *race() const { return m_race.get(); }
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
    std::shared_ptr<const RaceSession> m_race;
};

// A framed record stream: the header record, then one 18-byte record a sample.
QByteArray framedPlain(const Generator &generator);
// The same records after a header that says LZ4, in one LZ4 frame of 4 MB blocks (or of
// blockKiB kibibytes: 64, 256, 1024 or 4096), each block linked to the one before or, with
// independentBlocks, decodable on its own.
QByteArray framedLz4(const Generator &generator, bool independentBlocks = false, int blockKiB = 4096);
// A CompactLog container ("KALOG1.0") with one group a channel, as each channel keeps its own
// phase, and a values block a sample; its body in the given form.
QByteArray compactLog(const Generator &generator, KalogWriter::Compression compression);
// A signed log2 file (version 3, the display product's tag); the integrity hooks must be installed.
// One frame a millisecond that has samples. Empty, with a warning, when the samples do not fit the
// format's plain payload (log22::maxPlainSize) or a frame's sample limit: a truncated log would pass
// for the whole one.
QByteArray log2File(const Generator &generator);
// The plain payload log2File makes of the generator's samples: 7 bytes a frame, 12 a sample.
uint64_t log2PlainSize(const Generator &generator);
// The longest whole number of seconds, at most spec.durationSeconds, whose log2 file fits the format.
int longestLog2Seconds(const Spec &spec);

// A zipped CSV log as the program reads it: an unencrypted archive whose only entry "log.csv" holds
// the time column (seconds) and one column per channel, headed by the channel's id in decimal, with
// the units line below; a row for every millisecond that has samples, a field left empty where its
// channel has none. Deflate (ZIP_CM_DEFLATE, level 6, as archivers make by default) or stored
// (ZIP_CM_STORE). Empty when the archive cannot be written.
QByteArray zippedCsv(const Generator &generator, int method = 8);
QByteArray csvText(const Generator &generator);

} // namespace LogSynth
