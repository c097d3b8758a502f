/*
 * Uploads the two vertex arrays of a scatter frame and draws them with OpenGL, first the trace
 * lines and then the soft points over them. initialize() makes the buffers, vertex arrays and
 * shader programs once, and draw() reads the current frame anew at each call. How much is drawn
 * follows from the length of the float arrays, not from a separate count.
 */
#include "scatterplotrenderer.h"

#include "lineplotvertexdata.h"
#include "plotshaders.h"
#include "scatterframedata.h"

#include <QOpenGLShaderProgram>

ScatterPlotRenderer::ShaderFiles ScatterPlotRenderer::defaultShaderFiles()
{
    return {plotShaderPath("lineplotseries.vert.glsl"), plotShaderPath("lineplotseries.frag.glsl"),
            plotShaderPath("scattersoftpoint.vert.glsl"), plotShaderPath("scattersoftpoint.frag.glsl")};
}

ScatterPlotRenderer::ScatterPlotRenderer(ShaderFiles shaderFiles) : m_shaderFiles(std::move(shaderFiles)) { }

ScatterPlotRenderer::~ScatterPlotRenderer() = default;

// The division drops an incomplete vertex at the end: if a vertex took 3 floats, 10 floats would
// give 3 vertices.
int ScatterPlotRenderer::lineDrawVertexCount(std::size_t floats)
{
    return int(floats / LineVertex::floatCount);
}

// A count of 0 switches the soft points off without touching their buffer.
int ScatterPlotRenderer::softPointDrawVertexCount(std::size_t floats, bool softFalloff)
{
    return softFalloff ? int(floats / SoftPointVertex::floatCount) : 0;
}

void ScatterPlotRenderer::initialize()
{
    if (m_initialized)
        return;
    // Set before the resources are made, so a failed shader build is not tried again on a later
    // call; draw() then stops at the missing program.
    m_initialized = true;
    createVertexBuffer(m_lineVertexBuffer, "ScatterPlot: failed to create vertex buffer");
    createVertexBuffer(m_softPointVertexBuffer, "ScatterPlot: failed to create vertex buffer");
    createVertexArray(m_lineVertexArray);
    createVertexArray(m_softPointVertexArray);
    m_lineProgram = buildProgram(m_shaderFiles.lineVertex, m_shaderFiles.lineFragment,
                                 "ScatterPlot: failed to load shader", "ScatterPlot: failed to create line pipeline");
    m_softPointProgram = buildProgram(m_shaderFiles.softPointVertex, m_shaderFiles.softPointFragment,
                                      "ScatterPlot: failed to load shader",
                                      "ScatterPlot: failed to create soft-point pipeline");
}

QColor ScatterPlotRenderer::clearColor() const
{
    return frame<ScatterFrameData>().clearColor;
}

void ScatterPlotRenderer::draw(QSize target)
{
    // One missing program stops both draws, so the plot does not appear half drawn.
    if (!m_lineProgram || !m_softPointProgram)
        return;
    const auto &scatter = frame<ScatterFrameData>();
    // Both arrays go up on every render, the soft points also while fall-off is off.
    uploadVertices(m_lineVertexBuffer, scatter.lineVertices.data(),
                   qsizetype(scatter.lineVertices.size() * sizeof(float)),
                   "ScatterPlot: failed to recreate vertex buffer");
    uploadVertices(m_softPointVertexBuffer, scatter.softPointVertices.data(),
                   qsizetype(scatter.softPointVertices.size() * sizeof(float)),
                   "ScatterPlot: failed to recreate vertex buffer");
    // Holds for both draws below. It depends on the target's size, so it is worked out at each
    // draw.
    setScissor(scissorRect(scatter.clipRect, scatter.itemWidth, scatter.itemHeight, target));
    // A strip of n vertices gives n - 1 segments, so a single vertex shows no line.
    drawArrays(m_lineProgram.get(), m_lineVertexArray, m_lineVertexBuffer, GL_LINE_STRIP, 0,
               lineDrawVertexCount(scatter.lineVertices.size()), LineVertex::stride,
               {{0, 2, false, 0}, {1, 1, true, LineVertex::colorOffset}});
    // Drawn second, so that the spots lie over the lines. Three vertices make one triangle.
    drawArrays(
        m_softPointProgram.get(), m_softPointVertexArray, m_softPointVertexBuffer, GL_TRIANGLES, 0,
        softPointDrawVertexCount(scatter.softPointVertices.size(), scatter.softFalloff), SoftPointVertex::stride,
        {{0, 2, false, 0}, {1, 2, false, SoftPointVertex::uvOffset}, {2, 1, true, SoftPointVertex::colorOffset}});
}
