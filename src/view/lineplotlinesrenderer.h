#pragma once

#include "glplotrenderer.h"

#include <QByteArray>
#include <QOpenGLVertexArrayObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class GlSideContext;
class QOpenGLShaderProgram;

// Draws a line-plot series item's frame: every ordinary channel as one line strip, then the
// highlighted channels as glow bands, clipped to the plot's draw rectangle.
class LinePlotLinesRenderer : public GlPlotRenderer
{
public:
    struct ShaderFiles
    {
        QString lineVertex;
        QString lineFragment;
        QString glowVertex;
        QString glowFragment;
        // Preprocessor lines for the line program: by default each run of one colour is drawn on
        // its own with that colour as a uniform (see the line shaders); a program without the
        // uniform draws the whole array with every vertex's own colour.
        QByteArray lineDefinitions;
    };
    static ShaderFiles defaultShaderFiles();

    explicit LinePlotLinesRenderer(ShaderFiles shaderFiles = defaultShaderFiles());
    ~LinePlotLinesRenderer() override;

    // How many vertices a draw takes from an array of that many floats; 0 means no draw.
    static int lineDrawVertexCount(std::size_t floats);
    static int glowDrawVertexCount(std::size_t floats);

    // A run of consecutive line vertices of one colour word, other than 0 (the bridges').
    struct ColorRun
    {
        int first = 0;
        int count = 0;
        std::uint32_t color = 0;
        // x never falls along the run, as along a channel's points.
        bool rising = true;
    };
    // The runs of two vertices or more of a line-vertex array, in order: in a strip of series as
    // appendLineStripSeries makes it, the segments that can draw anything.
    static void colorRuns(std::span<const float> lineVertices, std::vector<ColorRun> &runs);

    // A draw of this many line vertices or more is split at a pixel column into two halves, each
    // set up by its own context at once; each half is scissored to its side and draws, in order,
    // the segments that can reach it, so every pixel gets the fragments of the whole draw in the
    // same order.
    static constexpr int splitVertices = 4096;
    // The target column where a draw splits: the middle of the scissor (or of the target) on a
    // rasteriser tile's edge, so that no tile is drawn by both. None when a side would be empty.
    static std::optional<int> splitColumn(const std::optional<QRect> &scissor, QSize target);
    // Each run cut to the segments that can draw left of the column (or right of it), with a margin;
    // a run whose x falls somewhere is kept whole on both sides.
    static void splitRuns(std::span<const float> lineVertices, std::span<const ColorRun> runs, int column,
                          int targetWidth, std::vector<ColorRun> &left, std::vector<ColorRun> &right);
    // How many renders drew their lines in two halves.
    int splitDraws() const { return m_splitDraws; }

    qsizetype lineBufferBytes() const { return m_vertexBuffer.capacityBytes; }
    qsizetype glowBufferBytes() const { return m_thickVertexBuffer.capacityBytes; }

protected:
    void initialize() override;
    void draw(QSize target) override;

private:
    // What one context draws with; the buffers are shared.
    struct Pipelines
    {
        std::shared_ptr<QOpenGLShaderProgram> lineProgram;
        std::shared_ptr<QOpenGLShaderProgram> glowProgram;
        QOpenGLVertexArrayObject lineVertexArray;
        QOpenGLVertexArrayObject glowVertexArray;
        // The line program's colour uniform, or -1 when it takes each vertex's colour.
        int stripColorLocation = -1;
    };
    // Builds them in the current context.
    void createPipelines(Pipelines &pipelines);
    // The runs one by one, then the glow bands, within the scissor.
    void drawRuns(QOpenGLExtraFunctions &gl, Pipelines &pipelines, std::span<const ColorRun> runs,
                  const std::optional<QRect> &scissor, int glowCount);
    // The right half drawn by the side context into the target's texture while this thread draws
    // the left; false when the side context could not draw it.
    bool drawSplit(const std::optional<QRect> &scissor, QSize target, int column, int glowCount);

    ShaderFiles m_shaderFiles;
    bool m_initialized = false;
    VertexBuffer m_vertexBuffer;
    VertexBuffer m_thickVertexBuffer;
    Pipelines m_pipelines;
    std::vector<ColorRun> m_runs;
    std::vector<ColorRun> m_leftRuns;
    std::vector<ColorRun> m_rightRuns;
    // The side context's, made and released on its thread.
    std::unique_ptr<GlSideContext> m_side;
    std::unique_ptr<Pipelines> m_sidePipelines;
    GLuint m_sideFramebuffer = 0;
    bool m_sideFailed = false;
    int m_splitDraws = 0;
};
