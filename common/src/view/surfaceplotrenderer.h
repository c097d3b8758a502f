#pragma once

#include "glplotrenderer.h"
#include "surfaceplotshareddata.h"

#include <QColor>
#include <QList>
#include <QOpenGLVertexArrayObject>

#include <memory>

class QOpenGLShaderProgram;

// Draws a TableSurfacePlot's surface as one triangle strip coloured by height, over a dark floor,
// with depth testing. It copies the grid and camera while Qt Quick synchronises and rebuilds the
// strip only when the grid changed.
class SurfacePlotRenderer : public GlPlotRenderer
{
public:
    static constexpr int floatsPerVertex = 7;
    static constexpr qsizetype initialVertexBytes = 229376;

    SurfacePlotRenderer();
    ~SurfacePlotRenderer() override;

    static QColor heightColor(double t);
    // Whether b differs from a in what the strip is built from.
    static bool gridChanged(const SurfaceGrid &a, const SurfaceGrid &b);
    // The buffer size a frame needs: the capacity while it suffices, else twice the need, so the
    // buffer rarely grows again.
    static qsizetype vertexBufferBytes(qsizetype capacityBytes, qsizetype neededBytes);

    void synchronize(QQuickFramebufferObject *item) override;
    void rebuildVertices();

    const SurfaceViewState &state() const { return m_state; }
    const QList<float> &vertices() const { return m_vertices; }
    bool dirty() const { return m_dirty; }
    qsizetype vertexCount() const { return m_vertices.size() / floatsPerVertex; }

protected:
    QOpenGLFramebufferObject::Attachment framebufferAttachment() const override;
    void initialize() override;
    void draw(QSize target) override;
    QColor clearColor() const override;

private:
    SurfaceViewState m_state;
    std::shared_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLVertexArrayObject m_vertexArray;
    VertexBuffer m_vertexBuffer;
    QList<float> m_vertices;
    bool m_dirty = true;
};
