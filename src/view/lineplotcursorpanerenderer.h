#pragma once

#include "glplotrenderer.h"

#include <QOpenGLVertexArrayObject>
#include <QString>

#include <cstddef>
#include <memory>

class QOpenGLShaderProgram;

// Draws the cursor pane's frame: the line strip of cursors and bar, then the x-zoom box's
// triangles, both from one vertex buffer (lines first), clipped to the data area widened to take
// in the bar and its label.
class LinePlotCursorPaneRenderer : public GlPlotRenderer
{
public:
    struct ShaderFiles
    {
        QString vertex;
        QString fragment;
    };
    static ShaderFiles defaultShaderFiles();

    explicit LinePlotCursorPaneRenderer(ShaderFiles shaderFiles = defaultShaderFiles());
    ~LinePlotCursorPaneRenderer() override;

    static int lineDrawVertexCount(std::size_t floats);
    static int triangleDrawVertexCount(std::size_t floats);
    // The data area in target pixels, widened by 10 item pixels upwards and 30 downwards, as a GL
    // scissor (origin bottom left, never below row 0).
    static std::optional<QRect> cursorScissorRect(const QRect &clipRect, int itemWidth, int itemHeight, QSize target);

    qsizetype vertexBufferBytes() const { return m_vertexBuffer.capacityBytes; }

protected:
    void initialize() override;
    void draw(QSize target) override;

private:
    void ensurePipeline(std::shared_ptr<QOpenGLShaderProgram> &program, QOpenGLVertexArrayObject &vertexArray);

    ShaderFiles m_shaderFiles;
    bool m_initialized = false;
    VertexBuffer m_vertexBuffer;
    std::shared_ptr<QOpenGLShaderProgram> m_lineProgram;
    std::shared_ptr<QOpenGLShaderProgram> m_triangleProgram;
    QOpenGLVertexArrayObject m_lineVertexArray;
    QOpenGLVertexArrayObject m_triangleVertexArray;
};
