/*
 * Times how long the filter model takes to work through 5,000 generated channel names for a fixed
 * search text. Records feed a ChannelListModel, which is the source of the filter, and each
 * iteration invalidates the filter and asks for its row count. No event loop runs, so the timed
 * pass is started directly and not by the debounce timer.
 */
#include "bossmodelfilter.h"
#include "channellistmodel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Channel names as a channel database has them: a few shared words in many combinations.
QList<ChannelRecord> channelRecords(int count)
{
    static const std::array<const char *, 10> first{"Engine", "Oil",      "Fuel", "Coolant", "Wheel",
                                                    "Brake",  "Throttle", "Gear", "Lambda",  "Boost"};
    static const std::array<const char *, 8> second{"Speed",  "Pressure", "Temp", "Position",
                                                    "Target", "Error",    "Flow", "Limit"};
    QList<ChannelRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        ChannelRecord record;
        record.channelId = KavoriId::Raw(0x01000000u + uint(i));
        // The three parts together are unique to each i: 83 gives first[3], second[0] and 83 / 80,
        // so "Coolant Speed 1".
        record.name = QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(first[size_t(i) % first.size()]),
                               QLatin1String(second[size_t(i / 10) % second.size()]))
                          .arg(i / 80);
        records.append(record);
    }
    return records;
}

// One debounced pass of the filter: refilter and resort 5,000 rows for a typed pattern.
void BM_TypeAheadFilter(benchmark::State &state, const char *pattern)
{
    // The model is given a pointer to this list, so the list is declared first and outlives it.
    const QList<ChannelRecord> records = channelRecords(5000);
    ChannelListModel channels;
    channels.setChannels(&records);
    BossModelFilter filter;
    filter.set_filterTextRoleName(QStringLiteral("name"));
    filter.setSourceModel(&channels);
    filter.set_pattern(QString::fromLatin1(pattern));
    for (auto _ : state) {
        filter.invalidate();
        // Reading the row count inside the loop also charges the pass for any work the filter puts
        // off until it is asked.
        benchmark::DoNotOptimize(filter.rowCount());
    }
    state.counters["shown"] = filter.rowCount();
}

// Of the 5,000 names, 500 start with "Oil", 63 with "Engine Speed" and none contains "zz"; the
// "shown" counter gives the rows the filter really kept.
BENCHMARK_CAPTURE(BM_TypeAheadFilter, one_word, "oil")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeAheadFilter, two_words, "eng sp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeAheadFilter, no_match, "zz")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The filter's debounce timer needs an event dispatcher.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
