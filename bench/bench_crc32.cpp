// CRC-32 over a log's bytes: Crc32::update (what the readers call), our eight-table road alone,
// zlib's crc32() and libdeflate's, on one large buffer (a whole block body) and on 8-byte pieces
// (the small fields checked one by one), and over a range of sizes to show where the roads cross.
#include "crc32.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr size_t kLarge = size_t(64) << 20;
constexpr size_t kPiece = 8;
// The pieces run over a buffer that stays in cache, so the figure is the call's cost.
constexpr size_t kPiecesBytes = size_t(64) << 10;

const std::vector<uint8_t> &randomBytes()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kLarge);
        std::mt19937_64 random(7);
        for (auto &b : d)
            b = uint8_t(random());
        return d;
    }();

    return data;
}

uint32_t ours(uint32_t crc, const uint8_t *p, size_t n)
{
    return Crc32::update(crc, p, n);
}

uint32_t table(uint32_t crc, const uint8_t *p, size_t n)
{
    return Crc32::updateByTable(crc, p, n);
}

uint32_t zlibs(uint32_t crc, const uint8_t *p, size_t n)
{
    return uint32_t(crc32_z(crc, p, n));
}

uint32_t libdeflates(uint32_t crc, const uint8_t *p, size_t n)
{
    return libdeflate_crc32(crc, p, n);
}

template<uint32_t (*F)(uint32_t, const uint8_t *, size_t)>
void BM_Large(benchmark::State &state)
{
    const std::vector<uint8_t> &data = randomBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(F(0, data.data(), kLarge));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLarge));
}

template<uint32_t (*F)(uint32_t, const uint8_t *, size_t)>
void BM_Pieces(benchmark::State &state)
{
    const std::vector<uint8_t> &data = randomBytes();
    for (auto _ : state) {
        uint32_t crc = 0;
        for (size_t at = 0; at < kPiecesBytes; at += kPiece)
            crc ^= F(0, data.data() + at, kPiece);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPiecesBytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPiecesBytes / kPiece));
}

// One call over a piece of the given size, repeated over a cached buffer: where the roads cross.
template<uint32_t (*F)(uint32_t, const uint8_t *, size_t)>
void BM_Size(benchmark::State &state)
{
    const std::vector<uint8_t> &data = randomBytes();
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        uint32_t crc = 0;
        for (size_t at = 0; at + size <= kPiecesBytes; at += size)
            crc ^= F(0, data.data() + at, size);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPiecesBytes / size * size));
}

} // namespace

BENCHMARK(BM_Large<ours>)->Name("crc32/64MiB/Crc32")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large<table>)->Name("crc32/64MiB/table")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large<zlibs>)->Name("crc32/64MiB/zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large<libdeflates>)->Name("crc32/64MiB/libdeflate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pieces<ours>)->Name("crc32/8B/Crc32")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pieces<table>)->Name("crc32/8B/table")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pieces<zlibs>)->Name("crc32/8B/zlib")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pieces<libdeflates>)->Name("crc32/8B/libdeflate")->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Size<table>)->Name("crc32/size/table")->RangeMultiplier(2)->Range(16, 4096);
BENCHMARK(BM_Size<libdeflates>)->Name("crc32/size/libdeflate")->RangeMultiplier(2)->Range(16, 4096);

BENCHMARK_MAIN();
