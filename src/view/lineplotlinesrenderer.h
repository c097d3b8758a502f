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

    // A draw of this many line vertices or more is split at pixel columns into bands, each set up by
    // its own context at once (the render thread's and side contexts'); each band is scissored to
    // its columns and draws, in order, the segments that can reach it, so every pixel gets the
    // fragments of the whole draw in the same order. Four bands: a pan of an hour's log drew a
    // little sooner on four cores than with three. Mesa's llvmpipe rasterises with one set of
    // threads for the whole program, as many as the CPUs it may use, whichever context flushed:
    // the bands share out the set-up, not the filling. With four CPUs the hour log's frame keeps
    // them all busy, so two, five or six bands drew it no sooner than four.
    static constexpr int splitVertices = 4096;
    static constexpr int splitBands = 4;
    // Whether the driver named so sets up primitives in software on the calling thread, where
    // bands set up at once gain; a graphics card's driver hands them on, and draws unsplit.
    static bool setsUpOnCallingThread(QByteArrayView renderer);
    // The target columns where a draw splits into that many bands of the scissor (or of the target),
    // each on a rasteriser tile's edge so that no tile is drawn by two contexts; fewer when the
    // scissor is too narrow, none when it takes one band.
    static std::vector<int> splitColumns(const std::optional<QRect> &scissor, QSize target, int bands);
    // Each run cut to the segments that can draw between the columns, with a margin (no column: no
    // bound on that side); a run whose x falls somewhere is kept whole.
    static void bandRuns(std::span<const float> lineVertices, std::span<const ColorRun> runs,
                         std::optional<int> fromColumn, std::optional<int> toColumn, int targetWidth,
                         std::vector<ColorRun> &band);
    // How many renders drew their lines in bands.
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
    // The bands past the first drawn by side contexts into the target's texture while this thread
    // draws the first; a band a side context cannot draw is drawn here. False when any was.
    bool drawBands(const std::optional<QRect> &scissor, QSize target, const std::vector<int> &columns,
                   std::span<const float> lineVertices, int glowCount);

    // A band's context other than the render thread's, its objects made and released on its thread.
    struct Side
    {
        std::unique_ptr<GlSideContext> context;
        std::unique_ptr<Pipelines> pipelines;
        GLuint framebuffer = 0;
        std::vector<ColorRun> runs;
        bool drew = false;
        // No context, program or framebuffer: the render thread draws every band from then on.
        bool failed = false;
    };

    ShaderFiles m_shaderFiles;
    bool m_initialized = false;
    VertexBuffer m_vertexBuffer;
    VertexBuffer m_thickVertexBuffer;
    Pipelines m_pipelines;
    std::vector<ColorRun> m_runs;
    std::vector<ColorRun> m_bandRuns;
    std::vector<Side> m_sides;
    bool m_sideFailed = false;
    // The driver sets up primitives in software (setsUpOnCallingThread): only then do draws split.
    bool m_splitsDraws = false;
    int m_splitDraws = 0;
};
