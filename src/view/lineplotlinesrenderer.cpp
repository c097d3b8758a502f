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
    // Each side context's objects go on its own thread, before it ends.
    for (Side &side : m_sides) {
        side.context->start([&side](QOpenGLExtraFunctions *gl) {
            if (gl != nullptr && side.framebuffer != 0)
                gl->glDeleteFramebuffers(1, &side.framebuffer);
            side.pipelines.reset();
        });
        side.context->wait();
    }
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

std::vector<int> LinePlotLinesRenderer::splitColumns(const std::optional<QRect> &scissor, QSize target, int bands)
{
    // Mesa's software rasteriser bins into tiles of 64 pixels a side, each drawn by one of its
    // threads: with the columns on tiles' edges, no two contexts write the same tile.
    constexpr int tile = 64;
    const QRect area = scissor.value_or(QRect(QPoint(0, 0), target));
    const int left = std::max(area.x(), 0);
    const int right = std::min(area.x() + area.width(), target.width());
    std::vector<int> columns;
    for (int band = 1; band < bands; ++band) {
        const int column = (left + (right - left) * band / bands + tile / 2) / tile * tile;
        if (column > left && column < right && (columns.empty() || column > columns.back()))
            columns.push_back(column);
    }
    return columns;
}

void LinePlotLinesRenderer::bandRuns(std::span<const float> lineVertices, std::span<const ColorRun> runs,
                                     std::optional<int> fromColumn, std::optional<int> toColumn, int targetWidth,
                                     std::vector<ColorRun> &band)
{
    band.clear();
    // A one-pixel line reaches less than a pixel beyond its ends; the margin takes in more.
    constexpr float margin = 4;
    const float scale = 0.5f * float(targetWidth);
    const auto columnOf = [&](int vertex) {
        return (lineVertices[std::size_t(vertex) * LineVertex::floatCount] + 1.0f) * scale;
    };
    for (const ColorRun &run : runs) {
        if (!run.rising) {
            band.push_back(run);
            continue;
        }
        const int end = run.first + run.count;
        const auto vertices = std::views::iota(run.first, end);
        // From the last vertex at the first column less the margin or before it: the segments before
        // it lie wholly left of the band.
        int first = run.first;
        if (fromColumn) {
            const int after = *std::ranges::partition_point(
                vertices, [&](int vertex) { return columnOf(vertex) <= float(*fromColumn) - margin; });
            first = std::max(after - 1, run.first);
        }
        // Up to the first vertex at the last column and margin or beyond: the segments from there on
        // lie wholly right of it.
        int last = end - 1;
        if (toColumn) {
            const int beyond = *std::ranges::partition_point(
                vertices, [&](int vertex) { return columnOf(vertex) < float(*toColumn) + margin; });
            last = std::min(beyond, end - 1);
        }
        if (last - first >= 1)
            band.push_back({first, last - first + 1, run.color, true});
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
    m_splitsDraws = setsUpOnCallingThread(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
}

bool LinePlotLinesRenderer::setsUpOnCallingThread(QByteArrayView renderer)
{
    for (const char *name : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer"})
        if (renderer.contains(QByteArrayView(name)))
            return true;
    return false;
}

void LinePlotLinesRenderer::drawRuns(QOpenGLExtraFunctions &gl, Pipelines &pipelines, std::span<const ColorRun> runs,
                                     const std::optional<QRect> &scissor, int glowCount)
{
    setScissor(gl, scissor);
    if (!runs.empty()) {
        pipelines.lineProgram->bind();
        bool blending = true;
        for (const ColorRun &run : runs) {
            // An opaque colour blended as set (source alpha, one minus source alpha) writes itself
            // and full coverage: unblended, the pixels are the same, and a software rasteriser no
            // longer reads every covered pixel back. Most channels are opaque.
            const bool opaque = (run.color & 0xffu) == 0xffu;
            if (opaque == blending) {
                blending = !opaque;
                if (blending)
                    gl.glEnable(GL_BLEND);
                else
                    gl.glDisable(GL_BLEND);
            }
            gl.glUniform1ui(pipelines.stripColorLocation, run.color);
            drawArrays(gl, pipelines.lineProgram.get(), pipelines.lineVertexArray, m_vertexBuffer, GL_LINE_STRIP,
                       qsizetype(run.first) * LineVertex::stride, run.count, LineVertex::stride, {{0, 2, false, 0}});
        }
        if (!blending)
            gl.glEnable(GL_BLEND);
    }
    drawArrays(gl, pipelines.glowProgram.get(), pipelines.glowVertexArray, m_thickVertexBuffer, GL_TRIANGLES, 0,
               glowCount, GlowVertex::stride,
               {{0, 2, false, 0}, {1, 1, true, GlowVertex::colorOffset}, {2, 1, false, GlowVertex::edgeOffset}});
}

bool LinePlotLinesRenderer::drawBands(const std::optional<QRect> &scissor, QSize target,
                                      const std::vector<int> &columns, std::span<const float> lineVertices,
                                      int glowCount)
{
    const QRect area = scissor.value_or(QRect(QPoint(0, 0), target));
    const auto bandScissor = [&](std::size_t band) {
        const int from = band == 0 ? 0 : columns[band - 1];
        const int to = band == columns.size() ? target.width() : columns[band];
        return area & QRect(from, 0, to - from, target.height());
    };
    const auto cut = [&](std::size_t band, std::vector<ColorRun> &runs) {
        bandRuns(lineVertices, m_runs, band == 0 ? std::nullopt : std::optional<int>(columns[band - 1]),
                 band == columns.size() ? std::nullopt : std::optional<int>(columns[band]), target.width(), runs);
    };
    // The side contexts draw into the texture of the bound framebuffer, as Qt Quick binds it.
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
    while (texture != 0 && m_sides.size() < columns.size())
        m_sides.emplace_back().context = std::make_unique<GlSideContext>();
    const std::size_t sides = texture != 0 ? columns.size() : 0;
    // The sides draw over the clear and after every earlier use of the texture.
    const GLsync cleared = sides > 0 ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    if (sides > 0)
        glFlush();
    for (std::size_t band = 1; band <= sides; ++band) {
        Side &side = m_sides[band - 1];
        cut(band, side.runs);
        side.drew = false;
        side.context->start([&, band](QOpenGLExtraFunctions *gl) {
            if (gl == nullptr) {
                side.failed = true;
                return;
            }
            if (!side.pipelines) {
                side.pipelines = std::make_unique<Pipelines>();
                createPipelines(*side.pipelines);
                gl->glGenFramebuffers(1, &side.framebuffer);
            }
            gl->glBindFramebuffer(GL_FRAMEBUFFER, side.framebuffer);
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
            if (!side.pipelines->lineProgram || side.pipelines->stripColorLocation < 0
                || gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                side.failed = true;
                gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return;
            }
            constexpr GLuint64 patience = 10'000'000'000; // nanoseconds
            const GLenum waited = gl->glClientWaitSync(cleared, 0, patience);
            if (waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED) {
                gl->glViewport(0, 0, target.width(), target.height());
                setBlending(*gl);
                drawRuns(*gl, *side.pipelines, side.runs, bandScissor(band), glowCount);
                // Written through before the render thread's context samples the texture.
                gl->glFinish();
                side.drew = true;
            }
            gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    }
    cut(0, m_bandRuns);
    drawRuns(*this, m_pipelines, m_bandRuns, bandScissor(0), glowCount);
    // Rasterised while the sides still set up their bands.
    glFlush();
    bool allDrawn = sides == columns.size();
    for (std::size_t band = 1; band <= columns.size(); ++band) {
        if (band <= sides) {
            m_sides[band - 1].context->wait();
            m_sideFailed = m_sideFailed || m_sides[band - 1].failed;
        }
        if (band > sides || !m_sides[band - 1].drew) {
            allDrawn = false;
            cut(band, m_bandRuns);
            drawRuns(*this, m_pipelines, m_bandRuns, bandScissor(band), glowCount);
        }
    }
    if (cleared != nullptr)
        glDeleteSync(cleared);
    return allDrawn;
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
    const std::vector<int> columns = m_splitsDraws && lineCount >= splitVertices && !m_sideFailed
        ? splitColumns(scissor, target, splitBands)
        : std::vector<int>();
    if (columns.empty()) {
        drawRuns(*this, m_pipelines, m_runs, scissor, glowCount);
        return;
    }
    if (drawBands(scissor, target, columns, lines.lineVertices, glowCount))
        ++m_splitDraws;
}
