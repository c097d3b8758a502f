/*
 * Draws time series, grid and cursor as a single OpenGL line strip. synchronize copies the
 * settings and samples out of the item and its presenter, and draw later works from those copies
 * alone, packing them into vertices and uploading them. Time runs in milliseconds back from the
 * end of the window, so the visible range goes from minus the window length to 0. As one strip
 * joins everything, separate lines are kept apart by transparent vertices or by ends far outside
 * the view.
 */
#include "timeplotrenderer.h"

#include "dataloggerpresenter.h"

#include <QOpenGLShaderProgram>

#include <bit>
#include <mutex>

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace; that
// is why this is not in the unnamed one below.
static void registerTimePlotShaders()
{
    Q_INIT_RESOURCE(timeplotshaders);
}

namespace {

void ensureShaderResources()
{
    // Several renderers may ask for the shaders, perhaps from different threads, and call_once
    // lets one of them register while the others wait.
    static std::once_flag registered;
    std::call_once(registered, registerTimePlotShaders);
}

constexpr float gridOvershoot = 1000; // grid lines run this far beyond the visible range

} // namespace

PlotRenderer::PlotRenderer() = default;

PlotRenderer::~PlotRenderer() = default;

QString PlotRenderer::vertexShaderPath()
{
    ensureShaderResources();
    return QStringLiteral(":/shaders/timeplot.vert.glsl");
}

QString PlotRenderer::fragmentShaderPath()
{
    ensureShaderResources();
    return QStringLiteral(":/shaders/timeplot.frag.glsl");
}

quint32 PlotRenderer::packColor(const QColor &color)
{
    // An invalid colour becomes opaque black. Otherwise red takes the top byte and alpha the
    // lowest, so QColor(140, 140, 140) packs to 0x8C8C8CFF.
    if (!color.isValid())
        return 0x000000FFu;
    const QColor rgb = color.toRgb();
    return (quint32(rgb.red()) << 24) | (quint32(rgb.green()) << 16) | (quint32(rgb.blue()) << 8)
        | quint32(rgb.alpha());
}

void PlotRenderer::synchronize(QQuickFramebufferObject *item)
{
    if (const auto *plot = qobject_cast<const GpuTimePlot *>(item))
        synchronizePlot(*plot);
}

void PlotRenderer::fillSeries(std::vector<ColoredSeries> &series, DataLoggerPresenter &presenter,
                              PlotDataSource::DataIndex index, const QColor *sharedColor)
{
    const IdList &ids = m_settings.plottedIds;
    // Resized, not rebuilt: the point lists keep their storage from frame to frame.
    series.resize(std::size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        ColoredSeries &record = series[std::size_t(i)];
        // Cleared before the test for id 0, so an emptied slot does not keep the points of its
        // former series. The slot itself stays, since series, ids and colours are matched by
        // index.
        record.data.second.clear();
        if (ids.at(i) == 0)
            continue;
        presenter.fillSeries(index, ids.at(i), record.data);
        if (sharedColor != nullptr)
            record.color = *sharedColor;
        else
            record.color = i < m_settings.plottedColors.size() ? m_settings.plottedColors.at(i) : QColor(Qt::white);
    }
}

void PlotRenderer::buildGrids(double windowTotalMs, double timePerDivisionMs, float low, float high)
{
    m_verticalGridLines.clear();
    const auto div = qint32(timePerDivisionMs);
    // A window of 10000 ms with divisions of 1000 ms gives n = 10 and lines at -1000 to -9000; the
    // two window edges get none.
    const auto total = qint32(windowTotalMs);
    // A division under a millisecond has no lines: the count would divide by zero.
    const qint32 n = div > 0 ? total / div : 0;
    for (qint32 k = 1; k < n; ++k) {
        const auto x = float(-(k * div));
        // Odd lines run upwards and even ones downwards, so each line starts on the side where the
        // previous one ended. The joins then run beyond the visible range.
        const float first = k % 2 == 1 ? low - gridOvershoot : high + gridOvershoot;
        const float second = k % 2 == 1 ? high + gridOvershoot : low - gridOvershoot;
        m_verticalGridLines.insert(m_verticalGridLines.end(), {x, first, x, second});
    }

    m_horizontalGridLines.clear();
    const auto left = float(-windowTotalMs - double(gridOvershoot));
    for (int j = 1; j <= 9; ++j) {
        // Nine lines split the range into tenths: from 0 to 50 they lie at 5, 10 and so on up to
        // 45. Their direction alternates as above.
        const float y = float(j) * (high - low) / 10.0f + low;
        const float from = j % 2 == 1 ? left : gridOvershoot;
        const float to = j % 2 == 1 ? gridOvershoot : left;
        m_horizontalGridLines.insert(m_horizontalGridLines.end(), {from, y, to, y});
    }
}

void PlotRenderer::synchronizePlot(const GpuTimePlot &plot)
{
    m_settings.plottedIds = plot.plottedIds();
    m_settings.plottedColors = plot.plottedColors();
    m_settings.valueMin = float(plot.valueMin());
    m_settings.valueMax = float(plot.valueMax());
    m_settings.gridlineColor = plot.gridlineColor();
    m_settings.backgroundColor = plot.backgroundColor();
    m_settings.autoscaleIndex = plot.autoscaleIndex();

    DataLoggerPresenter *presenter = plot.presenter();
    // Without a presenter the last geometry is drawn again, in the current colours.
    if (presenter == nullptr)
        return;

    float low = m_settings.valueMin;
    float high = m_settings.valueMax;
    // An index outside the list, such as a negative one, keeps the fixed value range.
    if (m_settings.autoscaleIndex >= 0 && m_settings.autoscaleIndex < m_settings.plottedIds.size()) {
        const auto range = presenter->valueRange(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW,
                                                 m_settings.plottedIds.at(m_settings.autoscaleIndex));
        low = float(range.first);
        high = float(range.second);
    }
    m_uniforms = {float(-presenter->windowTotalTimeMs()), 0, low, high};

    fillSeries(m_realtimeSeries, *presenter, PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, nullptr);
    buildGrids(presenter->windowTotalTimeMs(), presenter->timePerDivisionMs(), low, high);

    m_cursorLine.clear();
    if (!presenter->followNewData()) {
        // With the window ending at 5000 ms and the cursor at 4200 ms, the line stands at -800.
        // While new data is followed the list stays empty and no cursor is drawn.
        const auto x = float(-(presenter->windowEndTimeMs() - presenter->cursorTimeMs()));
        m_cursorLine.insert(m_cursorLine.end(), {x, high, x, low});
    }

    // Reset before the early return, or a reference that has gone away would still be drawn from
    // its old points.
    m_referencePresent = false;
    if (!presenter->availability()[PlotDataSource::INDEX_REFERENCE])
        return;
    m_referencePresent = true;
    const auto override = presenter->colorOverride(PlotDataSource::INDEX_REFERENCE);
    const QColor referenceColor = override ? override->first : QColor(140, 140, 140);
    fillSeries(m_referenceSeries, *presenter, PlotDataSource::INDEX_REFERENCE, &referenceColor);
}

void PlotRenderer::appendVertex(float x, float y, quint32 color)
{
    // A vertex is three 32-bit words: the bits of x, the bits of y and the packed colour. The
    // floats keep their bit patterns and are not converted to integers.
    m_vertices.insert(m_vertices.end(), {std::bit_cast<quint32>(x), std::bit_cast<quint32>(y), color});
}

// After a group's first vertex: that vertex turns transparent and repeats in its own colour, so the
// join from the previous group leaves no mark.
void PlotRenderer::appendOpening()
{
    // Fewer than six words means fewer than two vertices, so no earlier group exists to be joined.
    if (m_vertices.size() < 6)
        return;
    const std::size_t last = m_vertices.size() - 3;
    // The colour is saved before it is zeroed. A red first vertex A thus becomes a transparent A
    // followed by a red A, and the join fades out before the trace begins.
    const quint32 color = m_vertices[last + 2];
    m_vertices[last + 2] = 0;
    appendVertex(std::bit_cast<float>(m_vertices[last]), std::bit_cast<float>(m_vertices[last + 1]), color);
}

// A transparent repeat of the last vertex, from which the join to the next group starts.
void PlotRenderer::appendClosing()
{
    if (m_vertices.size() < 6)
        return;
    const std::size_t last = m_vertices.size() - 3;
    appendVertex(std::bit_cast<float>(m_vertices[last]), std::bit_cast<float>(m_vertices[last + 1]), 0);
}

void PlotRenderer::appendPairs(const std::vector<float> &pairs, quint32 color, bool opening)
{
    // A trailing value without a partner is skipped, so an odd count cannot read past the end.
    for (std::size_t p = 0; p + 1 < pairs.size(); p += 2) {
        appendVertex(pairs[p], pairs[p + 1], color);
        if (opening && p == 0)
            appendOpening();
    }
}

const std::vector<quint32> &PlotRenderer::buildVertices()
{
    m_vertices.clear();
    const quint32 grid = packColor(m_settings.gridlineColor);
    appendPairs(m_horizontalGridLines, grid, false);
    appendClosing();
    appendPairs(m_verticalGridLines, grid, false);
    appendClosing();

    const auto traces = [this](const std::vector<ColoredSeries> &series) {
        const IdList &ids = m_settings.plottedIds;
        // Both lengths are checked because the ids are refreshed even without a presenter, while
        // the series keep the size of the last fill.
        for (qsizetype i = 0; i < ids.size() && std::size_t(i) < series.size(); ++i) {
            if (ids.at(i) == 0)
                continue;
            const ColoredSeries &record = series[std::size_t(i)];
            appendPairs(record.data.second, packColor(record.color), true);
            appendClosing();
        }
    };
    traces(m_realtimeSeries);
    if (m_referencePresent)
        traces(m_referenceSeries);

    // The order in the strip is the order of drawing, so the cursor lies over the traces and the
    // grid. Nothing follows it, so it needs no closing vertex.
    appendPairs(m_cursorLine, cursorColor, true);
    return m_vertices;
}

void PlotRenderer::initialize()
{
    if (m_initialized)
        return;
    // Set before the resources are created, so a failed attempt is not repeated on a later call.
    m_initialized = true;
    reserveVertexBuffer(m_vertexBuffer, initialVertexBufferBytes, "Failed to create vertex buffer");
    createVertexArray(m_vertexArray);
    m_program = buildProgram(vertexShaderPath(), fragmentShaderPath(), "Failed to load shader",
                             "Failed to create pipeline");
}

QColor PlotRenderer::clearColor() const
{
    return m_settings.backgroundColor.isValid() ? m_settings.backgroundColor : QColor(Qt::black);
}

void PlotRenderer::draw(QSize)
{
    buildVertices();
    uploadVertices(m_vertexBuffer, m_vertices.data(), qsizetype(m_vertices.size() * sizeof(quint32)),
                   "Failed to recreate vertex buffer");
    // The program is null when it could not be built; the frame then shows no lines.
    if (!m_program)
        return;
    m_program->bind();
    m_program->setUniformValue("timeStart", m_uniforms.timeStart);
    m_program->setUniformValue("timeEnd", m_uniforms.timeEnd);
    m_program->setUniformValue("valueLow", m_uniforms.valueLow);
    m_program->setUniformValue("valueHigh", m_uniforms.valueHigh);
    // Three words make one vertex, so TimePlotVertex, which gives the stride and the colour
    // offset, has to match the layout that appendVertex writes.
    drawArrays(m_program.get(), m_vertexArray, m_vertexBuffer, GL_LINE_STRIP, 0, int(m_vertices.size() / 3),
               int(sizeof(TimePlotVertex)), {{0, 2, false, 0}, {1, 1, true, int(offsetof(TimePlotVertex, color))}});
}
