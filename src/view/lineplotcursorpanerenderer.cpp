/*
 * Draws the cursor pane's published frame with OpenGL: the line strip first, then the x-zoom
 * triangles over it. initialize() has to run before draw(), since it creates the one vertex buffer
 * and the two programs, both built from the same shader pair. Each draw() uploads the frame's two
 * arrays into that shared buffer, sets the widened scissor and issues both draw calls.
 */
#include "lineplotcursorpanerenderer.h"

#include "lineplotcursorpaneframe.h"
#include "lineplotvertexdata.h"
#include "plotshaders.h"

#include <QOpenGLShaderProgram>

LinePlotCursorPaneRenderer::ShaderFiles LinePlotCursorPaneRenderer::defaultShaderFiles()
{
    return {plotShaderPath("lineplotseries.vert.glsl"), plotShaderPath("lineplotseries.frag.glsl")};
}

LinePlotCursorPaneRenderer::LinePlotCursorPaneRenderer(ShaderFiles shaderFiles) : m_shaderFiles(std::move(shaderFiles))
{ }

LinePlotCursorPaneRenderer::~LinePlotCursorPaneRenderer() = default;

// The integer division drops an incomplete vertex at the end; an empty array gives 0.
int LinePlotCursorPaneRenderer::lineDrawVertexCount(std::size_t floats)
{
    return floats >= 2 ? int(floats / LineVertex::floatCount) : 0;
}

int LinePlotCursorPaneRenderer::triangleDrawVertexCount(std::size_t floats)
{
    return floats >= 3 ? int(floats / LineVertex::floatCount) : 0;
}

std::optional<QRect> LinePlotCursorPaneRenderer::cursorScissorRect(const QRect &clipRect, int itemWidth, int itemHeight,
                                                                   QSize target)
{
    const std::optional<QRect> rect = targetClipRect(clipRect, itemWidth, itemHeight, target);
    if (!rect)
        return std::nullopt;
    const float sy = float(target.height()) / float(itemHeight);
    constexpr int below = LinePlotCursorPaneFrame::kClipBelow;
    constexpr int widened = LinePlotCursorPaneFrame::kClipAbove + below;
    // Flips the rectangle from top-down to OpenGL's bottom-up rows and lowers its bottom edge by
    // kClipBelow. With item height 400, target height 800 and a rect at y 100, height 400, sy is
    // 2: y = 800 - 60 - 400 - 100 = 240, and the height becomes 400 + 80 = 480.
    const int y = target.height() - int(float(below) * sy) - rect->height() - rect->y();
    return QRect(rect->x(), y > 0 ? y : 0, rect->width(), rect->height() + int(float(widened) * sy));
}

void LinePlotCursorPaneRenderer::initialize()
{
    if (m_initialized)
        return;
    // Set before the resources are created, so a later call does not repeat the attempt even if
    // one of them failed.
    m_initialized = true;
    createVertexBuffer(m_vertexBuffer, "LinePlotCursorPane: failed to create vertex buffer");
    ensurePipeline(m_lineProgram, m_lineVertexArray);
    ensurePipeline(m_triangleProgram, m_triangleVertexArray);
}

void LinePlotCursorPaneRenderer::ensurePipeline(std::shared_ptr<QOpenGLShaderProgram> &program,
                                                QOpenGLVertexArrayObject &vertexArray)
{
    if (program)
        return;
    createVertexArray(vertexArray);
    program = buildProgram(m_shaderFiles.vertex, m_shaderFiles.fragment, "LinePlot RHI: failed to load shader",
                           "LinePlotCursorPane: failed to create graphics pipeline");
}

void LinePlotCursorPaneRenderer::draw(QSize target)
{
    // Both programs are null until initialize() has run, so an earlier call uploads and draws
    // nothing.
    if (!m_lineProgram || !m_triangleProgram)
        return;
    const auto &pane = frame<LinePlotCursorPaneFrame>();
    const qsizetype lineBytes = qsizetype(pane.lineVertices.size() * sizeof(float));
    const qsizetype triangleBytes = qsizetype(pane.triangleVertices.size() * sizeof(float));
    if (lineBytes + triangleBytes > 0
        && reserveVertexBuffer(m_vertexBuffer, lineBytes + triangleBytes,
                               "LinePlotCursorPane: failed to recreate vertex buffer")) {
        if (lineBytes > 0)
            writeVertices(m_vertexBuffer, 0, pane.lineVertices.data(), lineBytes);
        // Triangles follow the lines directly: 24 line floats take 96 bytes, so the triangles
        // start at byte 96, the same offset their draw call passes.
        if (triangleBytes > 0)
            writeVertices(m_vertexBuffer, lineBytes, pane.triangleVertices.data(), triangleBytes);
    }
    setScissor(cursorScissorRect(pane.clipRect, pane.itemWidth, pane.itemHeight, target));
    const std::initializer_list<VertexAttribute> layout = {{0, 2, false, 0}, {1, 1, true, LineVertex::colorOffset}};
    drawArrays(m_lineProgram.get(), m_lineVertexArray, m_vertexBuffer, GL_LINE_STRIP, 0,
               lineDrawVertexCount(pane.lineVertices.size()), LineVertex::stride, layout);
    drawArrays(m_triangleProgram.get(), m_triangleVertexArray, m_vertexBuffer, GL_TRIANGLES, lineBytes,
               triangleDrawVertexCount(pane.triangleVertices.size()), LineVertex::stride, layout);
}
