/*
 * Draws the height surface with OpenGL from a private copy of the view state. synchronize copies
 * the shared state under its mutex and marks the strip dirty if the grid differs; draw then
 * rebuilds the vertices if needed, uploads them and issues one triangle strip. Camera changes
 * alone leave the vertices as they are, because rotation, tilt and zoom enter only through the
 * matrix uniform. The program and vertex buffer from initialize must exist before draw can show
 * anything.
 */
#include "surfaceplotrenderer.h"

#include "tablesurfaceplot.h"

#include <QMutexLocker>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <mutex>

// Q_INIT_RESOURCE declares a function, so it has to be used outside any namespace; that is why
// this stands apart from the helpers below.
static void registerSurfacePlotShaders()
{
    Q_INIT_RESOURCE(surfaceplotshaders);
}

namespace {

struct RampStop
{
    float position;
    float red;
    float green;
    float blue;
};

// Positions must rise from 0 to 1 in steps of 0.25, because heightColor picks the segment with
// those fixed thresholds.
constexpr RampStop ramp[] = {
    {0.0f, 0, 255, 255}, {0.25f, 0, 255, 0}, {0.5f, 255, 255, 0}, {0.75f, 255, 165, 0}, {1.0f, 255, 0, 0},
};

// Lists that share storage are equal without a look; NaN differs from everything.
bool sameFloats(const QList<float> &a, const QList<float> &b)
{
    if (a.constData() == b.constData() && a.size() == b.size())
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}

} // namespace

SurfacePlotRenderer::SurfacePlotRenderer()
{
    static std::once_flag registered;
    std::call_once(registered, registerSurfacePlotShaders);
}

SurfacePlotRenderer::~SurfacePlotRenderer() = default;

// Interpolates linearly within one ramp segment, with NaN taken as 0. For t = 0.375 the segment is
// 1 and f = 0.5, so red is 127 (127.5 cut to an int), green 255 and blue 0.
QColor SurfacePlotRenderer::heightColor(double t)
{
    const float h = std::isnan(t) ? 0.0f : float(std::clamp(t, 0.0, 1.0));
    const int k = h <= 0.25f ? 0 : h <= 0.5f ? 1 : h <= 0.75f ? 2 : 3;
    const RampStop &a = ramp[k];
    const RampStop &b = ramp[k + 1];
    const float f = (h - a.position) / (b.position - a.position);
    const auto channel = [f](float from, float to) { return int((to - from) * f + from); };
    return QColor(channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), 255);
}

bool SurfacePlotRenderer::gridChanged(const SurfaceGrid &a, const SurfaceGrid &b)
{
    if (a.valid != b.valid || !(a.minValue == b.minValue) || !(a.maxValue == b.maxValue))
        return true;
    if (!sameFloats(a.columnHeaders, b.columnHeaders) || !sameFloats(a.rowHeaders, b.rowHeaders))
        return true;
    if (a.values.size() != b.values.size())
        return true;
    // Shared storage proves equality without visiting the cells, which is the usual case when only
    // the camera moved.
    if (a.values.constData() == b.values.constData())
        return false;
    for (qsizetype c = 0; c < a.values.size(); ++c) {
        if (!sameFloats(a.values.at(c), b.values.at(c)))
            return true;
    }
    return false;
}

qsizetype SurfacePlotRenderer::vertexBufferBytes(qsizetype capacityBytes, qsizetype neededBytes)
{
    return neededBytes <= capacityBytes ? capacityBytes : 2 * neededBytes;
}

void SurfacePlotRenderer::synchronize(QQuickFramebufferObject *item)
{
    const auto *plot = qobject_cast<const TableSurfacePlot *>(item);
    if (plot == nullptr)
        return;
    SurfacePlotSharedData &shared = *plot->sharedData();
    QMutexLocker lock(&shared.mutex);
    // The comparison has to come before the assignment, which overwrites the old grid. The flag is
    // only ever raised here, so a change not yet drawn survives later calls that find no
    // difference.
    const bool changed = gridChanged(m_state.grid, shared.view.grid);
    m_state = shared.view;
    if (changed)
        m_dirty = true;
}

void SurfacePlotRenderer::rebuildVertices()
{
    m_vertices.clear();
    if (!m_state.grid.valid)
        return;
    const SurfaceGrid grid = expandedSurfaceGrid(m_state.grid);
    const int columns = int(grid.columnHeaders.size());
    const int rows = int(grid.rowHeaders.size());
    if (columns < 2)
        return;
    const SurfaceSpans spans = surfaceSpans(grid);
    // Each of the columns - 1 strips takes two vertices per row, and each join two more. With 3
    // columns and 2 rows that is 8 + 2 = 10 vertices, or 70 floats.
    m_vertices.reserve((2 * rows * (columns - 1) + 2 * (columns - 2)) * floatsPerVertex);
    const auto append = [&](int c, int r) {
        QVector3D p = surfaceVertex(grid, spans, c, r);
        // The clamped height replaces the z of surfaceVertex, so the drawn surface stays within
        // 0..1 and position and colour use the same value.
        const float z = clampedSurfaceHeight(grid.values.at(c).at(r), grid.minValue, spans.range);
        const QColor colour = heightColor(z);
        m_vertices.append({p.x(), p.y(), z, float(colour.redF()), float(colour.greenF()), float(colour.blueF()),
                           float(colour.alphaF())});
    };
    for (int t = 0; t + 1 < columns; ++t) {
        for (int i = 0; i < rows; ++i) {
            append(t, i);
            append(t + 1, i);
        }
        // Two repeated vertices join the strips with triangles of no area.
        if (t + 2 < columns) {
            // Repeats the last vertex of this strip and the first of the next one, which starts at
            // (t + 1, 0).
            append(t + 1, rows - 1);
            append(t + 1, 0);
        }
    }
    m_dirty = false;
}

QOpenGLFramebufferObject::Attachment SurfacePlotRenderer::framebufferAttachment() const
{
    return QOpenGLFramebufferObject::Depth;
}

QColor SurfacePlotRenderer::clearColor() const
{
    return QColor(8, 8, 8, 255);
}

void SurfacePlotRenderer::initialize()
{
    // The guards on the program and the buffer keep a repeated call from creating them again.
    if (!m_program) {
        m_program = buildProgram(QStringLiteral(":/shaders/surfaceplot.vert.glsl"),
                                 QStringLiteral(":/shaders/surfaceplot.frag.glsl"),
                                 "TableSurfacePlot: failed to load shader", "TableSurfacePlot: failed to link shaders");
    }
    createVertexArray(m_vertexArray);
    if (!m_vertexBuffer.buffer.isCreated()
        && createVertexBuffer(m_vertexBuffer, "TableSurfacePlot: failed to create the vertex buffer"))
        reserveVertexBuffer(m_vertexBuffer, initialVertexBytes, "TableSurfacePlot: failed to create the vertex buffer");
}

void SurfacePlotRenderer::draw(QSize target)
{
    if (!m_state.grid.valid)
        return;
    if (m_dirty)
        rebuildVertices();
    if (m_vertices.isEmpty() || !m_program)
        return;
    const double aspect = target.height() >= 1 ? double(target.width()) / double(target.height()) : 1.0;
    const QMatrix4x4 matrix = buildViewMatrix(m_state.zoom, m_state.tilt, m_state.rotation, aspect);
    const qsizetype bytes = m_vertices.size() * qsizetype(sizeof(float));
    // The buffer must be large enough before the write below. With a capacity of 229376 bytes and
    // a need of 300000, it is asked to grow to 600000.
    reserveVertexBuffer(m_vertexBuffer, vertexBufferBytes(m_vertexBuffer.capacityBytes, bytes),
                        "TableSurfacePlot: failed to grow the vertex buffer");
    writeVertices(m_vertexBuffer, 0, m_vertices.constData(), bytes);
    m_program->bind();
    m_program->setUniformValue("mvp", matrix);
    glClearDepthf(1.0f);
    // glClear leaves the depth buffer untouched while depth writes are masked, so the mask is
    // opened first.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    // A vertex is 28 bytes: attribute 0 is the position in three floats, attribute 1 the colour in
    // four floats starting at byte 12.
    drawArrays(m_program.get(), m_vertexArray, m_vertexBuffer, GL_TRIANGLE_STRIP, 0, int(vertexCount()),
               floatsPerVertex * int(sizeof(float)),
               {{0, 3, false, 0}, {1, 4, false, 3 * int(sizeof(float))}});
    glDisable(GL_DEPTH_TEST);
}
