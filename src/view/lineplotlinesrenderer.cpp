#include "lineplotlinesrenderer.h"

#include "glsidecontext.h"
#include "lineplotvertexdata.h"
#include "plotshaders.h"

#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>
#include <ranges>

LinePlotLinesRenderer::ShaderFiles LinePlotLinesRenderer::defaultShaderFiles()
{
    // A series' strip is one colour along each channel, joined to the next by transparent bridges:
    // each channel is drawn as its own strip in its colour.
    return {plotShaderPath("lineplotseries.vert.glsl"), plotShaderPath("lineplotseries.frag.glsl"),
            plotShaderPath("lineplotglow.vert.glsl"), plotShaderPath("lineplotglow.frag.glsl"),
            QByteArrayLiteral("#define ONE_COLOR_STRIPS")};
}

LinePlotLinesRenderer::LinePlotLinesRenderer(ShaderFiles shaderFiles) : m_shaderFiles(std::move(shaderFiles)) { }

LinePlotLinesRenderer::~LinePlotLinesRenderer()
{
    if (!m_side)
        return;
    // The side context's objects go on its own thread, before it ends.
    m_side->start([this](QOpenGLExtraFunctions *gl) {
        if (gl != nullptr && m_sideFramebuffer != 0)
            gl->glDeleteFramebuffers(1, &m_sideFramebuffer);
        m_sidePipelines.reset();
    });
    m_side->wait();
}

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
    float previousX = 0;
    bool rising = true;
    const auto close = [&](int end) {
        if (color != 0 && end - first >= 2)
            runs.push_back({first, end - first, color, rising});
    };
    for (int i = 0; i < vertices; ++i) {
        const float *vertex = lineVertices.data() + std::size_t(i) * LineVertex::floatCount;
        const std::uint32_t word = colorWordOfFloat(vertex[2]);
        if (word == color) {
            rising = rising && vertex[0] >= previousX;
            previousX = vertex[0];
            continue;
        }
        close(i);
        first = i;
        color = word;
        rising = !std::isnan(vertex[0]);
        previousX = vertex[0];
    }
    close(vertices);
}

std::optional<int> LinePlotLinesRenderer::splitColumn(const std::optional<QRect> &scissor, QSize target)
{
    // Mesa's software rasteriser bins into tiles of 64 pixels a side, each drawn by one of its
    // threads: with the column on a tile's edge, the two contexts never write the same tile.
    constexpr int tile = 64;
    const QRect area = scissor.value_or(QRect(QPoint(0, 0), target));
    const int column = (area.x() + area.width() / 2 + tile / 2) / tile * tile;
    if (column <= area.x() || column >= area.x() + area.width() || column <= 0 || column >= target.width())
        return std::nullopt;
    return column;
}

void LinePlotLinesRenderer::splitRuns(std::span<const float> lineVertices, std::span<const ColorRun> runs,
                                      int column, int targetWidth, std::vector<ColorRun> &left,
                                      std::vector<ColorRun> &right)
{
    left.clear();
    right.clear();
    // A one-pixel line reaches less than a pixel beyond its ends; the margin takes in more.
    constexpr float margin = 4;
    const float scale = 0.5f * float(targetWidth);
    const auto columnOf = [&](int vertex) {
        return (lineVertices[std::size_t(vertex) * LineVertex::floatCount] + 1.0f) * scale;
    };
    for (const ColorRun &run : runs) {
        if (!run.rising) {
            left.push_back(run);
            right.push_back(run);
            continue;
        }
        const int end = run.first + run.count;
        const auto vertices = std::views::iota(run.first, end);
        // Left: up to the first vertex at the column and margin or beyond, where the segments from
        // there on lie wholly right of the column.
        const int beyond = *std::ranges::partition_point(
            vertices, [&](int vertex) { return columnOf(vertex) < float(column) + margin; });
        const int leftEnd = std::min(beyond + 1, end);
        if (leftEnd - run.first >= 2)
            left.push_back({run.first, leftEnd - run.first, run.color, true});
        // Right: from the last vertex at the column less the margin or before it.
        const int after = *std::ranges::partition_point(
            vertices, [&](int vertex) { return columnOf(vertex) <= float(column) - margin; });
        const int rightFirst = std::max(after - 1, run.first);
        if (end - rightFirst >= 2)
            right.push_back({rightFirst, end - rightFirst, run.color, true});
    }
}

int LinePlotLinesRenderer::glowDrawVertexCount(std::size_t floats)
{
    // Less than one triangle draws nothing.
    return floats >= std::size_t(3 * GlowVertex::floatCount) ? int(floats / GlowVertex::floatCount) : 0;
}

void LinePlotLinesRenderer::createPipelines(Pipelines &pipelines)
{
    createVertexArray(pipelines.lineVertexArray);
    createVertexArray(pipelines.glowVertexArray);
    pipelines.lineProgram = buildProgram(m_shaderFiles.lineVertex, m_shaderFiles.lineFragment,
                                         "LinePlotLines: failed to load shader",
                                         "LinePlotLines: failed to create line pipeline", m_shaderFiles.lineDefinitions);
    pipelines.stripColorLocation = pipelines.lineProgram ? pipelines.lineProgram->uniformLocation("u_color") : -1;
    pipelines.glowProgram = buildProgram(m_shaderFiles.glowVertex, m_shaderFiles.glowFragment,
                                         "LinePlotLines: failed to load shader",
                                         "LinePlotLines: failed to create glow pipeline");
}

void LinePlotLinesRenderer::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    createVertexBuffer(m_vertexBuffer, "LinePlotLines: failed to create vertex buffer");
    createVertexBuffer(m_thickVertexBuffer, "LinePlotLines: failed to create thick vertex buffer");
    createPipelines(m_pipelines);
}

void LinePlotLinesRenderer::drawRuns(QOpenGLExtraFunctions &gl, Pipelines &pipelines, std::span<const ColorRun> runs,
                                     const std::optional<QRect> &scissor, int glowCount)
{
    setScissor(gl, scissor);
    if (!runs.empty()) {
        pipelines.lineProgram->bind();
        for (const ColorRun &run : runs) {
            gl.glUniform1ui(pipelines.stripColorLocation, run.color);
            drawArrays(gl, pipelines.lineProgram.get(), pipelines.lineVertexArray, m_vertexBuffer, GL_LINE_STRIP,
                       qsizetype(run.first) * LineVertex::stride, run.count, LineVertex::stride, {{0, 2, false, 0}});
        }
    }
    drawArrays(gl, pipelines.glowProgram.get(), pipelines.glowVertexArray, m_thickVertexBuffer, GL_TRIANGLES, 0,
               glowCount, GlowVertex::stride,
               {{0, 2, false, 0}, {1, 1, true, GlowVertex::colorOffset}, {2, 1, false, GlowVertex::edgeOffset}});
}

bool LinePlotLinesRenderer::drawSplit(const std::optional<QRect> &scissor, QSize target, int column, int glowCount)
{
    const QRect area = scissor.value_or(QRect(QPoint(0, 0), target));
    const QRect leftScissor = area & QRect(0, 0, column, target.height());
    const QRect rightScissor = area & QRect(column, 0, target.width() - column, target.height());
    // The side context draws into the texture of the bound framebuffer, as Qt Quick binds it.
    GLint framebuffer = 0;
    GLint attached = GL_NONE;
    GLint texture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer != 0)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attached);
    if (attached == GL_TEXTURE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    bool sideDrew = false;
    if (texture != 0) {
        if (!m_side)
            m_side = std::make_unique<GlSideContext>();
        // The side draws over the clear and after every earlier use of the texture.
        const GLsync cleared = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        m_side->start([&](QOpenGLExtraFunctions *gl) {
            if (gl == nullptr) {
                m_sideFailed = true;
                return;
            }
            if (!m_sidePipelines) {
                m_sidePipelines = std::make_unique<Pipelines>();
                createPipelines(*m_sidePipelines);
                gl->glGenFramebuffers(1, &m_sideFramebuffer);
            }
            gl->glBindFramebuffer(GL_FRAMEBUFFER, m_sideFramebuffer);
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
            if (!m_sidePipelines->lineProgram || m_sidePipelines->stripColorLocation < 0
                || gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                m_sideFailed = true;
                gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return;
            }
            constexpr GLuint64 patience = 10'000'000'000; // nanoseconds
            const GLenum waited = gl->glClientWaitSync(cleared, 0, patience);
            if (waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED) {
                gl->glViewport(0, 0, target.width(), target.height());
                setBlending(*gl);
                drawRuns(*gl, *m_sidePipelines, m_rightRuns, rightScissor, glowCount);
                // Written through before this thread's context samples the texture.
                gl->glFinish();
                sideDrew = true;
            }
            gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
        drawRuns(*this, m_pipelines, m_leftRuns, leftScissor, glowCount);
        // Rasterised while the side still sets up its half.
        glFlush();
        m_side->wait();
        glDeleteSync(cleared);
    } else {
        drawRuns(*this, m_pipelines, m_leftRuns, leftScissor, glowCount);
    }
    if (!sideDrew)
        drawRuns(*this, m_pipelines, m_rightRuns, rightScissor, glowCount);
    return sideDrew;
}

void LinePlotLinesRenderer::draw(QSize target)
{
    if (!m_pipelines.lineProgram)
        return;
    const auto &lines = frame<LinePlotLinesFrame>();
    // Uploaded on every render, new frame or not.
    uploadVertices(m_vertexBuffer, lines.lineVertices.data(), qsizetype(lines.lineVertices.size() * sizeof(float)),
                   "LinePlotLines: failed to recreate vertex buffer");
    uploadVertices(m_thickVertexBuffer, lines.glowVertices.data(), qsizetype(lines.glowVertices.size() * sizeof(float)),
                   "LinePlotLines: failed to recreate vertex buffer");
    const int lineCount = lineDrawVertexCount(lines.lineVertices.size());
    const int glowCount = m_pipelines.glowProgram ? glowDrawVertexCount(lines.glowVertices.size()) : 0;
    if (lineCount == 0 && glowCount == 0)
        return;
    const std::optional<QRect> scissor = scissorRect(lines.clipRect, lines.itemWidth, lines.itemHeight, target);
    if (m_pipelines.stripColorLocation < 0) {
        setScissor(scissor);
        drawArrays(m_pipelines.lineProgram.get(), m_pipelines.lineVertexArray, m_vertexBuffer, GL_LINE_STRIP, 0,
                   lineCount, LineVertex::stride, {{0, 2, false, 0}, {1, 1, true, LineVertex::colorOffset}});
        drawRuns(*this, m_pipelines, {}, scissor, glowCount);
        return;
    }
    // In the strips the series encoder makes, every segment between vertices of two colours has an
    // end of colour 0: a zero-length end of a series' strip or a transparent bridge, neither of
    // which draws anything. Only the runs of one colour are drawn.
    colorRuns(lines.lineVertices, m_runs);
    const std::optional<int> column = lineCount >= splitVertices && !m_sideFailed ? splitColumn(scissor, target)
                                                                                  : std::nullopt;
    if (!column) {
        drawRuns(*this, m_pipelines, m_runs, scissor, glowCount);
        return;
    }
    splitRuns(lines.lineVertices, m_runs, *column, target.width(), m_leftRuns, m_rightRuns);
    if (drawSplit(scissor, target, *column, glowCount))
        ++m_splitDraws;
}
