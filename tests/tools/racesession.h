#pragma once

#include "logsynth.h"

#include <QByteArray>
#include <QList>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace LogSynth {

// A race car's session on a closed circuit of about 3.6 km: it leaves the pit box just past the
// start line, drives an out lap, the timed laps with a pit stop halfway (through the pit lane at
// the limiter, 25 s stationary while it refuels), and an in lap that ends in the pit lane before
// the line. The car's speed follows the circuit: as fast as the grip allows in the bends, braking
// hard before them and accelerating out of them up to its top speed on the straights. Everything
// else (gears, engine, pedals, temperatures, fuel) follows the speed. The laps differ as a real
// session's do, the same way for the same seed: a slow out lap on cold tyres, quick laps a few
// tenths apart that slow as the tyres wear, one lap with a mistake and one held up in traffic.
class RaceSession
{
public:
    explicit RaceSession(int laps, uint32_t seed = 1);

    int laps() const { return m_laps; }
    double lapLength() const { return m_lapLength; }
    double durationSeconds() const { return m_duration; }
    // Half the width of the tarmac, metres: the edges of the track file lie this far either side
    // of the centre line, and the car keeps well inside them.
    static constexpr double halfWidth = 7;

    // The quantity's value at a time of the session, seconds, without noise.
    double value(Signal signal, double seconds) const;

    // The circuit as a track definition file: inner and outer edges, the start line, three sector
    // lines, a header saying it is a clockwise loop.
    QByteArray trackGeoJson() const;

    // The race car's channels (identities, rates, what each carries), named as the channel table
    // of the program's channel database names them.
    static QList<Channel> channels();

private:
    struct State
    {
        double distance; // metres driven since the start line of lap 0
        float speed, acceleration; // m/s, m/s²
        float rpm, throttle, brake, lambda, coolant, oilTemperature, exhaust, intakeAir, fuel;
        int8_t gear;
    };
    struct Place
    {
        double east, north, headingDegrees, curvature;
    };

    Place placeAt(double lapDistance) const;
    QPointF geo(double east, double north) const; // (longitude, latitude)
    const State &stateAt(double seconds, State &scratch) const;

    int m_laps = 0;
    double m_lapLength = 0;
    double m_duration = 0;
    // The centre line at every metre of the lap, with the curvature there (1/m, left turns positive).
    std::vector<double> m_east, m_north, m_curvature;
    // Every 10 ms of the session.
    std::vector<State> m_states;
};

} // namespace LogSynth
