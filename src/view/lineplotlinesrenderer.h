#pragma once

#include "glplotrenderer.h"

#include <QByteArray>
#include <QOpenGLVertexArrayObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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
    };
    // The runs of two vertices or more of a line-vertex array, in order: in a strip of series as
    // appendLineStripSeries makes it, the segments that can draw anything.
    static void colorRuns(std::span<const float> lineVertices, std::vector<ColorRun> &runs);

    qsizetype lineBufferBytes() const { return m_vertexBuffer.capacityBytes; }
    qsizetype glowBufferBytes() const { return m_thickVertexBuffer.capacityBytes; }

protected:
    void initialize() override;
    void draw(QSize target) override;

private:
    ShaderFiles m_shaderFiles;
    bool m_initialized = false;
    VertexBuffer m_vertexBuffer;
    VertexBuffer m_thickVertexBuffer;
    std::shared_ptr<QOpenGLShaderProgram> m_lineProgram;
    std::shared_ptr<QOpenGLShaderProgram> m_glowProgram;
    QOpenGLVertexArrayObject m_lineVertexArray;
    QOpenGLVertexArrayObject m_glowVertexArray;
    // The line program's colour uniform, or -1 when it takes each vertex's colour.
    int m_stripColorLocation = -1;
    std::vector<ColorRun> m_runs;
};
