#pragma once

#include "glplotrenderer.h"
#include "gputimeplot.h"
#include "plotdatasource.h"

#include <QOpenGLVertexArrayObject>

#include <memory>
#include <vector>

class QOpenGLShaderProgram;

// The item's drawing settings as the renderer copies them at each synchronisation.
struct TimePlotSettings
{
    float valueMin = 0;
    float valueMax = 0;
    IdList plottedIds;
    ColorList plottedColors;
    QColor gridlineColor;
    QColor backgroundColor;
    int autoscaleIndex = 0;
};

// One trace: its colour and the (x, y) pairs the presenter filled, x in milliseconds before the
// window end.
struct ColoredSeries
{
    QColor color;
    PlotSeriesData data;
};

// The vertex stream's layout: position, then the packed colour word.
struct TimePlotVertex
{
    float x;
    float y;
    quint32 color;
};
static_assert(sizeof(TimePlotVertex) == 12);

struct TimePlotUniforms
{
    float timeStart = 0;
    float timeEnd = 0;
    float valueLow = 0;
    float valueHigh = 0;
};

// The render-thread half of GpuTimePlot. Synchronisation copies the item's settings and asks its
// presenter for the window and the traces; rendering lays grids, traces, reference traces and the
// cursor into one vertex stream and draws it as a single line strip, the joins between groups
// running through transparent vertices or outside the visible range.
class PlotRenderer : public GlPlotRenderer
{
public:
    static constexpr qsizetype initialVertexBufferBytes = 40000;
    static constexpr quint32 cursorColor = 0xFFFF00FF;

    PlotRenderer();
    ~PlotRenderer() override;

    static QString vertexShaderPath();
    static QString fragmentShaderPath();
    // Red in the top byte, alpha in the lowest; an invalid colour is opaque black.
    static quint32 packColor(const QColor &color);

    // The synchronisation's work on an item; the GUI thread is blocked.
    void synchronizePlot(const GpuTimePlot &plot);
    // The frame's vertex stream from the geometry of the last synchronisation.
    const std::vector<quint32> &buildVertices();
    // Both grids for a window and a value range: the time lines whole divisions back from the right
    // edge, the value lines at each tenth of the range.
    void buildGrids(double windowTotalMs, double timePerDivisionMs, float low, float high);

    const TimePlotSettings &settings() const { return m_settings; }
    const TimePlotUniforms &uniforms() const { return m_uniforms; }
    const std::vector<ColoredSeries> &realtimeSeries() const { return m_realtimeSeries; }
    const std::vector<ColoredSeries> &referenceSeries() const { return m_referenceSeries; }
    bool referencePresent() const { return m_referencePresent; }
    const std::vector<float> &cursorLine() const { return m_cursorLine; }
    const std::vector<float> &verticalGridLines() const { return m_verticalGridLines; }
    const std::vector<float> &horizontalGridLines() const { return m_horizontalGridLines; }
    const std::vector<quint32> &vertices() const { return m_vertices; }
    qsizetype vertexBufferBytes() const { return m_vertexBuffer.capacityBytes; }

protected:
    void synchronize(QQuickFramebufferObject *item) override;
    void initialize() override;
    void draw(QSize target) override;
    QColor clearColor() const override;

private:
    void fillSeries(std::vector<ColoredSeries> &series, DataLoggerPresenter &presenter,
                    PlotDataSource::DataIndex index, const QColor *sharedColor);
    void appendVertex(float x, float y, quint32 color);
    void appendOpening();
    void appendClosing();
    void appendPairs(const std::vector<float> &pairs, quint32 color, bool opening);

    std::vector<ColoredSeries> m_realtimeSeries;
    std::vector<ColoredSeries> m_referenceSeries;
    bool m_referencePresent = false;
    TimePlotSettings m_settings;
    std::vector<float> m_cursorLine;
    std::vector<float> m_verticalGridLines;
    std::vector<float> m_horizontalGridLines;
    bool m_initialized = false;
    VertexBuffer m_vertexBuffer;
    std::shared_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLVertexArrayObject m_vertexArray;
    TimePlotUniforms m_uniforms;
    std::vector<quint32> m_vertices;
};
