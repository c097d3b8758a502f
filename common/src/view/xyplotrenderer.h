#pragma once

#include "glplotrenderer.h"
#include "kavoriid.h"

#include <QColor>
#include <QList>
#include <QOpenGLVertexArrayObject>

#include <memory>

class QOpenGLShaderProgram;

// Draws a GpuXyPlot: one line strip (grid, connected series, cursor) and one point list. It pulls
// the channels from the item's presenter while Qt Quick synchronises, and builds and uploads both
// vertex lists whole on every frame from its own copies.
//
// A vertex is three floats: x and y in data units and the colour packed as 0xRRGGBBAA, carried by
// its bit pattern. The packed colour 0 is fully transparent and separates the lines of the strip.
class XYPlotRenderer : public GlPlotRenderer
{
public:
    static constexpr int floatsPerVertex = 3;
    static constexpr qsizetype initialVertexBytes = 120000;
    static constexpr quint32 cursorColor = 0xFFFF00FF;

    struct Series
    {
        QColor color;
        QList<float> values;
    };

    XYPlotRenderer();
    ~XYPlotRenderer() override;

    static quint32 packColor(const QColor &color);
    static float packedAsFloat(quint32 packed);
    static quint32 floatAsPacked(float value);

    void synchronize(QQuickFramebufferObject *item) override;
    QList<float> buildLineVertices() const;
    QList<float> buildPointVertices() const;

    const QList<Series> &series() const { return m_series; }
    const QList<float> &xValues() const { return m_xValues; }
    const QList<float> &xTimes() const { return m_xTimes; }
    const QList<float> &cursorLine() const { return m_cursorLine; }
    float xStart() const { return m_xStart; }
    float xEnd() const { return m_xEnd; }
    float valueLow() const { return m_valueLow; }
    float valueHigh() const { return m_valueHigh; }
    qsizetype lineBufferBytes() const { return m_lineBuffer.capacityBytes; }
    qsizetype pointBufferBytes() const { return m_pointBuffer.capacityBytes; }

protected:
    void initialize() override;
    void draw(QSize target) override;
    QColor clearColor() const override { return m_backgroundColor; }

private:
    // Appends (x[k], values[k]) of every drawn slot, pairing by index up to the shorter list.
    void appendSeries(QList<float> &out, bool separated) const;
    void drawList(QOpenGLShaderProgram *program, VertexBuffer &buffer, const QList<float> &vertices, GLenum mode,
                  float modeValue, const char *recreateMessage);

    QList<Series> m_series;
    QList<float> m_xValues;
    QList<float> m_xTimes;

    KavoriId::Raw m_xChannelId = 0;
    float m_xMin = 0;
    float m_xMax = 0;
    float m_valueMin = 0;
    float m_valueMax = 0;
    QList<KavoriId::Raw> m_plottedIds;
    QList<QColor> m_plottedColors;
    QColor m_gridlineColor;
    QColor m_backgroundColor;
    int m_autoscaleIndex = 0;
    bool m_autoScaleX = false;
    bool m_connectPoints = false;

    QList<float> m_cursorLine;

    std::shared_ptr<QOpenGLShaderProgram> m_lineProgram;
    std::shared_ptr<QOpenGLShaderProgram> m_pointProgram;
    QOpenGLVertexArrayObject m_vertexArray;
    VertexBuffer m_lineBuffer;
    VertexBuffer m_pointBuffer;

    float m_xStart = 0;
    float m_xEnd = 0;
    float m_valueLow = 0;
    float m_valueHigh = 0;
};
