/*
 * Times the way of line-plot points to pixels in separate parts: building line-strip vertices,
 * building a glow band, and uploading and drawing a frame with OpenGL. All parts use the same
 * synthetic channels, made once and kept, and one static item of the plot's size. The first two
 * only fill vectors in memory. The drawing part needs no window: it makes its own offscreen
 * context, publishes a frame to an item, and calls the renderer's synchronize and render steps
 * itself in that order.
 */
#include "glplotitem.h"
#include "lineplotlinesrenderer.h"
#include "lineplotvertexdata.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kChannels = 20;
constexpr int kBars = 2048;
constexpr int kPointsPerBar = 4; // first, minimum, maximum, last
constexpr float kWidth = 1600, kHeight = 800;

// One channel of a frame: four points per bar across the plot's width, a wave with some noise.
std::vector<float> channelPoints(int channel)
{
    std::vector<float> points;
    // Two floats for each point: 2 x 2,048 x 4 = 16,384.
    points.reserve(2 * kBars * kPointsPerBar);
    for (int bar = 0; bar < kBars; ++bar) {
        for (int k = 0; k < kPointsPerBar; ++k) {
            // The four points of a bar are a quarter of a bar apart: bar 1, k 2 gives 1.5 x 1600 /
            // 2048 = 1.171875.
            const float x = (float(bar) + float(k) / kPointsPerBar) * kWidth / kBars;
            // The wave swings a third of the height about the middle and the noise adds -8 to 8,
            // so y stays between about 125 and 675, inside the plot.
            const float y = kHeight / 2 + std::sin(float(bar) * 0.01f + float(channel)) * kHeight / 3
                + float((bar * 7 + k * 13 + channel) % 17) - 8;
            points.insert(points.end(), {x, y});
        }
    }
    return points;
}

QQuickItem &plotSizedItem()
{
    // Built on the first call, which comes from a benchmark and so after main has made the
    // QGuiApplication. Later calls only set the same size again.
    static QQuickItem item;
    item.setSize({kWidth, kHeight});
    return item;
}

const std::vector<std::vector<float>> &allChannels()
{
    // The lambda runs once, on the first call. The benchmarks call this before their loops, so
    // making the points is not timed.
    static const std::vector<std::vector<float>> channels = [] {
        std::vector<std::vector<float>> out;
        for (int c = 0; c < kChannels; ++c)
            out.push_back(channelPoints(c));
        return out;
    }();
    return channels;
}

void BM_AppendLineStripSeries(benchmark::State &state)
{
    const auto &channels = allChannels();
    std::vector<float> strip;
    for (auto _ : state) {
        // clear() keeps the storage, so after the first iterations the figure covers the writing
        // of vertices and not memory allocation.
        strip.clear();
        for (const std::vector<float> &points : channels)
            appendLineStripSeries(&plotSizedItem(), points, QColor(18, 52, 86), strip);
        benchmark::DoNotOptimize(strip.data());
    }
    // 20 x 2,048 x 4 = 163,840 points in each iteration.
    const double points = double(kChannels) * kBars * kPointsPerBar;
    state.SetItemsProcessed(state.iterations() * qint64(points));
    state.counters["per_point"] = benchmark::Counter(double(state.iterations()) * points,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendLineStripSeries)->Unit(benchmark::kMicrosecond);

void BM_AppendGlowBand(benchmark::State &state)
{
    // One channel is enough here: 8,192 points.
    const std::vector<float> &points = allChannels().front();
    std::vector<float> band;
    for (auto _ : state) {
        band.clear();
        appendGlowBand(&plotSizedItem(), points, QColor(200, 40, 40), glowBandHalfWidth, band);
        benchmark::DoNotOptimize(band.data());
    }
    // points holds x and y in turn, so half its size is the number of points.
    const double inputPoints = double(points.size() / 2);
    state.SetItemsProcessed(state.iterations() * qint64(inputPoints));
    state.counters["per_point"] = benchmark::Counter(double(state.iterations()) * inputPoints,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendGlowBand)->Unit(benchmark::kMicrosecond);

class BenchPlotItem : public GlPlotItem
{
public:
    // Takes the frame by value and moves it on, so a caller that keeps its own frame pays for one
    // copy.
    void publish(LinePlotLinesFrame frame) { publishFrame(std::move(frame)); }
    // No scene graph ever asks for a renderer here; the benchmark makes and drives its own.
    Renderer *createRenderer() const override { return nullptr; }
};

// Lifts the three steps that a scene graph would normally call into public reach, so that the
// benchmark can call them directly.
class BenchRenderer : public LinePlotLinesRenderer
{
public:
    using LinePlotLinesRenderer::createFramebufferObject;
    using LinePlotLinesRenderer::render;
    using LinePlotLinesRenderer::synchronize;
};

// A new 20-channel frame of 2,048 bars each time: taken, uploaded and drawn into a 1600 x 800
// framebuffer, waited for with glFinish.
void BM_UploadAndDraw20x2048(benchmark::State &state)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // Without a usable context none of the GL calls below would work, so the benchmark is reported
    // as skipped with an error.
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    LinePlotLinesFrame frame;
    // The vertices are built once, outside the loop; the timed part is the hand-over, the upload
    // and the drawing.
    for (const std::vector<float> &points : allChannels())
        appendLineStripSeries(&plotSizedItem(), points, QColor(18, 52, 86), frame.lineVertices);
    frame.clipRect = QRect(0, 0, int(kWidth), int(kHeight));
    frame.itemWidth = int(kWidth);
    frame.itemHeight = int(kHeight);

    BenchPlotItem item;
    BenchRenderer renderer;
    // Needs the current context from above. It is also declared after the context, so it is
    // destroyed first, while that context still exists.
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer(renderer.createFramebufferObject(QSize(1600, 800)));
    framebuffer->bind();
    for (auto _ : state) {
        // The vertices stay the same from one iteration to the next, so the generation is the only
        // thing that marks the frame as new.
        ++frame.generation;
        item.publish(frame);
        renderer.synchronize(&item);
        renderer.render();
        // GL calls may return before their work is done; without this wait the figure would cover
        // little more than queuing the commands.
        context.functions()->glFinish();
    }
    framebuffer->bindDefault();
    state.counters["MiB_uploaded"] = double(frame.lineVertices.size() * sizeof(float)) / (1 << 20);
    // Names the GL implementation in the results, since a software renderer and a graphics card
    // give very different figures.
    state.SetLabel(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)));
}
BENCHMARK(BM_UploadAndDraw20x2048)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
