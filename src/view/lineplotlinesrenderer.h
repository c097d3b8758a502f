#pragma once

#include "glplotrenderer.h"

#include <QByteArray>
#include <QOpenGLVertexArrayObject>
#include <QString>

#include <cstddef>
#include <memory>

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
        // Preprocessor lines for the line program: by default every strip vertex's colour is taken
        // as it is, not interpolated (see the line shaders).
        QByteArray lineDefinitions;
    };
    static ShaderFiles defaultShaderFiles();

    explicit LinePlotLinesRenderer(ShaderFiles shaderFiles = defaultShaderFiles());
    ~LinePlotLinesRenderer() override;

    // How many vertices a draw takes from an array of that many floats; 0 means no draw.
    static int lineDrawVertexCount(std::size_t floats);
    static int glowDrawVertexCount(std::size_t floats);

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
};
