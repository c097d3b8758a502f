#include "aes.h"
#include "packcontainer.h"
#include "packkeys.h"
#include "packtestkeys.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Configuration-like data: words from a small vocabulary, so LZ4 finds some but not all repeats.
QByteArray payloadOf(int size)
{
    static const char *const words[] = {"channel", "gain", "offset", "table", "rpm", "lambda", "0.125",
                                        "true",    "name", "units", "1500",  "ms",  "kPa",    "\n"};
    QRandomGenerator random(42);
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size) {
        out += words[random.bounded(int(std::size(words)))];
        out += char('a' + random.bounded(26));
    }
    out.truncate(size);
    return out;
}

const std::uint8_t *bytes(const QByteArray &array)
{
    return reinterpret_cast<const std::uint8_t *>(array.constData());
}

std::uint8_t *bytes(QByteArray &array)
{
    return reinterpret_cast<std::uint8_t *>(array.data());
}

void setBytes(benchmark::State &state, const QByteArray &payload)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(payload.size()));
}

void BM_Pack(benchmark::State &state)
{
    setPackKeys(packTestKeys());
    const QByteArray payload = payloadOf(int(state.range(0)));
    QByteArray out(packedBound(bytes(payload), std::uint32_t(payload.size())), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(packBuffer(bytes(payload), std::uint32_t(payload.size()), bytes(out),
                                            std::uint32_t(out.size())));
    setBytes(state, payload);
}

void BM_Unpack(benchmark::State &state)
{
    setPackKeys(packTestKeys());
    const QByteArray payload = payloadOf(int(state.range(0)));
    const QByteArray packed = packBytes(payload);
    QByteArray work = packed;
    QByteArray plain(payload.size(), '\0');
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), packed.constData(), std::size_t(packed.size()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(verifyPackedTag(bytes(work), std::uint32_t(work.size())));
        benchmark::DoNotOptimize(
            unpackBuffer(bytes(work), std::uint32_t(work.size()), bytes(plain), std::uint32_t(plain.size())));
    }
    setBytes(state, payload);
}

void BM_OurAesCtr(benchmark::State &state)
{
    QByteArray data = payloadOf(int(state.range(0)));
    AesContext ctx;
    const std::uint8_t key[16] = {1, 2, 3}, iv[16] = {4, 5, 6};
    aesInitWithIv(ctx, key, iv);
    for (auto _ : state)
        aesCtrXcrypt(ctx, bytes(data), std::size_t(data.size()));
    setBytes(state, data);
}

void BM_OpenSslAesCtr(benchmark::State &state)
{
    const QByteArray data = payloadOf(int(state.range(0)));
    QByteArray out(data.size(), '\0');
    const std::uint8_t key[16] = {1, 2, 3}, iv[16] = {4, 5, 6};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key, iv);
    int written = 0;
    for (auto _ : state)
        EVP_EncryptUpdate(ctx, bytes(out), &written, bytes(data), int(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    setBytes(state, data);
}

void BM_OpenSslSha256(benchmark::State &state)
{
    const QByteArray data = payloadOf(int(state.range(0)));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state)
        benchmark::DoNotOptimize(SHA256(bytes(data), std::size_t(data.size()), digest));
    setBytes(state, data);
}

BENCHMARK(BM_Pack)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Unpack)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_OurAesCtr)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_OpenSslAesCtr)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_OpenSslSha256)->Arg(4096)->Arg(1 << 20);

// Keeps each run's time per iteration so the ratios against OpenSSL can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &run : reports)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(reports);
    }

    void printRatios() const
    {
        std::printf("\nTime ratios on the same bytes (above 1: slower than OpenSSL)\n");
        for (const char *size : {"4096", "1048576"}) {
            for (const char *ours : {"BM_Pack", "BM_Unpack", "BM_OurAesCtr"}) {
                for (const char *theirs : {"BM_OpenSslAesCtr", "BM_OpenSslSha256"}) {
                    const auto a = times.find(std::string(ours) + "/" + size);
                    const auto b = times.find(std::string(theirs) + "/" + size);
                    if (a != times.end() && b != times.end() && b->second > 0)
                        std::printf("%-14s / %-18s %8s bytes: %7.2f\n", ours, theirs, size, a->second / b->second);
                }
            }
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
