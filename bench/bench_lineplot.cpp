// One pan step of a line plot with 20 channels over a 2,000-pixel data area: the coordinating
// item's layout pass, the rebuild of the three series items (reference and two comparisons, each
// with 2,048 bars per channel from a bar pyramid), the renderers taking their frames and the axes
// layer painting into a 2,000 × 600 image. Target: under 4 ms together, an hour-long log within
// twice a minute-long one (cost follows pixels, not samples), with and without unit conversion.
// Also printed: the line vertices per channel, never above 8 × 2,048 + 2 (a stepped channel's
// worst case). The visible window is half or nine tenths of the log; one channel in five is drawn
// as steps, the others point to point.

#include "aggmanager.h"
#include "barpyramid.h"
#include "channelmanager.h"
#include "lineplot.h"
#include "lineplotaxes.h"
#include "lineplotlines.h"
#include "lineplotlinesrenderer.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "src/service/support/channelsfixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

namespace {

constexpr int kChannels = 20;
constexpr int kBars = 2048;
constexpr int kDataWidth = 2000, kHeight = 600;
constexpr double kMinute = 60e6, kHour = 3600e6; // microseconds
constexpr double kSampleStep = 10'000; // 100 Hz

// The CPU time of the calling thread: on a machine shared with other builds, time the thread spent
// waiting for a core is not the plot's cost.
struct ThreadClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static constexpr bool is_steady = true;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
    }
};

class TakingRenderer : public LinePlotLinesRenderer
{
public:
    using LinePlotLinesRenderer::synchronize;
};

struct Scene
{
    Scene(double logLength, bool converted, double windowShare)
        : presenter(nullptr, nullptr, clock, [this] { return std::make_unique<ManualTimer>(&clock); }),
          length(logLength), window(logLength * windowShare)
    {
        if (converted && folder.isValid() && ChannelsFixture::write(folder.filePath(QStringLiteral("c.db")))) {
            manager = std::make_unique<ChannelManager>(QStringLiteral("display_"));
            manager->setChannelsDatabaseFilePath(folder.filePath(QStringLiteral("c.db")));
            manager->setPreferencesDatabaseFilePath(folder.filePath(QStringLiteral("p.db")));
            manager->loadFixedChannelsFromDatabaseFile();
            presenter.channelManager = manager.get();
        }
        for (int c = 0; c < kChannels; ++c) {
            // The first channel is one the database knows, so its conversion to °F is a real one.
            const KavoriId id(c == 0 ? ChannelsFixture::cylinderTemp1 : KavoriId::Raw(0x500 + c));
            BarPyramid &pyramid = pyramids.emplace_back(id, 0, length, AggManager::kBaseBucketCount,
                                                        AggManager::kLevelCount);
            for (double x = 0; x < length; x += kSampleStep)
                pyramid.addSample(QPointF(x, std::sin(x * 1e-6 + c) * 100 + std::fmod(x * 7e-4, 13.0)));
            pyramid.buildCoarserLevels();
            PlotChannelSettings entry;
            entry.channelID = id.raw();
            entry.highlighted = c == 1;
            entry.unitsId = converted ? ChannelsFixture::fahrenheit : 0;
            settings.append(entry);
            // As in a log's channel database: most channels are joined point to point, switches
            // and gears (one in five here) are drawn as steps.
            ChannelProperties record;
            record.name = QStringLiteral("Channel %1").arg(c);
            record.interpolate = c % 5 != 4;
            properties.insert(id, record);
        }

        LapIDToInt markers;
        for (int section = 0; section < 3; ++section) {
            laps.append(LapIdentifier{QStringLiteral("/logs/bench%1.klo").arg(section), 1});
            markers.insert(laps.last(), section);
        }
        QMetaObject::invokeMethod(&presenter, "onChannelPropertiesChanged", Qt::DirectConnection,
                                  Q_ARG(ChannelIdToProperties, properties));
        QMetaObject::invokeMethod(&presenter, "onFileSummariesChanged", Qt::DirectConnection,
                                  Q_ARG(QList<LogFileSummary>, {}), Q_ARG(LapIDToInt, markers),
                                  Q_ARG(QSet<LapIdentifier>, {}));
        moveWindow(0);

        QObject::connect(&plot, &LinePlot::plotDrawingInformationChanged, [this] { layoutDone = ThreadClock::now(); });
        // The bindings the line plot's document makes.
        QObject::connect(&plot, &LinePlot::plotDrawingInformationChanged, &axes,
                         &LinePlotAxes::set_plotDrawingInformation);
        QObject::connect(&plot, &LinePlot::referenceChannelChanged, &axes, &LinePlotAxes::set_referenceChannel);
        for (int section = 0; section < 3; ++section) {
            LinePlotLines &lines = series[section];
            lines.setSize(QSizeF(kDataWidth + 100, kHeight));
            lines.set_overlayID(section);
            lines.set_defaultChannelColors({Qt::red, Qt::green, Qt::blue, Qt::yellow});
            lines.set_channelSettings(settings);
            lines.set_dataSource(&presenter);
            QObject::connect(&plot, &LinePlot::plotDrawingInformationChanged, &lines,
                             &LinePlotLines::set_plotDrawingInformation);
            QObject::connect(&plot, &LinePlot::channelStatisticsChanged, &lines, &LinePlotLines::setChannelStatistics);
        }
        axes.setSize(QSizeF(kDataWidth + 100, kHeight));
        axes.set_foregroundColor(Qt::white);
        axes.set_channelSettings(settings);
        axes.set_dataSource(&presenter);
        plot.setSize(QSizeF(kDataWidth + 100, kHeight));
        plot.set_responsiveShowXAxis(true);
        plot.set_responsiveShowYAxis(true);
        plot.set_defaultChannelColors({Qt::red, Qt::green, Qt::blue, Qt::yellow});
        plot.set_dataSource(&presenter);
        plot.set_channelSettings(settings);
        // A data area of exactly 2,000 pixels after the y axis.
        const int width = plot.plotDrawArea().x() + kDataWidth + 5;
        plot.setWidth(width);
        axes.setWidth(width);
        for (LinePlotLines &lines : series)
            lines.setWidth(width);
        for (int section = 0; section < 3; ++section)
            renderers[section].synchronize(&series[section]);
    }

    // The window and bars of the next pan step, stored without announcing them.
    void moveWindow(double left)
    {
        const QSignalBlocker quiet(&presenter);
        QMetaObject::invokeMethod(&presenter, "onCoordinateSystemChanged", Qt::DirectConnection, Q_ARG(LogXValue, 0.0),
                                  Q_ARG(LogXValue, length), Q_ARG(LogXValue, left), Q_ARG(LogXValue, left + window),
                                  Q_ARG(QList<LogXValue>, {left}), Q_ARG(double, 1e6),
                                  Q_ARG(QString, QStringLiteral("Time (s)")), Q_ARG(XAxis::XAxisMode, XAxis::Time),
                                  Q_ARG(LogXValue, 0.0));
        ChannelIDToSharedBars bars;
        for (const BarPyramid &pyramid : pyramids)
            bars.insert(pyramid.channelId, pyramid.bars(left, left + window, kBars));
        const double nan = std::nan("");
        for (const LapIdentifier &lap : laps)
            QMetaObject::invokeMethod(&presenter, "updateLapsBars", Qt::DirectConnection, Q_ARG(LapIdentifier, lap),
                                      Q_ARG(ChannelIDToSharedBars, bars), Q_ARG(ChannelIDToSharedBars, bars),
                                      Q_ARG(LogXValue, nan), Q_ARG(LogXValue, nan), Q_ARG(LogXValue, nan),
                                      Q_ARG(LogXValue, nan), Q_ARG(QList<LogXValue>, {}), Q_ARG(bool, true));
        clock.advance(std::chrono::seconds(1));
    }

    // What one pan step costs once its bars are there.
    void step(QImage &image)
    {
        const auto t0 = ThreadClock::now();
        emit presenter.navigationViewportChanged(presenter.navigationLeftX(), presenter.navigationRightX(),
                                                 presenter.navigationWidthX());
        const auto t1 = ThreadClock::now();
        for (int section = 0; section < 3; ++section)
            renderers[section].synchronize(&series[section]);
        image.fill(Qt::transparent);
        const auto t2 = ThreadClock::now();
        QPainter painter(&image);
        axes.paint(&painter);
        const auto t3 = ThreadClock::now();
        layoutMs += std::chrono::duration<double, std::milli>(layoutDone - t0).count();
        seriesMs += std::chrono::duration<double, std::milli>(t1 - layoutDone).count();
        fillMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        axesMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    double layoutMs = 0, seriesMs = 0, fillMs = 0, axesMs = 0;
    ThreadClock::time_point layoutDone;

    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<ChannelManager> manager;
    LogsDataPresenter presenter;
    double length;
    double window;
    std::vector<BarPyramid> pyramids;
    PlotChannelSettingsList settings;
    ChannelIdToProperties properties;
    QList<LapIdentifier> laps;
    LinePlot plot;
    LinePlotAxes axes;
    LinePlotLines series[3];
    TakingRenderer renderers[3];
};

// The longest series of a strip: from a transparent opening vertex to the transparent close.
qsizetype longestSeries(const std::vector<float> &strip)
{
    qsizetype longest = 0, current = 0;
    for (std::size_t i = 0; i + LineVertex::floatCount <= strip.size(); i += LineVertex::floatCount) {
        ++current;
        const bool transparent = colorWordOfFloat(strip[i + 2]) == 0;
        const bool nextOpaque = i + 2 * LineVertex::floatCount <= strip.size() && colorWordOfFloat(strip[i + 5]) != 0;
        if (transparent && !nextOpaque && current > 1) {
            longest = std::max(longest, current);
            current = 0;
        }
    }
    return longest;
}

void BM_PanStep(benchmark::State &state)
{
    const bool hour = state.range(0) == 1;
    const bool converted = state.range(1) == 1;
    Scene scene(hour ? kHour : kMinute, converted, double(state.range(2)) / 100);
    QImage image(kDataWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const double panStep = scene.window / 100;
    double left = 0;
    double wallMs = 0;
    for (auto _ : state) {
        left = left + panStep + scene.window > scene.length ? 0 : left + panStep;
        scene.moveWindow(left);
        const auto wallStart = std::chrono::steady_clock::now();
        const auto start = ThreadClock::now();
        scene.step(image);
        state.SetIterationTime(std::chrono::duration<double>(ThreadClock::now() - start).count());
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    }
    const LinePlotLinesFrame &frame = scene.series[0].frame();
    const auto vertices = qsizetype(frame.lineVertices.size() / LineVertex::floatCount);
    state.counters["target_ms"] = 4;
    state.counters["wall_ms"] = wallMs / double(state.iterations());
    state.counters["layout_ms"] = scene.layoutMs / double(state.iterations());
    state.counters["series_ms"] = scene.seriesMs / double(state.iterations());
    state.counters["fill_ms"] = scene.fillMs / double(state.iterations());
    state.counters["axes_ms"] = scene.axesMs / double(state.iterations());
    state.counters["data_area_px"] = scene.plot.plotDrawArea().width();
    state.counters["line_vertices_per_channel"] = double(vertices) / (kChannels - 1);
    state.counters["longest_channel_vertices"] = double(longestSeries(frame.lineVertices));
    state.counters["vertex_bound"] = 8 * kBars + 2;
    // The pyramid hands out whole bucket groups, a little more than the bars asked for.
    state.counters["bars_per_channel"] = double(
        scene.presenter.barsForSectionAndChannel(KavoriId(scene.settings.first().channelID), 0)->size());
}
BENCHMARK(BM_PanStep)
    ->ArgNames({"hour", "unitsId", "windowPercent"})
    ->Args({0, 0, 50})
    ->Args({1, 0, 50})
    ->Args({0, 1, 50})
    ->Args({1, 1, 50})
    ->Args({0, 0, 90})
    ->Args({1, 0, 90})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerAnalysisTypes();
    registerLogBarTypes();
    registerPlotDrawingTypes();
    LogsDataPresenter::registerTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
