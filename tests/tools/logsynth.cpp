/*
 * Builds a repeatable synthetic log and encodes it in several file formats. The Generator
 * constructor settles the channel list and the duration; after that nothing is mutated, and each
 * sample is computed afresh from its tick and channel. The encoders pull samples through
 * forEachSample, so the same generator gives them the same values in the same order. Those that
 * build frames or rows rely on that time order to know when one is complete. The sample counts and
 * sizes are worked out arithmetically, without producing a value, and must agree with what
 * forEachSample visits.
 */
#include "logsynth.h"

#include "racesession.h"

#include "framedrecordstream.h"
#include "kalogwriter.h"
#include "log.pb.h"
#include "log22format.h"
#include "log22writer.h"
#include "logmessage.h"
#include "zipfixtures.h"

#include <QDebug>

#include <lz4frame.h>

#include <QBuffer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <utility>

namespace LogSynth {

namespace {

// Periods in milliseconds and how many of every 200 channels run at each: about 95 Hz on average.
struct RateShare
{
    int periodMs;
    int perTwoHundred;
};
// The shares add up to 200, so a spec of 200 channels gets exactly these counts; the constructor
// rounds them for other sizes.
constexpr RateShare kRates[] = {{1, 5}, {2, 12}, {10, 40}, {20, 63}, {100, 80}};

const char *const kUnits[] = {"rpm", "kPa", "°C", "V", "%", "km/h", "lambda", "deg"};

// Stateless bit mixer: neighbouring inputs give unrelated outputs, and unsigned overflow simply
// wraps. Having no state lets valueAt draw its noise in any order and still repeat it.
uint64_t splitmix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

// Channels come from the race session or from seeded random draws, with the extra channels
// appended as given in both cases. Their positions in the list are the channel indexes that
// forEachSample hands out.
Generator::Generator(const Spec &spec) : m_spec(spec)
{
    if (spec.shape == Shape::Race) {
        m_race = std::make_shared<const RaceSession>(spec.laps, spec.seed);
        // The stored spec takes the shorter of the two lengths, so the tick loops, the counts and
        // spec() all see the real duration rather than the requested one.
        m_spec.durationSeconds = std::min(spec.durationSeconds, m_race->durationSeconds());
        m_channels = RaceSession::channels() + spec.extraChannels;
        return;
    }
    // One engine feeds every draw below in sequence, so adding, removing or reordering a draw
    // changes the channels that follow for the same seed.
    std::mt19937 random(spec.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    int made = 0;
    for (const RateShare &rate : kRates) {
        // Rounds each share up so that small specs still get the fast rates, while the cap on made
        // keeps the total exact. For 10 channels the counts come to 1, 1, 2, 4 and 4, and the cap
        // cuts the last to 2.
        const int count = (rate.perTwoHundred * spec.channelCount + 199) / 200;
        for (int i = 0; i < count && made < spec.channelCount; ++i, ++made) {
            Channel c;
            // Catalogue-style identities: version bit, base identifiers from 100 up.
            c.id = KavoriId(KavoriId::Raw((1u << 24) | uint32_t(100 + made)));
            c.name = QStringLiteral("Channel %1").arg(made + 1);
            c.units = QString::fromUtf8(kUnits[made % 8]);
            c.periodMs = rate.periodMs;
            // The remainder keeps the phase below the period, which the sample test in
            // forEachSample depends on.
            c.phaseMs = int(random() % uint32_t(rate.periodMs));
            c.decimals = int(random() % 4);
            c.amplitude = 1 + 999 * unit(random);
            c.offset = c.amplitude * (unit(random) - 0.5);
            c.cycleSeconds = 0.5 + 60 * unit(random);
            m_channels.append(c);
        }
    }
    m_channels += spec.extraChannels;
}

double Generator::valueAt(int channel, uint64_t tick) const
{
    const Channel &c = m_channels.at(channel);
    const double t = double(tick) / 1000.0;
    // Noise runs from -0.5 to 0.499 and depends on the tick and channel index alone, so the spec's
    // seed does not alter it.
    const double noise = double(splitmix(tick * 1315423911ull + uint64_t(channel)) % 1000) / 1000.0 - 0.5;
    double v = 0;
    // A race quantity outside a race session has no car to follow: it is a wave like the rest.
    if (c.signal == Signal::Wave || !m_race) {
        // The noise term stays within half a percent of the amplitude. An amplitude of 0 leaves
        // the bare offset.
        v = c.offset + c.amplitude * std::sin(2 * M_PI * t / c.cycleSeconds) + c.amplitude * 0.01 * noise;
    } else {
        // Doubling the noise makes it span plus or minus one amplitude. The speed test below
        // compares enum positions, so the speed signals must stay contiguous in Signal.
        v = m_race->value(c.signal, t) + 2 * c.amplitude * noise;
        // Pedals and speeds stay within their range however the sensor jitters.
        if (c.signal == Signal::Throttle)
            v = std::clamp(v, 0.0, 100.0);
        else if ((c.signal >= Signal::VehicleSpeed && c.signal <= Signal::WheelSpeedRearRight)
                 || c.signal == Signal::BrakePressureFront || c.signal == Signal::BrakePressureRear)
            v = std::max(0.0, v);
    }
    // Quantising comes last, after noise and limits, so every format encodes the same rounded
    // number: with 2 decimals 12.3456 becomes 1235 / 100, or 12.35.
    const double scale = std::pow(10.0, c.decimals);
    return std::round(v * scale) / scale;
}

// Ticks are the outer loop and channels the inner one, which yields time order with ties in
// channel order. Every channel is tested at every tick, so the cost follows duration times
// channels, not the number of samples.
void Generator::forEachSample(const std::function<void(uint64_t, int, double)> &visit) const
{
    const uint64_t ticks = uint64_t(m_spec.durationSeconds * 1000);
    for (uint64_t tick = 0; tick < ticks; ++tick) {
        for (int i = 0; i < m_channels.size(); ++i) {
            const Channel &c = m_channels.at(i);
            // Requires a period above zero and a phase below it; extra channels must keep to this
            // too, as a remainder never reaches the period.
            if (tick % uint64_t(c.periodMs) == uint64_t(c.phaseMs))
                visit(tick * 1000, i, valueAt(i, tick));
        }
    }
}

// Counts the ticks phase, phase + period and so on below the end, by rounding a division up. With
// 1000 ticks, period 20 and phase 7 it gives 1012 / 20 = 50, the last sample being at 987.
uint64_t Generator::channelSampleCount(const Channel &c) const
{
    const uint64_t ticks = uint64_t(m_spec.durationSeconds * 1000);
    // Without this exit the unsigned subtraction below would wrap to a huge count when the log
    // ends before the first sample.
    if (ticks <= uint64_t(c.phaseMs))
        return 0;
    return (ticks - uint64_t(c.phaseMs) + uint64_t(c.periodMs) - 1) / uint64_t(c.periodMs);
}

uint64_t Generator::sampleCount() const
{
    uint64_t total = 0;
    for (const Channel &c : m_channels)
        total += channelSampleCount(c);
    return total;
}

uint64_t Generator::rawSeriesBytes() const
{
    std::set<std::pair<int, int>> timeLists;
    uint64_t times = 0;
    for (const Channel &c : m_channels) {
        // The insertion succeeds only for the first channel with this period and phase, so a
        // shared time list is counted once. Two such channels of 100 samples give 200 values and
        // 100 times, 2400 bytes.
        if (timeLists.insert({c.periodMs, c.phaseMs}).second)
            times += channelSampleCount(c);
    }
    return (sampleCount() + times) * 8;
}

namespace {

api::LogFileHeader headerFor(const Generator &generator, api::LogCompressionType compression)
{
    api::LogFileHeader header = plainLogFileHeader();
    header.set_compressiontype(compression);
    for (const Channel &c : generator.channels()) {
        auto *info = header.add_channelinfo();
        info->set_id(c.id.raw());
        info->set_name(c.name.toStdString());
        info->set_units(c.units.toStdString());
    }
    return header;
}

std::vector<uint8_t> recordBytes(const Generator &generator)
{
    std::vector<uint8_t> out;
    // Reserving the full size up front avoids regrowing a buffer that can become very large.
    out.reserve(size_t(generator.sampleCount()) * kRecordSize);
    generator.forEachSample([&](uint64_t timeUs, int channel, double value) {
        LogMessage m;
        m.timestamp = double(timeUs);
        m.id = generator.channels().at(channel).id.raw();
        m.value = value;
        m.valid = true;
        appendRecord(out, m);
    });
    return out;
}

QByteArray toByteArray(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

QByteArray framedPlain(const Generator &generator)
{
    std::vector<uint8_t> out;
    appendHeaderRecord(out, headerFor(generator, api::NoCompression));
    const std::vector<uint8_t> records = recordBytes(generator);
    out.insert(out.end(), records.begin(), records.end());
    return toByteArray(out);
}

QByteArray framedLz4(const Generator &generator, bool independentBlocks, int blockKiB)
{
    std::vector<uint8_t> header;
    // The header record stays outside the LZ4 frame, uncompressed, so that a reader can learn the
    // compression type from it first.
    appendHeaderRecord(header, headerFor(generator, api::LZ44KBlock));
    const std::vector<uint8_t> records = recordBytes(generator);
    LZ4F_preferences_t prefs = {};
    // Any size other than 64, 256 or 1024 falls through to 4 MB blocks.
    prefs.frameInfo.blockSizeID = blockKiB == 64 ? LZ4F_max64KB
        : blockKiB == 256                        ? LZ4F_max256KB
        : blockKiB == 1024                       ? LZ4F_max1MB
                                                 : LZ4F_max4MB;
    prefs.frameInfo.blockMode = independentBlocks ? LZ4F_blockIndependent : LZ4F_blockLinked;
    QByteArray out = toByteArray(header);
    const qsizetype start = out.size();
    // Room for the worst case, since the compressor writes straight in behind the header; the
    // resize after it trims to the bytes really written.
    out.resize(start + qsizetype(LZ4F_compressFrameBound(records.size(), &prefs)));
    const size_t n = LZ4F_compressFrame(out.data() + start, size_t(out.size() - start), records.data(), records.size(),
                                        &prefs);
    // LZ4F reports errors through the same return value as the size, so this test must come before
    // n is used as a length.
    if (LZ4F_isError(n))
        return {};
    out.resize(start + qsizetype(n));
    return out;
}

// Counts frames over one cycle and multiplies, instead of walking the whole log. For one channel
// of period 10 and phase 3 over 25 ticks, the cycle is 10 with one frame, two whole cycles give 2,
// and the remaining 5 ticks add one more, for the frames at 3, 13 and 23.
uint64_t log2PlainSize(const Generator &generator)
{
    // Which ticks carry a frame repeats with the least common multiple of the periods.
    const QList<Channel> &channels = generator.channels();
    uint64_t cycle = 1;
    for (const Channel &c : channels)
        cycle = std::lcm(cycle, uint64_t(c.periodMs));
    const uint64_t ticks = uint64_t(generator.spec().durationSeconds * 1000);
    auto hasSample = [&](uint64_t tick) {
        return std::any_of(channels.begin(), channels.end(),
                           [&](const Channel &c) { return tick % uint64_t(c.periodMs) == uint64_t(c.phaseMs); });
    };
    uint64_t perCycle = 0, inRemainder = 0;
    // When the log is shorter than a cycle, no whole cycle counts and each hit falls in the
    // remainder.
    for (uint64_t tick = 0; tick < std::min(cycle, ticks); ++tick) {
        if (hasSample(tick)) {
            ++perCycle;
            inRemainder += tick < ticks % cycle;
        }
    }
    const uint64_t frames = (ticks / cycle) * perCycle + inRemainder;
    return frames * log22::frameHeaderSize + generator.sampleCount() * log22::sampleSize;
}

// Bisects on whole seconds, relying on the payload never shrinking as the duration grows. A
// fractional duration is cut to whole seconds first.
int longestLog2Seconds(const Spec &spec)
{
    auto fits = [&](int seconds) {
        Spec shorter = spec;
        shorter.durationSeconds = seconds;
        return log2PlainSize(Generator(shorter)) <= log22::maxPlainSize;
    };
    int low = 0, high = int(spec.durationSeconds);
    if (fits(high))
        return high;
    // Throughout, low fits and high does not; low starts at 0, which needs no test because an
    // empty log has no payload. From 10 with a true limit of 6, the probes 5, 7 and 6 end at low
    // 6.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

QByteArray compactLog(const Generator &generator, KalogWriter::Compression compression)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    KalogWriter writer(&out, QByteArrayLiteral("synthetic"), compression);
    std::vector<uint32_t> groups;
    for (const Channel &c : generator.channels()) {
        KalogChannelDef def;
        def.channelId = c.id.raw();
        def.decimalPlaces = uint8_t(c.decimals);
        def.name = c.name;
        def.units = c.units;
        // Groups are defined in channel order, so the channel index from forEachSample also picks
        // the group.
        groups.push_back(writer.defineGroup({def}, uint32_t(c.periodMs * 10)));
    }
    generator.forEachSample([&](uint64_t timeUs, int channel, double value) {
        const uint32_t group = groups[size_t(channel)];
        // The value must be set before writeRecord, which then writes the group at this time,
        // converted from microseconds to nanoseconds.
        writer.setValue(group, generator.channels().at(channel).id.raw(), value);
        writer.writeRecord(group, timeUs * 1000);
    });
    if (!writer.finish())
        return {};
    return out.buffer();
}

QByteArray log2File(const Generator &generator)
{
    // Checked before any sample is generated, so an oversized log is refused without the long
    // sample loop.
    const uint64_t plainSize = log2PlainSize(generator);
    if (plainSize > log22::maxPlainSize) {
        qWarning().nospace() << "LogSynth::log2File: the samples take " << plainSize
                             << " bytes of plain payload, more than the " << log22::maxPlainSize
                             << " a log2 file holds; at most " << longestLog2Seconds(generator.spec())
                             << " seconds fit";
        return {};
    }
    // A channel has at most one sample a tick, so the channel count bounds the samples in any
    // frame.
    if (uint64_t(generator.channels().size()) > log22::maxSamplesPerFrame) {
        qWarning() << "LogSynth::log2File: more channels than a frame holds samples";
        return {};
    }
    // One frame a millisecond tick that has samples.
    log22::Writer writer(log22::corvaleProductTag);
    std::vector<log22::Sample> frame;
    uint64_t frameTime = 0;
    // The empty test covers the first sample: if its time is not 0, flush runs before anything has
    // been gathered.
    auto flush = [&] {
        if (!frame.empty())
            writer.addFrame(uint32_t(frameTime / 1000), frame);
        frame.clear();
    };
    generator.forEachSample([&](uint64_t timeUs, int channel, double value) {
        if (timeUs != frameTime)
            flush();
        frameTime = timeUs;
        frame.push_back({generator.channels().at(channel).id.raw(), value});
    });
    // The loop flushes only when the time changes, so the last frame is still pending here.
    flush();
    const std::vector<uint8_t> bytes = writer.save();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray csvText(const Generator &generator)
{
    const QList<Channel> &channels = generator.channels();
    QByteArray text = "Time";
    for (const Channel &c : channels)
        text += ',' + QByteArray::number(c.id.raw());
    text += "\ns";
    for (const Channel &c : channels)
        text += ',' + c.units.toUtf8();
    text += '\n';

    // The row being built: each channel's value this millisecond, if it has one.
    std::vector<double> values(size_t(channels.size()));
    // A separate flag is needed because any number, 0 included, is a valid value and cannot mark
    // an empty field.
    std::vector<char> present(size_t(channels.size()), 0);
    uint64_t rowTime = 0;
    // Tells a row at time 0 from no row at all, since rowTime starts at 0 in both cases.
    bool rowOpen = false;
    char number[64];
    auto append = [&](std::to_chars_result r) { text.append(number, qsizetype(r.ptr - number)); };
    auto flush = [&] {
        if (!rowOpen)
            return;
        // Milliseconds as seconds with three decimals: exact in the text.
        append(std::to_chars(number, number + sizeof number, rowTime / 1000000));
        text += '.';
        // Leading zeros are written by hand: 12034000 microseconds gives 12 whole seconds and ms
        // 34, written as 034, so the field reads 12.034.
        const uint64_t ms = (rowTime / 1000) % 1000;
        number[0] = char('0' + ms / 100), number[1] = char('0' + ms / 10 % 10), number[2] = char('0' + ms % 10);
        text.append(number, 3);
        for (size_t i = 0; i < values.size(); ++i) {
            text += ',';
            if (present[i]) {
                // Fixed notation with the channel's own decimals matches the quantising in valueAt
                // and ignores the locale, so the decimal mark is never a comma.
                append(std::to_chars(number, number + sizeof number, values[i], std::chars_format::fixed,
                                     channels.at(qsizetype(i)).decimals));
                // Clearing the flag leaves this field empty in later rows until the channel has a
                // new sample.
                present[i] = 0;
            }
        }
        text += '\n';
        rowOpen = false;
    };
    generator.forEachSample([&](uint64_t timeUs, int channel, double value) {
        if (timeUs != rowTime)
            flush();
        rowTime = timeUs;
        rowOpen = true;
        values[size_t(channel)] = value;
        present[size_t(channel)] = 1;
    });
    // Writes the last row; with no samples the text ends after its two heading lines.
    flush();
    return text;
}

QByteArray zippedCsv(const Generator &generator, int method)
{
    const QByteArray text = csvText(generator);
    return zipFixtureBytes({{QStringLiteral("log.csv"), text, method, 0, method == 8 ? 6 : 0}}, {});
}

} // namespace LogSynth
