/*
 * Measures how long the validator takes to search a large configuration for conflicts and to
 * classify a single field path. Both benchmarks build their validator and input before the timed
 * loop, so only the queries are counted.
 */
#include <outputchannelconflictvalidator.h>
#include <outputchanneldocuments.h>

#include "outputchannel_test.pb.h"

#include <benchmark/benchmark.h>

namespace {

OutputChannelConflictValidator dashValidator()
{
    OutputChannelConflictValidator validator;
    // Without the tables the timings would mean nothing, so a failed build ends the program.
    if (!validator.buildWriterTables(outputChannelProfilesPath(), outputChannelWritersDashPath(),
                                     QStringLiteral("DashFunctionConfig")))
        std::abort();
    return validator;
}

// 10,000 receive signals: 4 buses, 5 groups each, 25 messages of 20 signals, every hundredth
// signal on a channel another signal uses as well.
pellaris::test::DashFunctionConfig canConfig()
{
    pellaris::test::DashFunctionConfig config;
    uint32_t next = 0x01200000;
    for (int b = 0; b < 4; ++b) {
        auto *bus = config.add_canbuses();
        bus->set_address("can" + std::to_string(b));
        bus->set_name("Bus " + std::to_string(b));
        for (int g = 0; g < 5; ++g) {
            auto *group = bus->add_receivegroups();
            group->set_name("Group " + std::to_string(g));
            for (int m = 0; m < 25; ++m) {
                auto *message = group->add_configs();
                message->set_canid(0x100 + m);
                for (int s = 0; s < 20; ++s) {
                    auto *signal = message->add_signalconfigs();
                    signal->set_bitstart(s * 3);
                    // next is unique per signal, except that multiples of 100 are mapped onto
                    // seven channels from 0x01100000 up, below the unique range. The first is
                    // 18874400: 188744 % 7 = 3, giving 0x01100003. In total 100 signals share the
                    // seven channels, 14 or 15 on each.
                    signal->set_channelid(next % 100 == 0 ? 0x01100000 + next / 100 % 7 : next);
                    ++next;
                }
            }
        }
    }
    return config;
}

void BM_FindConflictsOf10000CanSignals(benchmark::State &state)
{
    const OutputChannelConflictValidator validator = dashValidator();
    const auto config = canConfig();
    for (auto _ : state)
        benchmark::DoNotOptimize(validator.findConflicts(config));
    // The label is only printed beside the result; nothing here enforces the target.
    state.SetLabel("target: under 100 ms");
}
BENCHMARK(BM_FindConflictsOf10000CanSignals)->Unit(benchmark::kMillisecond);

void BM_IsWriterField(benchmark::State &state)
{
    const OutputChannelConflictValidator validator = dashValidator();
    // The indices are the last ones canConfig would produce, for example bus 3 of 4 and signal 19
    // of 20.
    const QStringList paths = {QStringLiteral("canBuses[3].receiveGroups[4].configs[24].signalConfigs[19].channelId"),
                               QStringLiteral("alarms.alarms[7].outputStatusChannelId"),
                               QStringLiteral("canBuses[3].receiveGroups[4].configs[24].signalConfigs[19].bitStart")};
    // Cycles through the three paths, so the reported time is their average.
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(validator.isWriterField(paths.at(i++ % paths.size())));
    state.SetLabel("target: under 5 us");
}
BENCHMARK(BM_IsWriterField)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
