#pragma once

#include "glplotrenderer.h"

#include <QOpenGLVertexArrayObject>
#include <QString>

#include <cstddef>
#include <memory>

class QOpenGLShaderProgram;

// Draws the scatter plot's frame over its background colour: the connecting lines of all traces as
// one line strip, then, with soft fall-off on, each point as a round soft spot; both clipped to the
// data area. Axes, markers and legend are painted above it by the plot's chrome.
class ScatterPlotRenderer : public GlPlotRenderer
{
public:
    struct ShaderFiles
    {
        QString lineVertex;
        QString lineFragment;
        QString softPointVertex;
        QString softPointFragment;
    };
    static ShaderFiles defaultShaderFiles();

    explicit ScatterPlotRenderer(ShaderFiles shaderFiles = defaultShaderFiles());
    ~ScatterPlotRenderer() override;

    static int lineDrawVertexCount(std::size_t floats);
    static int softPointDrawVertexCount(std::size_t floats, bool softFalloff);

    qsizetype lineBufferBytes() const { return m_lineVertexBuffer.capacityBytes; }
    qsizetype softPointBufferBytes() const { return m_softPointVertexBuffer.capacityBytes; }

protected:
    void initialize() override;
    void draw(QSize target) override;
    QColor clearColor() const override;

private:
    ShaderFiles m_shaderFiles;
    bool m_initialized = false;
    VertexBuffer m_lineVertexBuffer;
    VertexBuffer m_softPointVertexBuffer;
    std::shared_ptr<QOpenGLShaderProgram> m_lineProgram;
    std::shared_ptr<QOpenGLShaderProgram> m_softPointProgram;
    QOpenGLVertexArrayObject m_lineVertexArray;
    QOpenGLVertexArrayObject m_softPointVertexArray;
};
