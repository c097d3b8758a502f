/*
 * Times the rebuilding of scatter and histogram plots, and the painting state of the scatter
 * chrome, on synthetic data held in memory. The two plot benchmarks make bars with samples(), put
 * them in a FilledPresenter under one shared lap and window, and attach a plot to its presenter.
 * Before their loops they check how much the plot gathered, so an empty plot cannot pass as a fast
 * one. The chrome benchmark skips the plot and passes ready-made markers to the chrome directly.
 */
#include "filledpresenter.h"
#include "histogramplot.h"
#include "scatterplot.h"
#include "scatterplotchrome.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The same identifier must go to showLaps(), setReference() and setBars(), as it ties the bars to
// the lap on show.
const LapIdentifier lap(QStringLiteral("/logs/bench.kalog"), 1);

// `count` samples over [0, span], four to a bar, a wave with some noise.
QList<LogBar> samples(qint64 count, double span, double amplitude, double phase)
{
    QList<LogBar> bars;
    bars.reserve(count / 4 + 1);
    for (qint64 i = 0; i < count; i += 4) {
        LogBar bar;
        // The last bar is shorter when count is not a multiple of four: 10 samples give bars of 4,
        // 4 and 2. The outer condition guarantees at least one point, so first() and last() below
        // are valid.
        for (qint64 j = i; j < std::min(count, i + 4); ++j) {
            // Dividing by count rather than count - 1 keeps the last sample one step short of
            // span: with 100,000 samples over 3,600 it lies at 3,599.964.
            const double x = span * double(j) / double(count);
            // The noise takes whole values from -6 to 6 and repeats every 13 samples; it depends
            // only on j, so every run sees the same data.
            bar.addPoint({x, amplitude * std::sin(x * 0.05 + phase) + double((j * 7) % 13) - 6});
        }
        bar.xStart = bar.points().first().x();
        bar.xEnd = bar.points().last().x();
        bars.append(bar);
    }
    return bars;
}

PlotChannelSettings channel(KavoriId::Raw id)
{
    PlotChannelSettings settings;
    settings.channelID = id;
    return settings;
}

// One reference lap: the x channel drives, y has half and the colour channel a tenth of its
// samples; lines and soft points on (so the chrome paints no markers).
// Gathering and the vertex streams alone; with `whole`, the whole rebuild with layout and chrome.
void scatterRebuild(benchmark::State &state, bool whole)
{
    const qint64 driver = state.range(0);
    const bool colour = state.range(1) != 0;
    FilledPresenter data;
    data.showLaps({{lap, 0}});
    data.setReference(lap);
    const double span = 3600;
    // Channel 1 is x, 2 is y and 3 is the colour. For 1,000,000 driver samples the other two have
    // 500,000 and 100,000, so the plot has to match channels of unequal rates.
    const ChannelIDToBars bars{{KavoriId(1), samples(driver, span, 100, 0)},
                               {KavoriId(2), samples(driver / 2, span, 50, 1)},
                               {KavoriId(3), samples(driver / 10, span, 80, 2)}};
    data.setBars(lap, bars, bars);
    data.setWindow(0, span);
    ScatterPlot plot;
    plot.setSize(QSizeF(1200, 800));
    plot.set_drawConnectingLines(true);
    plot.set_softFalloff(true);
    // The two stops at -80 and 80 match the amplitude of the colour channel's wave, so its values
    // use the whole range from blue to red.
    PlotColorPoint low;
    low.value = -80;
    low.color = QStringLiteral("blue");
    PlotColorPoint high;
    high.value = 80;
    high.color = QStringLiteral("red");
    plot.set_colorPoints({low, high});
    plot.set_dataSource(&data.presenter);
    PlotChannelSettingsList settings{channel(1), channel(2)};
    // The third entry is what turns colouring on; without it the plot gets only x and y, though
    // the colour bars are still in the presenter.
    if (colour)
        settings.append(channel(3));
    plot.set_channelSettings(settings);
    // At least nine tenths of the driver's samples must have become markers, for example 90,000 of
    // 100,000; otherwise the figure would describe less work than its name says.
    if (plot.markers().size() < driver * 9 / 10) {
        state.SkipWithError("the plot gathered too few points");
        return;
    }
    // The vectors keep their storage between builds, as the plot's frames lend theirs.
    ScatterFrameData frame;
    for (auto _ : state) {
        if (whole) {
            plot.requestRebuild();
        } else {
            frame.lineVertices.clear();
            frame.softPointVertices.clear();
            plot.encodeTraces(frame);
            benchmark::DoNotOptimize(frame.lineVertices.data());
        }
    }
    // Time per million driver points.
    state.counters["ms_per_million_points"] = benchmark::Counter(
        double(state.iterations()) * double(driver) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ScatterGatherAndStreams(benchmark::State &state)
{
    scatterRebuild(state, false);
}
void BM_ScatterWholeRebuild(benchmark::State &state)
{
    scatterRebuild(state, true);
}
BENCHMARK(BM_ScatterWholeRebuild)->Args({100000, 1})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatterGatherAndStreams)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

// The chrome's cached image with 100k markers of a few colours and shapes.
void BM_ScatterChromeImage(benchmark::State &state)
{
    FilledPresenter data;
    ScatterPlotChrome chrome;
    chrome.setSize(QSizeF(1200, 800));
    LinePlotDrawing::PlotDrawingInformation info;
    // The area spans x from 60 to 1,100 and y from 10 to 750. The markers below stay within 80 to
    // 1,080 and 20 to 740, so all their centres lie inside it.
    info.dataArea = QRect(60, 10, 1040, 740);
    QList<ScatterMarker> markers;
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 100000; ++i) {
        const double t = i * 0.001;
        // The colour changes every 2,000 markers and the shape every 25,000. Marker 26,000 gets
        // colour 13 % 4 = 1, green, and shape 4.
        markers.append({float(580 + 500 * std::sin(t * 3.1)), float(380 + 360 * std::cos(t * 1.7)),
                        colours.at((i / 2000) % colours.size()), (i / 25000) % 2 == 0 ? 0 : 4});
    }
    for (auto _ : state)
        chrome.setChromeState(info, &data.presenter, KavoriId(1), KavoriId(2), KavoriId(3), false, {}, {}, Qt::white,
                              QFont(), QFont(), {}, {}, {}, markers, false);
}
BENCHMARK(BM_ScatterChromeImage)->Unit(benchmark::kMillisecond);

// 20 channels over a one-hour window sampled at 100 Hz, one lap.
void BM_HistogramRebuild(benchmark::State &state)
{
    constexpr int channels = 20;
    constexpr qint64 perChannel = 3600 * 100;
    FilledPresenter data;
    data.showLaps({{lap, 0}});
    ChannelIDToBars bars;
    PlotChannelSettingsList settings;
    for (int c = 1; c <= channels; ++c) {
        // The channel number is also the phase of its wave, so the 20 channels do not hold
        // identical values.
        bars.insert(KavoriId(KavoriId::Raw(c)), samples(perChannel, 3600, 90, c));
        settings.append(channel(KavoriId::Raw(c)));
    }
    data.setBars(lap, bars, bars);
    data.setWindow(0, 3600);
    HistogramPlot plot;
    plot.set_dataSource(&data.presenter);
    plot.set_channelSettings(settings);
    // Adds up the samples in all sections of all channels, from the results the plot already has
    // before the loop. It is both the check below and the divisor of the time per sample.
    qint64 counted = 0;
    for (const HistogramPlot::ChannelHistogram &entry : plot.results())
        for (const HistogramPlot::SectionHistogram &section : entry.sections)
            counted += section.result.sampleCount;
    // A complete plot counts at least 20 x 360,000 = 7,200,000 samples.
    if (counted < channels * perChannel) {
        state.SkipWithError("the plot counted too few samples");
        return;
    }
    for (auto _ : state)
        plot.rebuildNow();
    // Time per counted sample.
    state.counters["ns_per_sample"] = benchmark::Counter(double(state.iterations()) * double(counted),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HistogramRebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is made, because its constructor picks the
    // platform plugin. Offscreen lets the plots run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
