/*
 * Pairs the samples of one channel as x with the samples of the plotted channels as y and draws
 * them through OpenGL. synchronize copies settings and samples into members and settles the
 * visible ranges; draw then rebuilds the vertex lists from those members without touching the item
 * again. The range members reach the shader as uniforms, so vertices stay in data units. The
 * connect setting decides whether the series go into the line strip or into the point list, never
 * both.
 */
#include "xyplotrenderer.h"

#include "dataloggerpresenter.h"
#include "gpuxyplot.h"

#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// The shaders live in this static library; its resources are registered by hand.
static void registerXyPlotShaders()
{
    // The macro declares an external symbol and must not be expanded inside a namespace, which is
    // why this function stands at global scope rather than in the anonymous namespace below.
    Q_INIT_RESOURCE(xyplotshaders);
}

namespace {

// Divides each range into tenths. The loops run from 1 to 9, so the edges of the range get no
// line.
constexpr int gridLines = 10;
// How far the grid lines reach past the plotted ranges, so that they cross the whole target.
constexpr float gridOverhang = 1000;

// The order x, y, colour must match the attribute offsets that drawList passes on. The colour is a
// bit pattern from packedAsFloat, or 0 for a transparent vertex.
void appendVertex(QList<float> &out, float x, float y, float color)
{
    out << x << y << color;
}

} // namespace

XYPlotRenderer::XYPlotRenderer()
{
    static std::once_flag registered;
    // Several renderers can be constructed, possibly on different render threads; the flag makes
    // the registration run once for the process.
    std::call_once(registered, registerXyPlotShaders);
}

XYPlotRenderer::~XYPlotRenderer() = default;

// Converts to RGB first, so a colour given as HSV packs by its RGB components. Opaque (255, 128,
// 0) becomes 0xFF8000FF.
quint32 XYPlotRenderer::packColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) << 24 | quint32(rgb.green()) << 16 | quint32(rgb.blue()) << 8 | quint32(rgb.alpha());
}

// Copies the bits instead of converting the number, so the result has no numeric meaning. Opaque
// white, 0xFFFFFFFF, is a NaN as a float: compare such values through floatAsPacked, not with ==,
// and do no arithmetic on them.
float XYPlotRenderer::packedAsFloat(quint32 packed)
{
    float value;
    std::memcpy(&value, &packed, sizeof value);
    return value;
}

quint32 XYPlotRenderer::floatAsPacked(float value)
{
    quint32 packed;
    std::memcpy(&packed, &value, sizeof packed);
    return packed;
}

void XYPlotRenderer::synchronize(QQuickFramebufferObject *item)
{
    const auto *plot = qobject_cast<const GpuXyPlot *>(item);
    if (plot == nullptr)
        return;
    // These are copies because the item belongs to the GUI thread and may change again once
    // synchronisation ends.
    m_xChannelId = plot->xChannelId();
    m_xMin = float(plot->xValueMin());
    m_xMax = float(plot->xValueMax());
    m_autoScaleX = plot->autoScaleX();
    m_connectPoints = plot->connectPoints();
    m_plottedIds = plot->plottedIds();
    m_valueMin = float(plot->valueMin());
    m_valueMax = float(plot->valueMax());
    m_plottedColors = plot->plottedColors();
    m_gridlineColor = plot->gridlineColor();
    m_backgroundColor = plot->backgroundColor();
    m_autoscaleIndex = plot->autoscaleIndex();

    DataLoggerPresenter *presenter = plot->presenter();
    if (presenter == nullptr)
        return;
    constexpr auto live = PlotDataSource::INDEX_REALTIME_FIXED_WINDOW;

    m_xValues.clear();
    m_xTimes.clear();
    PlotSeriesData trace;
    if (m_xChannelId != 0) {
        presenter->fillSeries(live, m_xChannelId, trace);
        // The samples lie as x, y, x, y; the test on k + 1 keeps the loop from reading past the
        // end if a last pair were incomplete. Both lists grow together, so index k names the same
        // sample in each.
        for (size_t k = 0; k + 1 < trace.second.size(); k += 2) {
            m_xTimes << trace.second[k];
            m_xValues << trace.second[k + 1];
        }
    }

    // The emptiness test is needed because minmax_element on an empty list returns the end
    // iterator, which must not be dereferenced. Samples 3, 9, 5 give the range 3 to 9; with no
    // samples the configured limits apply.
    if (m_xChannelId != 0 && m_autoScaleX && !m_xValues.isEmpty()) {
        const auto [low, high] = std::minmax_element(m_xValues.cbegin(), m_xValues.cend());
        m_xStart = *low;
        m_xEnd = *high;
    } else {
        m_xStart = m_xMin;
        m_xEnd = m_xMax;
    }

    m_valueLow = m_valueMin;
    m_valueHigh = m_valueMax;
    // An index outside the list, such as -1 or 4 with four ids, keeps the configured limits, so it
    // serves to turn autoscaling off.
    if (m_autoscaleIndex >= 0 && m_autoscaleIndex < m_plottedIds.size()) {
        const auto [low, high] = presenter->valueRange(live, m_plottedIds.at(m_autoscaleIndex));
        m_valueLow = float(low);
        m_valueHigh = float(high);
    }

    // Slots are kept parallel to m_plottedIds, even for an id of 0, because appendSeries looks up
    // the id by the slot's index.
    m_series.resize(m_plottedIds.size());
    for (qsizetype g = 0; g < m_plottedIds.size(); ++g) {
        Series &entry = m_series[g];
        entry.values.clear();
        const KavoriId::Raw id = m_plottedIds.at(g);
        if (id == 0)
            continue;
        trace.second.clear();
        presenter->fillSeries(live, id, trace);
        // Starts at 1 to take only the y of each pair; the x values come from the x channel's own
        // samples.
        for (size_t k = 1; k < trace.second.size(); k += 2)
            entry.values << trace.second[k];
        entry.color = g < m_plottedColors.size() ? m_plottedColors.at(g) : QColor(Qt::white);
    }

    m_cursorLine.clear();
    if (!presenter->followNewData() && m_xChannelId != 0 && !m_xTimes.isEmpty()) {
        // Expresses the cursor relative to the window end, as m_xTimes are. A cursor at 9000 with
        // the window ending at 10000 gives -1000; among times -1500 and -900 the second is nearer.
        // Subtracting before the cast to float keeps the precision that large absolute times would
        // lose.
        const float target = float(presenter->cursorTimeMs() - presenter->windowEndTimeMs());
        qsizetype nearest = 0;
        for (qsizetype k = 1; k < m_xTimes.size(); ++k) {
            // The strict comparison keeps the earlier index when two samples are equally near.
            if (std::abs(m_xTimes.at(k) - target) < std::abs(m_xTimes.at(nearest) - target))
                nearest = k;
        }
        const float c = m_xValues.at(nearest);
        // The cursor is a vertical line at the x value sampled nearest the cursor time, spanning
        // the value range settled above.
        m_cursorLine = {c, m_valueHigh, c, m_valueLow};
    }
}

void XYPlotRenderer::appendSeries(QList<float> &out, bool separated) const
{
    for (qsizetype g = 0; g < m_series.size(); ++g) {
        const Series &entry = m_series.at(g);
        if (m_plottedIds.at(g) == 0 || entry.values.isEmpty() || m_xValues.isEmpty())
            continue;
        const qsizetype n = std::min(entry.values.size(), m_xValues.size());
        const float color = packedAsFloat(packColor(entry.color));
        // In a strip each vertex is joined to the one before. A transparent vertex on the first
        // point makes the join from the preceding transparent vertex invisible; point lists have
        // no joins and need none.
        if (separated)
            appendVertex(out, m_xValues.first(), entry.values.first(), 0);
        for (qsizetype k = 0; k < n; ++k)
            appendVertex(out, m_xValues.at(k), entry.values.at(k), color);
        if (separated)
            appendVertex(out, m_xValues.last(), entry.values.last(), 0);
    }
}

QList<float> XYPlotRenderer::buildLineVertices() const
{
    QList<float> out;
    const float grid = packedAsFloat(packColor(m_gridlineColor));
    for (int i = 1; i < gridLines; ++i) {
        const float y = m_valueLow + (m_valueHigh - m_valueLow) * float(i) / float(gridLines);
        const float left = m_xStart - gridOverhang, right = m_xEnd + gridOverhang;
        const float start = i % 2 != 0 ? left : right, end = i % 2 != 0 ? right : left;
        appendVertex(out, start, y, grid);
        appendVertex(out, end, y, grid);
        appendVertex(out, end, y, 0);
    }
    for (int j = 1; j < gridLines; ++j) {
        const float x = m_xStart + (m_xEnd - m_xStart) * float(j) / float(gridLines);
        const float bottom = m_valueLow - gridOverhang, top = m_valueHigh + gridOverhang;
        const float start = j % 2 != 0 ? bottom : top, end = j % 2 != 0 ? top : bottom;
        appendVertex(out, x, start, grid);
        appendVertex(out, x, end, grid);
        appendVertex(out, x, end, 0);
    }
    if (m_connectPoints)
        appendSeries(out, true);
    if (m_cursorLine.size() == 4) {
        const float yellow = packedAsFloat(cursorColor);
        // The join from the line before would fade in towards the cursor's top across the plot;
        // starting at a transparent vertex on the cursor keeps it unseen.
        appendVertex(out, m_cursorLine.at(0), m_cursorLine.at(1), 0);
        appendVertex(out, m_cursorLine.at(0), m_cursorLine.at(1), yellow);
        appendVertex(out, m_cursorLine.at(2), m_cursorLine.at(3), yellow);
        appendVertex(out, m_cursorLine.at(2), m_cursorLine.at(3), 0);
    }
    return out;
}

QList<float> XYPlotRenderer::buildPointVertices() const
{
    QList<float> out;
    if (!m_connectPoints)
        appendSeries(out, false);
    return out;
}

void XYPlotRenderer::initialize()
{
    createVertexArray(m_vertexArray);
    // The line program marks a completed set-up. It is built after both buffers, so a failure
    // before it leaves it null and the next call tries again.
    if (m_lineProgram)
        return;
    const QString vertex = QStringLiteral(":/shaders/xyplot.vert.glsl");
    const QString fragment = QStringLiteral(":/shaders/xyplot.frag.glsl");
    // The initial 120000 bytes hold 10000 vertices of 12 bytes.
    if (!createVertexBuffer(m_lineBuffer, "Failed to create line vertex buffer")
        || !reserveVertexBuffer(m_lineBuffer, initialVertexBytes, "Failed to create line vertex buffer"))
        return;
    if (!createVertexBuffer(m_pointBuffer, "Failed to create point vertex buffer")
        || !reserveVertexBuffer(m_pointBuffer, initialVertexBytes, "Failed to create point vertex buffer"))
        return;
    m_lineProgram = buildProgram(vertex, fragment, "Failed to load shader", "Failed to create line pipeline");
    if (!m_lineProgram)
        return;
    m_pointProgram = buildProgram(vertex, fragment, "Failed to load shader", "Failed to create point pipeline");
}

void XYPlotRenderer::drawList(QOpenGLShaderProgram *program, VertexBuffer &buffer, const QList<float> &vertices,
                              GLenum mode, float modeValue, const char *recreateMessage)
{
    // A program that could not be built is null here, and its list is then left undrawn.
    if (vertices.isEmpty() || program == nullptr)
        return;
    uploadVertices(buffer, vertices.constData(), vertices.size() * qsizetype(sizeof(float)), recreateMessage);
    program->bind();
    program->setUniformValue("xStart", m_xStart);
    program->setUniformValue("xEnd", m_xEnd);
    program->setUniformValue("valueLow", m_valueLow);
    program->setUniformValue("valueHigh", m_valueHigh);
    program->setUniformValue("mode", modeValue);
    constexpr int stride = floatsPerVertex * int(sizeof(float));
    // Position starts at byte 0 and colour at byte 8 of each 12-byte vertex. The count is in
    // vertices, not floats: 36 floats draw 12 vertices.
    drawArrays(program, m_vertexArray, buffer, mode, 0, int(vertices.size() / floatsPerVertex), stride,
               {{0, 2, false, 0}, {1, 1, true, 2 * int(sizeof(float))}});
}

void XYPlotRenderer::draw(QSize)
{
    const QList<float> lines = buildLineVertices();
    const QList<float> points = buildPointVertices();
    // Lines go first so that points land on top of the grid and the cursor.
    drawList(m_lineProgram.get(), m_lineBuffer, lines, GL_LINE_STRIP, 0, "Failed to recreate line vertex buffer");
    // The shader sets the point size; core OpenGL honours it only when asked to.
    glEnable(GL_PROGRAM_POINT_SIZE);
    drawList(m_pointProgram.get(), m_pointBuffer, points, GL_POINTS, 1, "Failed to recreate point vertex buffer");
    glDisable(GL_PROGRAM_POINT_SIZE);
}
