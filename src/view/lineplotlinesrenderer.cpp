#include "lineplotlinesrenderer.h"

#include "lineplotvertexdata.h"
#include "plotshaders.h"

#include <QOpenGLShaderProgram>

LinePlotLinesRenderer::ShaderFiles LinePlotLinesRenderer::defaultShaderFiles()
{
    // A series' strip is one colour along each channel, joined to the next by transparent bridges:
    // each channel is drawn as its own strip in its colour.
    return {plotShaderPath("lineplotseries.vert.glsl"), plotShaderPath("lineplotseries.frag.glsl"),
            plotShaderPath("lineplotglow.vert.glsl"), plotShaderPath("lineplotglow.frag.glsl"),
            QByteArrayLiteral("#define ONE_COLOR_STRIPS")};
}

LinePlotLinesRenderer::LinePlotLinesRenderer(ShaderFiles shaderFiles) : m_shaderFiles(std::move(shaderFiles)) { }

LinePlotLinesRenderer::~LinePlotLinesRenderer() = default;

int LinePlotLinesRenderer::lineDrawVertexCount(std::size_t floats)
{
    return floats >= std::size_t(LineVertex::floatCount) ? int(floats / LineVertex::floatCount) : 0;
}

void LinePlotLinesRenderer::colorRuns(std::span<const float> lineVertices, std::vector<ColorRun> &runs)
{
    runs.clear();
    const int vertices = lineDrawVertexCount(lineVertices.size());
    int first = 0;
    std::uint32_t color = 0;
    const auto close = [&](int end) {
        if (color != 0 && end - first >= 2)
            runs.push_back({first, end - first, color});
    };
    for (int i = 0; i < vertices; ++i) {
        const std::uint32_t word = colorWordOfFloat(lineVertices[std::size_t(i) * LineVertex::floatCount + 2]);
        if (word == color)
            continue;
        close(i);
        first = i;
        color = word;
    }
    close(vertices);
}

int LinePlotLinesRenderer::glowDrawVertexCount(std::size_t floats)
{
    // Less than one triangle draws nothing.
    return floats >= std::size_t(3 * GlowVertex::floatCount) ? int(floats / GlowVertex::floatCount) : 0;
}

void LinePlotLinesRenderer::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    createVertexBuffer(m_vertexBuffer, "LinePlotLines: failed to create vertex buffer");
    createVertexBuffer(m_thickVertexBuffer, "LinePlotLines: failed to create thick vertex buffer");
    createVertexArray(m_lineVertexArray);
    createVertexArray(m_glowVertexArray);
    m_lineProgram = buildProgram(m_shaderFiles.lineVertex, m_shaderFiles.lineFragment,
                                 "LinePlotLines: failed to load shader",
                                 "LinePlotLines: failed to create line pipeline", m_shaderFiles.lineDefinitions);
    m_stripColorLocation = m_lineProgram ? m_lineProgram->uniformLocation("u_color") : -1;
    m_glowProgram = buildProgram(m_shaderFiles.glowVertex, m_shaderFiles.glowFragment,
                                 "LinePlotLines: failed to load shader",
                                 "LinePlotLines: failed to create glow pipeline");
}

void LinePlotLinesRenderer::draw(QSize target)
{
    if (!m_lineProgram)
        return;
    const auto &lines = frame<LinePlotLinesFrame>();
    // Uploaded on every render, new frame or not.
    uploadVertices(m_vertexBuffer, lines.lineVertices.data(), qsizetype(lines.lineVertices.size() * sizeof(float)),
                   "LinePlotLines: failed to recreate vertex buffer");
    uploadVertices(m_thickVertexBuffer, lines.glowVertices.data(), qsizetype(lines.glowVertices.size() * sizeof(float)),
                   "LinePlotLines: failed to recreate vertex buffer");
    const int lineCount = lineDrawVertexCount(lines.lineVertices.size());
    const int glowCount = m_glowProgram ? glowDrawVertexCount(lines.glowVertices.size()) : 0;
    if (lineCount == 0 && glowCount == 0)
        return;
    setScissor(scissorRect(lines.clipRect, lines.itemWidth, lines.itemHeight, target));
    if (m_stripColorLocation < 0) {
        drawArrays(m_lineProgram.get(), m_lineVertexArray, m_vertexBuffer, GL_LINE_STRIP, 0, lineCount,
                   LineVertex::stride, {{0, 2, false, 0}, {1, 1, true, LineVertex::colorOffset}});
    } else if (lineCount > 0) {
        // In the strips the series encoder makes, every segment between vertices of two colours
        // has an end of colour 0: a zero-length end of a series' strip or a transparent bridge,
        // neither of which draws anything. Only the runs of one colour are drawn.
        colorRuns(lines.lineVertices, m_runs);
        m_lineProgram->bind();
        for (const ColorRun &run : m_runs) {
            glUniform1ui(m_stripColorLocation, run.color);
            drawArrays(m_lineProgram.get(), m_lineVertexArray, m_vertexBuffer, GL_LINE_STRIP,
                       qsizetype(run.first) * LineVertex::stride, run.count, LineVertex::stride, {{0, 2, false, 0}});
        }
    }
    drawArrays(m_glowProgram.get(), m_glowVertexArray, m_thickVertexBuffer, GL_TRIANGLES, 0, glowCount,
               GlowVertex::stride,
               {{0, 2, false, 0}, {1, 1, true, GlowVertex::colorOffset}, {2, 1, false, GlowVertex::edgeOffset}});
}
