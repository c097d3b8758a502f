/*
 * Times how fast protobuf parses a serialized log header carrying 10 or 500 channel entries. The
 * header is built and serialized before the loop, so its cost stays out of the figure.
 */
#include "log.pb.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

api::LogFileHeader makeHeader(int channels)
{
    api::LogFileHeader header;
    header.set_fileidentity("KAVORILOG");
    header.set_compressiontype(api::NoCompression);
    for (int i = 0; i < channels; ++i) {
        auto *info = header.add_channelinfo();
        // Ids count from 1 but names from 0: id 1 is "Channel 0".
        info->set_id(static_cast<uint32_t>(i + 1));
        info->set_name("Channel " + std::to_string(i));
        info->set_units("kPa");
    }
    return header;
}

// A header with a few hundred channels is parsed once per opened log.
void BM_ParseLogHeader(benchmark::State &state)
{
    const std::string bytes = makeHeader(static_cast<int>(state.range(0))).SerializeAsString();
    for (auto _ : state) {
        // A fresh message each pass keeps one parse from reusing the entries allocated by the
        // last.
        api::LogFileHeader header;
        benchmark::DoNotOptimize(header.ParseFromString(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseLogHeader)->Arg(10)->Arg(500);

} // namespace

BENCHMARK_MAIN();
