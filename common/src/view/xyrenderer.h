#pragma once

#include "kavoriid.h"
#include "plotdatasource.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QOpenGLFunctions>
#include <QPainterPath>
#include <QPointF>
#include <QQuickFramebufferObject>
#include <QRect>
#include <QStaticText>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

class PlotSeriesConfig;
class PlotXYView;
class QPainter;

// The samples of one trace (x in first, y in second, pairwise) and the cursor point on it.
struct TraceBuffer
{
    PlotSeriesData samples;
    float cursorX = 0;
    float cursorY = 0;
};

// What the painting needs of one series, copied from its configuration entry.
struct SeriesRenderState
{
    KavoriId::Raw seriesId = 0;
    double displayMin = 0;
    double displayMax = 0;
    int decPlaces = 3;
    QStaticText label;
    QColor colorOnDark;
    QColor colorOnLight;
    bool referenceLineMinVisible = false;
    bool referenceLineMaxVisible = false;
    double referenceLineMin = 0;
    double referenceLineMax = 0;
    bool additionalScaleVisible = false;
    double additionalScaleMultiplier = 10.0;
    QStaticText additionalScaleLabel;
};

// Tick marks of one axis in pixels, with the value of every major tick.
struct XYAxisTicks
{
    std::vector<double> majorTickPixelPositions;
    std::vector<double> minorTickPixelPositions;
    std::vector<double> majorTickValues;
};

// The render-thread half of the XY plot. synchronize copies everything a frame needs from the
// item, its configuration and its data sources while the GUI thread waits; render paints the
// frame from that copy alone. The state is public so that it can be inspected as copied.
class XYRenderer : public QQuickFramebufferObject::Renderer, protected QOpenGLFunctions
{
public:
    static constexpr int kMaxYSeries = 16;
    static constexpr int kIndexCount = PlotDataSource::INDEX_COUNT;

    XYRenderer();
    ~XYRenderer() override;

    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *item) override;

    // The plot values under a framebuffer point, on the y range of y series i; (0, 0) when the
    // plot rectangle has no extent.
    QPointF valueAtPixel(const QPoint &point, int i) const;
    // Paints one frame of the copied state onto a painter of the given framebuffer size.
    void paint(QPainter &painter, const QSize &size);

    static XYAxisTicks computeAxisTicks(double start, double length, double min, double max, int majorDivisions,
                                        int minorDivisions, bool inverted);
    static QPoint valueToPixel(double xMin, double xMax, double yMin, double yMax, double xValue, double yValue,
                               const QRect &rect);
    QPoint mapToPixel(double xValue, double yValue, int i) const;
    const QStaticText &staticText(const QString &text);
    int textWidth(const QString &text, const QFontMetrics &metrics);

    QHash<QString, QStaticText> staticTextCache;
    QHash<QString, int> textWidthCache;
    QRect plotRect;
    QRect xAxisRect;
    QRect yAxisRect;
    bool hasFocus = false;
    QColor focusColor{Qt::blue};
    bool realTimeTracesVisible = true;
    bool referenceBestTracesVisible = true;
    bool showXAxisLabel = true;
    bool showYAxisLabel = true;
    bool showLegend = true;
    int dataLineWidth = 1;
    int fontPixelSize = 16;
    bool darkBackground = true;
    QColor backgroundColor{Qt::black};
    QColor foregroundColor{Qt::white};
    QColor majorGridColor = QColor::fromRgbF(1, 1, 1, 0.5);
    QColor minorGridColor = QColor::fromRgbF(1, 1, 1, 0.25);
    QColor cursorColor{Qt::yellow};
    int xMajorDivisions = 5;
    int xMinorDivisions = 10;
    bool xAxisVisible = true;
    int yMajorDivisions = 5;
    int yMinorDivisions = 10;
    bool yAxisVisible = true;
    bool crosshairShown = false;
    QPointF crosshairPoint;
    QString crosshairXText;
    QString crosshairYText;
    QPoint lastPressPosition;
    bool scaleAllYSeriesOffFirstChannel = false;
    int legendDataIndex = 0;
    int cursorDataIndex = 0;
    int selectedDataIndex = 0;
    double devicePixelRatio = 1.0;
    SeriesRenderState xSeriesState;
    int ySeriesCount = 0;
    std::array<SeriesRenderState, kMaxYSeries> ySeriesStates;
    std::array<std::array<TraceBuffer, kMaxYSeries>, kIndexCount> traces;
    std::array<std::optional<PlotDataSource::ColorPair>, kIndexCount> colorOverrides;
    std::atomic<bool> synchronized{false};
    std::array<bool, kIndexCount> availableDataIndexes{};

private:
    void copyViewState(const PlotXYView &view);
    void copySeriesStates(const PlotXYView &view);
    void fetchTraces(PlotDataSource &source);
    void copyCrosshair(const PlotXYView &view);
    void requestCursorAtPress(const PlotXYView &view);
    void fillSeriesState(SeriesRenderState &state, const PlotSeriesConfig &entry, PlotDataSource *source);

    QColor pairColor(const QColor &onDark, const QColor &onLight) const;
    QColor seriesColor(int i) const;
    QColor traceColor(int d, int i) const;
    void layOut(const QSize &size, int lineHeight);
    void drawGrid(QPainter &painter, const XYAxisTicks &xTicks, const XYAxisTicks &yTicks);
    void drawReferenceLines(QPainter &painter, int i);
    void drawXAxisTicks(QPainter &painter, QPainterPath &path, int major, int minor, const XYAxisTicks &ticks,
                        const QFontMetrics &metrics);
    void drawYAxisTicks(QPainter &painter, QPainterPath &path, int major, int minor, const XYAxisTicks &ticks,
                        const QFontMetrics &metrics);
    void drawXAxisLabel(QPainter &painter, const QFontMetrics &metrics);
    void drawYAxisLabel(QPainter &painter, const QFontMetrics &metrics, int i);
    void drawSeries(QPainter &painter, bool realTime, int d, int i);
    void drawCursor(QPainter &painter, const QFontMetrics &metrics, const std::array<TraceBuffer, kMaxYSeries> &trace,
                    int i);
    void drawLegend(QPainter &painter, const QFontMetrics &metrics);
    void drawCrosshair(QPainter &painter, const QSize &size);
};
