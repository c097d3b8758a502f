#include "bossmodelfilter.h"

#include <QCoreApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Channel-like names: a few shared words in many combinations, as a channel database has.
std::unique_ptr<QStandardItemModel> channelRows(int count)
{
    static const std::array<const char *, 10> first{"Engine", "Oil", "Fuel", "Coolant", "Wheel",
                                                    "Brake", "Throttle", "Gear", "Lambda", "Boost"};
    static const std::array<const char *, 8> second{"Speed", "Pressure", "Temp", "Position",
                                                    "Target", "Error", "Flow", "Limit"};
    auto model = std::make_unique<QStandardItemModel>();
    model->setItemRoleNames({{Qt::UserRole, "name"}});
    for (int i = 0; i < count; ++i) {
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(first[size_t(i) % first.size()]),
                               QLatin1String(second[size_t(i / 10) % second.size()]))
                          .arg(i / 80),
                      Qt::UserRole);
        model->appendRow(item);
    }
    return model;
}

// One debounced pass of the filter: refilter and resort 5,000 rows for a typed pattern.
void BM_TypeAheadFilter(benchmark::State &state, const char *pattern)
{
    auto source = channelRows(5000);
    BossModelFilter filter;
    filter.set_filterTextRoleName(QStringLiteral("name"));
    filter.setSourceModel(source.get());
    filter.set_pattern(QString::fromLatin1(pattern));
    for (auto _ : state) {
        filter.invalidate();
        benchmark::DoNotOptimize(filter.rowCount());
    }
    state.counters["shown"] = filter.rowCount();
}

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
