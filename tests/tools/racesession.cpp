/*
 * Simulates a race car's session on an invented circuit and tells what each sensor would read at a
 * given second. The constructor does all the heavy work, in an order where each step needs the one
 * before: the centre line at every metre, its curvature, the pace of each lap, the speed at every
 * metre of the session, and last the car's state every 10 ms. value() then picks a state through
 * stateAt and turns its distance into a position with placeAt and geo. trackGeoJson draws the
 * borders from the same centre line, so log and track file agree. The same laps and seed give the
 * same session.
 */
#include "racesession.h"

#include "channeltable.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <random>

namespace LogSynth {

const char *channelTableText(); // generated from the channel table

namespace {

constexpr double kEarthRadius = 6378137;
// The geographic point that east 0, north 0 of the centre line stands for; geo() measures from
// here.
constexpr double kOriginLatitude = 47.3120, kOriginLongitude = 9.4170, kOriginAltitude = 430;
constexpr double kTargetLapLength = 3600;
constexpr double kTopSpeed = 78; // m/s, 281 km/h
constexpr double kLateralGrip = 20; // m/s²
constexpr double kPitSpeed = 60 / 3.6;
// Also where the session begins: distances run from 80 m, not from 0.
constexpr double kPitBox = 80; // metres past the line
constexpr double kPitLaneIn = 300, kPitLaneOut = 400; // limiter before and after the line
constexpr double kPitStopSeconds = 25, kStartWaitSeconds = 8, kEndWaitSeconds = 5;
constexpr double kStateSeconds = 0.01;
constexpr double kWheelRadius = 0.33;
// Indexed by gear, with 0 for neutral. At 78 m/s the wheels turn about 2257 times a minute, which
// in sixth gives about 8510 rpm.
constexpr double kGearRatios[] = {0, 11.0, 8.2, 6.5, 5.4, 4.5, 3.77}; // gearbox and final drive
// The gap between the two shift points stops the gearbox from hunting. After shifting from first
// to second at 8300 rpm, first would still turn at 8300, well above the 7200 that allows a shift
// back down.
constexpr double kIdleRpm = 1100, kShiftUpRpm = 8300, kShiftDownRpm = 7200;

// Control points of the centre line, metres east and north of the start line: a main straight
// eastwards, a hairpin, esses, a fast sweeper, a second hairpin, the back straight, a fast bend
// and a chicane back onto the main straight. Driven clockwise.
constexpr double kControlPoints[][2] = {
    {0, 0},       {350, 0},     {700, 0},     {860, -10},   {930, -80},   {910, -170},  {820, -200},
    {650, -180},  {500, -230},  {420, -320},  {470, -420},  {600, -470},  {760, -520},  {880, -620},
    {905, -700},  {880, -745},  {820, -750},  {500, -760},  {200, -720},  {-100, -690}, {-260, -640}, {-340, -520},
    {-330, -380}, {-250, -300}, {-300, -200}, {-260, -80},  {-150, -10},
};

// In m/s²: 9 from rest, 6.75 at 39 m/s and 0 at kTopSpeed. Above that it would turn negative, but
// the speed limits in the constructor never exceed kTopSpeed.
double accelerationLimit(double v)
{
    return 9.0 * (1 - (v / kTopSpeed) * (v / kTopSpeed));
}

double brakingLimit(double v)
{
    return 14 + 0.2 * v; // downforce lets the car brake harder when fast
}

// Centripetal Catmull-Rom between p1 and p2, which passes through every control point without
// loops or cusps where the points are unevenly spaced.
QPointF catmullRom(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double u)
{
    // Knots are spaced by the square root of the distance between points. Two equal neighbours
    // would give equal knots and a division by zero in lerp, so adjacent control points must
    // differ.
    auto knot = [](double t, QPointF a, QPointF b) {
        return t + std::sqrt(std::hypot(b.x() - a.x(), b.y() - a.y()));
    };
    const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    const double t = t1 + u * (t2 - t1);
    auto lerp = [](QPointF a, QPointF b, double ta, double tb, double tt) {
        return a * ((tb - tt) / (tb - ta)) + b * ((tt - ta) / (tb - ta));
    };
    // Three blends of neighbouring points are reduced to two and then to one. With u = 0 the
    // result is p1 and with u = 1 it is p2, so consecutive pieces join up.
    const QPointF a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
    const QPointF b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
    return lerp(b1, b2, t1, t2, t);
}

// A uniform draw in [0, 1) from the generator's own words, the same on every standard library.
double unitDraw(std::mt19937 &random)
{
    return random() / 4294967296.0;
}

// One 10 ms step of a lag with time constant tauSeconds. With 0.15 s the value covers a fifteenth
// of the gap per step. The constant must stay well above kStateSeconds, or the step overshoots the
// target.
float firstOrder(float value, float target, double tauSeconds)
{
    return value + float((target - value) * (kStateSeconds / tauSeconds));
}

} // namespace

RaceSession::RaceSession(int laps, uint32_t seed) : m_laps(std::max(1, laps))
{
    // The centre line: the spline sampled finely, then resampled at every metre of its length,
    // scaled so that a lap is about kTargetLapLength long.
    const int n = int(std::size(kControlPoints));
    // Wraps the index both ways, so -1 is the last control point and n the first. The spline needs
    // this for its neighbours at the start line.
    auto control = [&](int i) {
        const int k = ((i % n) + n) % n;
        return QPointF(kControlPoints[k][0], kControlPoints[k][1]);
    };
    std::vector<QPointF> fine;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < 200; ++j)
            fine.push_back(catmullRom(control(i - 1), control(i), control(i + 1), control(i + 2), j / 200.0));
    }
    // Repeating the first point closes the loop, so along.back() includes the last stretch back to
    // the line.
    fine.push_back(fine.front());
    std::vector<double> along(fine.size(), 0);
    for (size_t i = 1; i < fine.size(); ++i)
        along[i] = along[i - 1] + std::hypot(fine[i].x() - fine[i - 1].x(), fine[i].y() - fine[i - 1].y());
    const double scale = kTargetLapLength / along.back();
    const int metres = int(std::lround(along.back() * scale));
    m_lapLength = metres;
    // k only moves forward, because the targets grow with m. Its bound keeps k + 1 a valid index
    // for the blend below.
    size_t k = 0;
    for (int m = 0; m < metres; ++m) {
        const double target = m * along.back() / metres;
        while (k + 2 < along.size() && along[k + 1] < target)
            ++k;
        const double f = (target - along[k]) / std::max(1e-9, along[k + 1] - along[k]);
        const QPointF p = fine[k] * (1 - f) + fine[k + 1] * f;
        m_east.push_back(p.x() * scale);
        m_north.push_back(p.y() * scale);
    }
    // Curvature from the turn of the heading over 8 m, smoothed over 31 m as a driver's line is.
    std::vector<double> raw(static_cast<size_t>(metres));
    // This heading is measured anticlockwise from east, unlike the compass heading of placeAt.
    // Curvature is therefore positive in a left turn, and the wheel speeds, steering and lateral
    // acceleration in value() rely on that sign.
    auto heading = [&](int i) {
        const int a = ((i % metres) + metres) % metres, b = (a + 1) % metres;
        return std::atan2(m_north[size_t(b)] - m_north[size_t(a)], m_east[size_t(b)] - m_east[size_t(a)]);
    };
    for (int i = 0; i < metres; ++i) {
        double turn = heading(i + 4) - heading(i - 4);
        // Folds the jump at ±180 degrees: going from 3.1 to -3.1 rad looks like -6.2 but is really
        // a turn of 0.083.
        turn = std::remainder(turn, 2 * M_PI);
        raw[size_t(i)] = turn / 8;
    }
    m_curvature.assign(size_t(metres), 0);
    for (int i = 0; i < metres; ++i) {
        double sum = 0;
        for (int j = -15; j <= 15; ++j)
            sum += raw[size_t(((i + j) % metres + metres) % metres)];
        m_curvature[size_t(i)] = sum / 31;
    }

    // How each lap goes, from the seed: the grip the tyres give (cold on the out lap, warming on
    // the first timed lap, wearing a little every lap after), the driver's own few tenths either
    // way, one lap with a mistake (a corner run wide at a fraction of its speed) and one held up
    // in traffic (dirty air and no tow past a slower car for a stretch of the lap).
    const double L = m_lapLength;
    // Lap 0 is the out lap, 1 to m_laps are timed and the last is the in lap. With 20 laps there
    // are 22 in all and pitLap is 11: the car enters the pit lane at the end of lap 10 and stops
    // 80 m into lap 11.
    const int lapCount = m_laps + 2, pitLap = m_laps / 2 + 1;
    std::mt19937 random(seed);
    std::vector<double> grip(static_cast<size_t>(lapCount));
    // One draw per lap, ahead of the other draws. Adding, removing or reordering draws changes the
    // session that a given seed produces. Wear reaches 0.943 on lap 20.
    for (int lap = 0; lap < lapCount; ++lap) {
        const double warmth = lap == 0 ? 0.86 : lap == 1 ? 0.97 : 1.0;
        const double wear = 1 - 0.003 * std::max(0, lap - 1);
        grip[size_t(lap)] = warmth * wear * (0.988 + 0.014 * unitDraw(random));
    }
    // A timed lap other than `avoid` and the two of the pit stop (in the pit lane at its end, and
    // leaving the box); none when there is no such lap.
    const auto timedLapOtherThan = [&](int avoid) {
        std::vector<int> laps;
        for (int lap = 1; lap <= m_laps; ++lap)
            if (lap != pitLap - 1 && lap != pitLap && lap != avoid)
                laps.push_back(lap);
        // Drawn even when no lap qualifies, so that the later draws don't shift.
        const double draw = unitDraw(random);
        // The draw is below 1, so the index stays inside the list: 0.99 with 18 laps gives 17. The
        // -1 matches no lap, as laps count from 0.
        return laps.empty() ? -1 : laps[size_t(draw * double(laps.size()))];
    };
    // The order matters, as the traffic must avoid the lap of the mistake. With 3 laps, 1 and 2
    // belong to the pit stop, so the mistake falls on lap 3 and there is no traffic.
    const int mistakeLap = timedLapOtherThan(-1), trafficLap = timedLapOtherThan(mistakeLap);
    const double mistakeFrom = L * (0.1 + 0.8 * unitDraw(random));
    // The stretch begins at 2160 m at the latest and is shorter than 800 m, so it ends before the
    // lap does.
    const double trafficFrom = L * (0.1 + 0.5 * unitDraw(random)), trafficLength = 400 + 400 * unitDraw(random);
    bool mistakeMade = false;
    double mistakeCorner = -1;

    // The speed the car can carry at every metre of the session, then what it can reach
    // accelerating forwards and what it must slow to braking backwards.
    const double start = kPitBox, pitStop = pitLap * L + kPitBox, end = (m_laps + 2) * L - 100;
    // One entry per metre of the whole session, not of one lap: 79021 for 20 laps.
    const size_t count = size_t(end - start) + 1;
    std::vector<double> speed(count), time(count), drive(count, 1.0);
    for (size_t i = 0; i < count; ++i) {
        const double s = start + double(i);
        const int lap = std::clamp(int(s / L), 0, lapCount - 1);
        const double into = s - lap * L;
        const double k = std::abs(m_curvature[size_t(std::fmod(s, L))]);
        // From v² × curvature = grip. A 50 m radius (0.02) at full grip allows 31.6 m/s. The floor
        // of 1e-6 keeps a straight from dividing by zero, and kTopSpeed then takes over.
        const double cornerSpeed = std::sqrt(kLateralGrip * grip[size_t(lap)] / std::max(k, 1e-6));
        double limit = std::min(kTopSpeed, cornerSpeed);
        // The mistake: the first real corner past its point, run wide over 60 m.
        if (lap == mistakeLap && !mistakeMade && into > mistakeFrom && cornerSpeed < 35) {
            mistakeMade = true;
            mistakeCorner = s;
        }
        // Starts at the very metre found above. A corner good for 30 m/s is taken at 16.5.
        // mistakeMade keeps later corners of the lap from starting it again.
        if (mistakeCorner >= 0 && s >= mistakeCorner && s < mistakeCorner + 60)
            limit = std::min(limit, 0.55 * cornerSpeed);
        // Traffic: the corners taken a little slower in the dirty air, and the straights on part
        // throttle behind the slower car.
        if (lap == trafficLap && into > trafficFrom && into < trafficFrom + trafficLength) {
            limit = std::min(limit, 0.94 * cornerSpeed);
            // Scales only the acceleration in the forward pass; braking is not affected.
            drive[i] = 0.6;
        }
        const double pitLine = pitStop - kPitBox, lastLine = lapCount * L;
        const bool pitLane = s < kPitLaneOut || (s > pitLine - kPitLaneIn && s < pitLine + kPitLaneOut)
            || s > lastLine - kPitLaneIn;
        if (pitLane)
            limit = std::min(limit, kPitSpeed);
        // Zero at both ends and at the box forces a standing start and full stops. Positions are
        // whole metres, so the tolerance of 0.5 picks out exactly one for the box.
        if (i == 0 || i + 1 == count || std::abs(s - pitStop) < 0.5)
            limit = 0;
        speed[i] = limit;
    }
    // The limits are kept from before the two passes, so that the timing below can recognise the
    // metre where a stop was demanded.
    std::vector<double> limits = speed;
    // Applies v² = u² + 2·a·1 m from one metre to the next: from rest, the first metre ends at √18
    // = 4.24 m/s.
    for (size_t i = 1; i < count; ++i)
        speed[i] = std::min(speed[i],
                            std::sqrt(speed[i - 1] * speed[i - 1] + 2 * drive[i] * accelerationLimit(speed[i - 1])));
    // Runs from the last metre but one down to 0; the decrement in the condition lets an unsigned
    // index stop there. It only lowers speeds, so the car starts braking early enough for each
    // limit ahead.
    for (size_t i = count - 1; i-- > 0;)
        speed[i] = std::min(speed[i], std::sqrt(speed[i + 1] * speed[i + 1] + 2 * brakingLimit(speed[i + 1])));
    time[0] = kStartWaitSeconds;
    for (size_t i = 1; i < count; ++i) {
        // One metre at the mean of its end speeds: 10 and 12 m/s take 2 / 22 = 0.091 s. The floor
        // guards against dividing by zero if both are zero.
        time[i] = time[i - 1] + 2 / std::max(1e-3, speed[i - 1] + speed[i]);
        // The stop is added to the metre that leaves the box. Metre 0 is left out because its wait
        // is already in time[0].
        if (speed[i - 1] == 0 && limits[i - 1] == 0 && i - 1 != 0)
            time[i] += kPitStopSeconds;
    }
    m_duration = time.back() + kEndWaitSeconds;

    // The car's state every 10 ms, with what lags behind the speed carried along.
    const size_t states = size_t(m_duration / kStateSeconds) + 2;
    // The two extra states reach past m_duration and guarantee that stateAt has a pair to blend.
    m_states.reserve(states);
    // Declared outside the loop on purpose: gear, temperatures, lambda and fuel each build on
    // their value from the step before.
    State state{};
    state.gear = 0;
    state.coolant = 68;
    state.oilTemperature = 55;
    state.exhaust = 420;
    state.intakeAir = 24;
    state.fuel = 95;
    state.lambda = 1;
    size_t at = 0;
    for (size_t j = 0; j < states; ++j) {
        const double t = double(j) * kStateSeconds;
        // Time only grows, so the search continues where the last step left off.
        while (at + 2 < count && time[at + 1] <= t)
            ++at;
        // These defaults describe the car waiting in its box before time[0].
        double v = 0, a = 0, s = start;
        if (t >= time[0] && t < time[count - 1]) {
            // Between metre at and at + 1: a stop's wait sits at the start of its metre.
            const double span = time[at + 1] - time[at];
            // Separates driving time from waiting time. Leaving the pit box takes 0.47 s of a span
            // of 25.47 s, so f is held at 0 for 25 s and only then runs to 1.
            const double moving = 2 / std::max(1e-3, speed[at] + speed[at + 1]);
            const double f = std::clamp((t - (time[at] + span - moving)) / moving, 0.0, 1.0);
            s = start + double(at) + f;
            v = speed[at] + (speed[at + 1] - speed[at]) * f;
            a = (speed[at + 1] * speed[at + 1] - speed[at] * speed[at]) / 2;
            // Speed is zero here anyway, but without this the acceleration would read the 9 m/s²
            // of pulling away for the whole stop.
            if (f == 0 && span > moving + 1e-9 && t < time[at] + span - moving)
                v = a = 0; // standing in the pit box
        } else if (t >= time[count - 1]) {
            s = end;
        }
        state.distance = s;
        state.speed = float(v);
        state.acceleration = float(a);

        // Gears: up at the shift point, down while braking, neutral when standing.
        const double wheelRpm = v / (2 * M_PI * kWheelRadius) * 60;
        if (v < 0.3) {
            state.gear = 0;
        } else {
            if (state.gear == 0)
                state.gear = 1;
            // At most one shift per 10 ms step. Braking in third, second is taken at 30 m/s, where
            // it would turn at about 7120 rpm, but not yet at 35 m/s, where it would be about
            // 8300.
            if (state.gear < 6 && wheelRpm * kGearRatios[state.gear] > kShiftUpRpm)
                ++state.gear;
            else if (state.gear > 1 && wheelRpm * kGearRatios[state.gear - 1] < kShiftDownRpm && a < 0)
                --state.gear;
        }
        // The throttle that merely holds the speed; the rest is added in proportion to the
        // acceleration in use. At 39 m/s, cruise is 27.5, and half the possible acceleration gives
        // 63.75.
        const double cruise = 15 + 50 * (v / kTopSpeed) * (v / kTopSpeed);
        double throttle = 0;
        if (v >= 0.3 && a > -0.5)
            throttle = std::clamp(cruise + (100 - cruise) * std::max(0.0, a) / std::max(0.5, accelerationLimit(v)), 0.0,
                                  100.0);
        if (v < 0.3 && t > time[0] - 1 && t < time[0] + 0.5)
            throttle = 20; // pulling away
        state.throttle = float(throttle);
        // Braking at 14 m/s² gives 50; the cap is 120. Slowing by less than 0.5 m/s² counts as
        // lifting off, without brakes.
        state.brake = float(a < -0.5 ? std::min(120.0, 100 * -a / 28) : 0);
        double rpm = state.gear == 0 ? kIdleRpm : wheelRpm * kGearRatios[state.gear];
        if (state.gear == 1)
            rpm = std::max(rpm, 2200 + 20 * throttle); // the clutch slips pulling away
        state.rpm = float(std::max(rpm, kIdleRpm));

        // Runs from 0 to 1 and drives the temperatures, the mixture and the fuel use below. Full
        // throttle at 4000 rpm is a load of 0.5.
        const double load = throttle / 100 * std::min(1.0, rpm / 8000);
        const bool overrun = throttle < 3 && rpm > 2000;
        state.lambda = firstOrder(state.lambda, float(overrun ? 1.28 : throttle > 80 ? 0.86 : 0.99 - 0.08 * load), 0.15);
        // Standing still, the radiators get no air: the water warms while the car waits.
        state.coolant = firstOrder(state.coolant, float(v < 1 ? 97 : 80 + 12 * load - 4 * v / kTopSpeed), 90);
        state.oilTemperature = firstOrder(state.oilTemperature, float(96 + 18 * load), 240);
        state.exhaust = firstOrder(state.exhaust, float(430 + 480 * load), 3);
        state.intakeAir = firstOrder(state.intakeAir, float(v < 1 ? 42 : 27 + 6 * (1 - v / kTopSpeed)), 40);
        // A stop of 25 s at 2.4 a second adds about 60, never beyond the 95 the session starts
        // with. At full load the car uses 0.054 a second.
        if (v < 0.3 && std::abs(s - pitStop) < 1)
            state.fuel = std::min(95.0f, state.fuel + float(2.4 * kStateSeconds)); // refuelling
        else
            state.fuel = std::max(0.0f, state.fuel - float((0.004 + 0.05 * load) * kStateSeconds));
        m_states.push_back(state);
    }
}

// Takes any distance, also one many laps on or a negative one: -1 is the last metre of the lap.
// The metre after the last is metre 0, so positions have no gap at the line.
RaceSession::Place RaceSession::placeAt(double lapDistance) const
{
    const size_t count = m_east.size();
    double d = std::fmod(lapDistance, m_lapLength);
    if (d < 0)
        d += m_lapLength;
    // The remainder on i matters when a tiny negative distance rounds up to exactly the lap
    // length, which would index past the end.
    const size_t i = size_t(d) % count, j = (i + 1) % count;
    const double f = d - std::floor(d);
    Place place;
    place.east = m_east[i] + (m_east[j] - m_east[i]) * f;
    place.north = m_north[i] + (m_north[j] - m_north[i]) * f;
    // East comes first in atan2, so the angle is a compass heading: 0 is north and 90 east.
    place.headingDegrees = std::fmod(std::atan2(m_east[j] - m_east[i], m_north[j] - m_north[i]) * 180 / M_PI + 360, 360);
    place.curvature = m_curvature[i] + (m_curvature[j] - m_curvature[i]) * f;
    return place;
}

// Treats the ground around the origin as flat, which holds at the size of a circuit. Longitude is
// x and latitude y, the order GeoJSON wants. About 1113 m north is 0.01 degrees.
QPointF RaceSession::geo(double east, double north) const
{
    const double latitude = kOriginLatitude + north / kEarthRadius * 180 / M_PI;
    const double longitude = kOriginLongitude + east / (kEarthRadius * std::cos(kOriginLatitude * M_PI / 180)) * 180 / M_PI;
    return {longitude, latitude};
}

// The result refers either to a stored state or to scratch, so scratch must outlive it. Times
// outside the session are clamped to its first or last state.
const RaceSession::State &RaceSession::stateAt(double seconds, State &scratch) const
{
    const double position = std::clamp(seconds / kStateSeconds, 0.0, double(m_states.size() - 1));
    // Stopping at the last but one keeps i + 1 valid; at the very end f becomes 1 instead.
    const size_t i = std::min(size_t(position), m_states.size() - 2);
    const float f = float(position - double(i));
    if (f == 0)
        return m_states[i];
    const State &a = m_states[i], &b = m_states[i + 1];
    auto mix = [f](float x, float y) { return x + (y - x) * f; };
    // What is not blended below, such as the gear and the temperatures, comes from the earlier
    // state, so a gear is never fractional.
    scratch = a;
    scratch.distance = a.distance + (b.distance - a.distance) * double(f);
    scratch.speed = mix(a.speed, b.speed);
    scratch.acceleration = mix(a.acceleration, b.acceleration);
    scratch.rpm = mix(a.rpm, b.rpm);
    scratch.throttle = mix(a.throttle, b.throttle);
    scratch.brake = mix(a.brake, b.brake);
    return scratch;
}

// Gives the reading without noise. It depends on the time alone, so signals can be asked for in
// any order.
double RaceSession::value(Signal signal, double seconds) const
{
    State scratch;
    const State &s = stateAt(seconds, scratch);
    const double v = s.speed;
    // The driver's line wanders a little either side of the centre line.
    const double offset = 2.0 * std::sin(2 * M_PI * s.distance / 530);
    auto placed = [&] {
        const Place p = placeAt(s.distance);
        const double h = p.headingDegrees * M_PI / 180;
        // Right of the direction of travel, heading h measured clockwise from north.
        return geo(p.east + offset * std::cos(h), p.north - offset * std::sin(h));
    };
    const double curvature = placeAt(s.distance).curvature;
    const double kmh = v * 3.6;
    // The driven rear wheels turn up to 4% faster than the road under power, and the front ones up
    // to 2% slower under full braking.
    const double drive = s.throttle / 100 * (s.acceleration > 0 ? 0.04 : 0); // rear wheel slip
    const double lock = s.brake / 120 * 0.02;
    switch (signal) {
    case Signal::Wave:
        return 0;
    case Signal::Latitude:
        return placed().y();
    case Signal::Longitude:
        return placed().x();
    case Signal::Heading:
        return placeAt(s.distance).headingDegrees;
    case Signal::Altitude:
        // Whole waves per lap, one and three, so the height has no step at the line.
        return kOriginAltitude + 14 * std::sin(2 * M_PI * s.distance / m_lapLength)
            + 5 * std::sin(6 * M_PI * s.distance / m_lapLength);
    case Signal::VehicleSpeed:
        return kmh * (1 - lock / 2);
    case Signal::GroundSpeed:
        return kmh;
    // In a left turn of 50 m radius the curvature is 0.02, so the left wheels run 1.6% slower and
    // the right ones 1.6% faster.
    case Signal::WheelSpeedFrontLeft:
        return kmh * (1 - 0.8 * curvature) * (1 - lock);
    case Signal::WheelSpeedFrontRight:
        return kmh * (1 + 0.8 * curvature) * (1 - lock);
    case Signal::WheelSpeedRearLeft:
        return kmh * (1 - 0.8 * curvature) * (1 + drive);
    case Signal::WheelSpeedRearRight:
        return kmh * (1 + 0.8 * curvature) * (1 + drive);
    case Signal::EngineSpeed:
        return s.rpm;
    case Signal::Throttle:
        return s.throttle;
    case Signal::BrakePressureFront:
        return s.brake;
    case Signal::BrakePressureRear:
        return s.brake * 0.62;
    case Signal::Gear:
        return s.gear;
    case Signal::SteeringAngle:
        // A curvature of 0.02 gives atan(0.054) = 3.09 degrees at the wheels and 37 at the
        // steering wheel, positive to the left.
        return std::atan(2.7 * curvature) * 180 / M_PI * 12;
    case Signal::LateralAcceleration:
        return v * v * curvature / 9.80665;
    case Signal::LongitudinalAcceleration:
        return s.acceleration / 9.80665;
    case Signal::VerticalAcceleration:
        return 1 + 0.35 * (v / kTopSpeed) * (v / kTopSpeed) + 0.06 * std::sin(2 * M_PI * s.distance / 37);
    case Signal::Lambda:
        return s.lambda;
    case Signal::CoolantTemperature:
        return s.coolant;
    case Signal::OilTemperature:
        return s.oilTemperature;
    case Signal::OilPressure:
        // Rises with engine speed up to 7000 rpm and falls as the oil warms: 7.0 at 7000 rpm and
        // 55 degrees, 5.8 at 115.
        return (0.9 + 5.2 * std::min(double(s.rpm), 7000.0) / 7000) * (1.15 - (s.oilTemperature - 55) / 300);
    case Signal::FuelPressure:
        return 4.0 - 0.15 * s.throttle / 100;
    case Signal::ManifoldPressure:
        return 32 + 69 * std::pow(s.throttle / 100, 0.6);
    case Signal::IntakeAirTemperature:
        return s.intakeAir;
    case Signal::BatteryVoltage:
        return 13.6 + 0.3 * std::min(1.0, s.rpm / 4000.0);
    case Signal::IgnitionTiming:
        return 12 + 22 * std::min(1.0, s.rpm / 7000.0) - 10 * s.throttle / 100;
    case Signal::ExhaustGasTemperature:
        return s.exhaust;
    case Signal::FuelLevel:
        return s.fuel;
    }
    return 0;
}

QByteArray RaceSession::trackGeoJson() const
{
    auto position = [&](double east, double north) {
        const QPointF g = geo(east, north);
        return QJsonArray{g.x(), g.y()};
    };
    auto feature = [](const QString &name, const QJsonArray &coordinates) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("Feature")},
                           {QStringLiteral("properties"), QJsonObject{{QStringLiteral("name"), name}}},
                           {QStringLiteral("geometry"),
                            QJsonObject{{QStringLiteral("type"), QStringLiteral("LineString")},
                                        {QStringLiteral("coordinates"), coordinates}}}};
    };
    // Driven clockwise, the inside of the loop is on the car's right.
    QJsonArray inner, outer;
    // Every fourth metre is enough for the borders: 900 points each, plus the first one repeated
    // to close the ring.
    for (int m = 0; m < int(m_east.size()); m += 4) {
        const Place p = placeAt(m);
        const double h = p.headingDegrees * M_PI / 180;
        const double rightEast = std::cos(h), rightNorth = -std::sin(h);
        inner.append(position(p.east + halfWidth * rightEast, p.north + halfWidth * rightNorth));
        outer.append(position(p.east - halfWidth * rightEast, p.north - halfWidth * rightNorth));
    }
    inner.append(inner.first());
    outer.append(outer.first());
    // A line square to the track, from left to right, reaching 5 m beyond both borders.
    auto across = [&](double lapDistance) {
        const Place p = placeAt(lapDistance);
        const double h = p.headingDegrees * M_PI / 180;
        const double reach = halfWidth + 5;
        return QJsonArray{position(p.east - reach * std::cos(h), p.north + reach * std::sin(h)),
                          position(p.east + reach * std::cos(h), p.north - reach * std::sin(h))};
    };
    QJsonArray features{feature(QStringLiteral("trackinner"), inner), feature(QStringLiteral("trackouter"), outer),
                        feature(QStringLiteral("start"), across(0))};
    // The sectors begin at 0, 1200 and 2400 m, so the line of sector1 coincides with start.
    for (int sector = 0; sector < 3; ++sector)
        features.append(feature(QStringLiteral("sector%1").arg(sector + 1), across(m_lapLength * sector / 3)));
    const QJsonObject root{
        {QStringLiteral("type"), QStringLiteral("FeatureCollection")},
        {QStringLiteral("name"), QStringLiteral("Pellaris Sample Circuit")},
        {QStringLiteral("header"),
         QJsonObject{{QStringLiteral("loop"), true}, {QStringLiteral("clockwise"), true}, {QStringLiteral("default"), false}}},
        {QStringLiteral("description"),
         QJsonObject{{QStringLiteral("country"), QStringLiteral("Switzerland")},
                     {QStringLiteral("description"), QStringLiteral("The circuit of the generated sample session")}}},
        {QStringLiteral("features"), features},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QList<Channel> RaceSession::channels()
{
    struct Use
    {
        KavoriId::Raw id;
        Signal signal;
        int periodMs;
        double noise;
    };
    // Several ids may share a signal, as the two throttles do, and then differ only in noise. An
    // id must also exist in the channel table, which supplies its name, units and decimals.
    static const Use uses[] = {
        {0x00001FA4, Signal::Latitude, 50, 1e-6},
        {0x00001FA5, Signal::Longitude, 50, 1e-6},
        {0x00001FA6, Signal::Heading, 50, 0.2},
        {0x00001FA7, Signal::Altitude, 100, 0.3},
        {0x0100078C, Signal::VehicleSpeed, 20, 0.2},
        {0x01000090, Signal::GroundSpeed, 100, 0.3},
        {0x01010096, Signal::WheelSpeedFrontLeft, 20, 0.3},
        {0x01020096, Signal::WheelSpeedFrontRight, 20, 0.3},
        {0x01030096, Signal::WheelSpeedRearLeft, 20, 0.3},
        {0x01040096, Signal::WheelSpeedRearRight, 20, 0.3},
        {0x01000064, Signal::EngineSpeed, 10, 25},
        {0x0101006A, Signal::Throttle, 10, 0.3},
        {0x0102006A, Signal::Throttle, 10, 0.5},
        {0x01010078, Signal::BrakePressureFront, 10, 0.4},
        {0x01020078, Signal::BrakePressureRear, 10, 0.3},
        {0x0100046A, Signal::Gear, 20, 0},
        {0x0100046B, Signal::SteeringAngle, 20, 1.5},
        {0x010000A1, Signal::LateralAcceleration, 10, 0.05},
        {0x0100048A, Signal::LongitudinalAcceleration, 10, 0.05},
        {0x0100048B, Signal::VerticalAcceleration, 1, 0.12},
        {0x0101008C, Signal::Lambda, 20, 0.01},
        {0x01000456, Signal::CoolantTemperature, 1000, 0.2},
        {0x01000457, Signal::OilTemperature, 1000, 0.2},
        {0x01000458, Signal::OilPressure, 20, 0.05},
        {0x01000459, Signal::FuelPressure, 50, 0.03},
        {0x0100045A, Signal::ManifoldPressure, 10, 0.6},
        {0x0100045B, Signal::IntakeAirTemperature, 1000, 0.2},
        {0x0100045C, Signal::BatteryVoltage, 1000, 0.05},
        {0x0100045D, Signal::IgnitionTiming, 20, 0.3},
        {0x0100045E, Signal::ExhaustGasTemperature, 100, 4},
        {0x0100045F, Signal::FuelLevel, 1000, 0.1},
    };
    QHash<KavoriId::Raw, ChannelTable::Row> table;
    for (const ChannelTable::Row &row : ChannelTable::parse(QString::fromUtf8(channelTableText())))
        table.insert(row.id, row);
    QList<Channel> channels;
    for (const Use &use : uses) {
        const ChannelTable::Row row = table.value(use.id);
        // value() returns an empty row for an unknown id. A debug build stops here; with
        // assertions off, the channel would go out without a name.
        Q_ASSERT_X(!row.name.isEmpty(), "RaceSession::channels", "a race channel missing from the channel table");
        Channel c;
        c.id = KavoriId(KavoriId::Raw(use.id));
        c.name = row.name;
        c.units = row.units;
        c.decimals = row.decimals;
        c.periodMs = use.periodMs;
        // For a race channel the amplitude is the size of its noise, since the signal itself comes
        // from value().
        c.amplitude = use.noise;
        c.signal = use.signal;
        channels.append(c);
    }
    return channels;
}

} // namespace LogSynth
