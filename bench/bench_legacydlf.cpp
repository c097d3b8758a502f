// Reading a legacy data-log file from memory: 200 channels of 60,000 samples (about 48 MB
// unpacked), written by the tests' own writer. Target: under 250 ms a read.
#include "legacydlf.h"

#include "dlfbuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Mostly analogue channels with noise (few zero bytes, packed near 1:1), a quarter of them
// switched-off channels that hold 0 (long zero runs) and some stepped ones.
QByteArray recording(int channels, int samples)
{
    std::vector<int64_t> times(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        times[size_t(i)] = 1700000000000 + int64_t(i) * 20;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.5f);
    std::vector<std::pair<uint32_t, std::vector<float>>> series(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        auto &[id, values] = series[size_t(c)];
        id = 0x100 + uint32_t(c);
        values.resize(size_t(samples));
        for (int i = 0; i < samples; ++i) {
            float v = 0.0f;
            if (c % 4 == 1)
                v = float((i / 3000) % 6 + 1);
            else if (c % 4 != 0)
                v = 90.0f + 40.0f * float(std::sin(i * 0.001 * (c + 1))) + noise(random);
            values[size_t(i)] = v;
        }
    }
    return dlfbuilder::pack(dlfbuilder::dataLog(times, series));
}

void BM_ReadLegacyDlf(benchmark::State &state)
{
    const int channels = 200;
    const int samples = 60000;
    const QByteArray file = recording(channels, samples);
    DataLog log;
    for (auto _ : state) {
        const bool ok = readLegacyDlf(file.constData(), size_t(file.size()), log);
        if (!ok || log.channels.size() != size_t(channels)) {
            state.SkipWithError("the recording did not read back");
            break;
        }
        benchmark::DoNotOptimize(log.channels.back().values.data());
    }
    const double unpacked = double(samples) * 8 + double(channels) * (16 + double(samples) * 4);
    state.counters["packed_MB"] = double(file.size()) / 1e6;
    state.counters["unpacked_MB"] = unpacked / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(unpacked));
    state.SetLabel("target < 250 ms");
}
BENCHMARK(BM_ReadLegacyDlf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
