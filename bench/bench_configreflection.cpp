#include "configdifferencereporter.h"
#include "messages.pb.h"
#include "protobufreflection.h"

#include <google/protobuf/descriptor.h>

#include <benchmark/benchmark.h>

namespace {

api::Table tableOf(int rows, int columns)
{
    api::Table table;
    table.set_rowcount(rows);
    table.set_columncount(columns);
    for (int c = 0; c < columns; ++c)
        table.add_columnheaders(c * 500.0);
    for (int r = 0; r < rows; ++r) {
        table.add_rowheaders(r * 0.1);
        auto *row = table.add_rows();
        for (int c = 0; c < columns; ++c)
            row->add_columns(r * 0.25 + c);
    }
    return table;
}

// What the table model does after each data change: compare its cached copy with the live table.
// Target: under 5 ms for 100 x 100 cells and one edited cell.
void BM_TableDifferenceAfterOneEdit(benchmark::State &state)
{
    const int size = int(state.range(0));
    const api::Table cached = tableOf(size, size);
    api::Table live = cached;
    live.mutable_rows(size / 2)->set_columns(size / 3, -1.0);
    qsizetype found = 0;
    for (auto _ : state) {
        google::protobuf::util::MessageDifferencer differencer;
        ConfigDifferenceReporter reporter;
        differencer.ReportDifferencesTo(&reporter);
        differencer.Compare(cached, live);
        found = reporter.modifiedPaths().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["modified"] = double(found);
}

// A repeated message field read whole: each element becomes a hash through the JSON printer.
// Target: under 50 ms for 1,000 elements.
void BM_FieldValueOfMessageElements(benchmark::State &state)
{
    const int count = int(state.range(0));
    api::Channels channels;
    for (int i = 0; i < count; ++i) {
        auto *channel = channels.add_channels();
        channel->set_id(0x10000000u + uint32_t(i));
        channel->set_name("User channel " + std::to_string(i));
        channel->set_abbreviation("UC" + std::to_string(i));
        channel->set_units("kPa");
    }
    const auto *field = channels.GetDescriptor()->FindFieldByName("channels");
    qsizetype elements = 0;
    for (auto _ : state) {
        const QVariant value = fieldValue(&channels, field);
        elements = value.toList().size();
        benchmark::DoNotOptimize(elements);
    }
    state.counters["elements"] = double(elements);
}

BENCHMARK(BM_TableDifferenceAfterOneEdit)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldValueOfMessageElements)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
