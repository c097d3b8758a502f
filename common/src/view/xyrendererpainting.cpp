// The painting of one XY plot frame from the state the synchronisation copied.

#include "xyrenderer.h"

#include "axisticks.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QQuickOpenGLUtils>
#include <QtDebug>

#include <cmath>

namespace {

// staticText() compares with > before its lookup, so the cache can reach 257 entries before the
// next call empties it.
constexpr int kStaticTextCacheLimit = 256;
constexpr int kLegendColumnWidth = 150;

QPen plainPen(const QColor &color, qreal width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// The round cap matters for single points: drawCursor() draws one point with a width of 10 and
// gets a filled disc.
QPen roundPen(const QColor &color, qreal width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Truncates toward zero like a plain conversion, but keeps samples that are not finite or lie
// far outside the framebuffer from an undefined conversion.
int truncatedPixel(double value)
{
    // Tested first because std::clamp hands a NaN back unchanged, and converting it to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    // 2^30 fits in an int with room to spare, and infinities are clamped to it as well.
    constexpr double limit = 1 << 30;
    return int(std::clamp(value, -limit, limit));
}

} // namespace

void XYRenderer::render()
{
    // Returns before touching the framebuffer as long as there is no copied state to paint from.
    if (!synchronized.load())
        return;
    QOpenGLFramebufferObject *framebuffer = framebufferObject();
    if (!framebuffer)
        return;
    // The device gets the framebuffer's size and no pixel ratio of its own, so one painter unit is
    // one framebuffer pixel in all the drawing below.
    QOpenGLPaintDevice device(framebuffer->size());
    QPainter painter(&device);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::LosslessImageRendering);
    paint(painter, framebuffer->size());
    // Ended by hand because the destructor would run only after the reset below and could disturb
    // the OpenGL state again.
    painter.end();
    // The painter leaves its own blending, programs and buffers bound; the scene graph expects
    // the state it set.
    QQuickOpenGLUtils::resetOpenGLState();
}

// Paints from back to front: background, focus frame, grid, reference lines, axes and labels, then
// the clipped traces with the cursor, the legend and the crosshair. What is drawn later covers
// what came before, so the order of the calls is part of the picture.
void XYRenderer::paint(QPainter &painter, const QSize &size)
{
    QFont font = painter.font();
    // A font given in points has no pixel size: the painter's default size stays.
    if (fontPixelSize > 0)
        font.setPixelSize(fontPixelSize);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    const int lineHeight = metrics.height();

    // Must come before any other drawing step, since they all read the three rectangles set here.
    layOut(size, lineHeight);
    painter.fillRect(QRect(QPoint(0, 0), size), backgroundColor);
    // Paths are only stroked. With a brush set, Qt would close each open trace and fill its area.
    painter.setBrush(Qt::NoBrush);
    if (hasFocus) {
        painter.setPen(plainPen(focusColor, 2));
        // A pen 2 wide is centred on the outline, so the inset of 1 keeps the whole frame inside
        // the framebuffer.
        painter.drawRect(QRect(1, 1, size.width() - 2, size.height() - 2));
    }

    // The y axis and the horizontal grid lines follow the first series. Other series may have
    // their own range, which these ticks do not show.
    const SeriesRenderState &firstY = ySeriesStates[0];
    const XYAxisTicks xTicks = computeAxisTicks(plotRect.x(), plotRect.width(), xSeriesState.displayMin,
                                                xSeriesState.displayMax, xMajorDivisions, xMinorDivisions, false);
    const XYAxisTicks yTicks = computeAxisTicks(plotRect.y(), plotRect.height(), firstY.displayMin, firstY.displayMax,
                                                yMajorDivisions, yMinorDivisions, true);
    drawGrid(painter, xTicks, yTicks);
    drawReferenceLines(painter, 0);

    const QPen axisPen = plainPen(foregroundColor, 2);
    painter.setPen(axisPen);
    painter.drawLine(xAxisRect.topLeft(), xAxisRect.topRight());
    painter.drawLine(yAxisRect.topRight(), yAxisRect.bottomRight());
    // Both tick methods draw their numbers at once but only add their marks to this path, which is
    // then stroked in one go with the axis pen.
    QPainterPath tickPath;
    // Major marks are as long as the font's pixel size and minor ones half of that in whole
    // pixels: 15 gives 15 and 7.
    if (xAxisVisible)
        drawXAxisTicks(painter, tickPath, fontPixelSize, fontPixelSize / 2, xTicks, metrics);
    if (yAxisVisible)
        drawYAxisTicks(painter, tickPath, fontPixelSize, fontPixelSize / 2, yTicks, metrics);
    painter.setPen(axisPen);
    painter.drawPath(tickPath);

    painter.setPen(plainPen(majorGridColor, 1));
    if (xAxisVisible && showXAxisLabel)
        drawXAxisLabel(painter, metrics);
    if (yAxisVisible && showYAxisLabel)
        drawYAxisLabel(painter, metrics, 0);

    // The clip stays set to the end of the frame, so the cursor, the legend and the crosshair are
    // cut to the plot area too. Axis marks and labels have to be drawn before this line.
    painter.setClipRect(plotRect, Qt::ReplaceClip);
    std::vector<int> order;
    for (int d = 0; d < kIndexCount; ++d) {
        if (availableDataIndexes[size_t(d)])
            order.push_back(d);
    }
    // The selected data set is drawn on top of the others.
    const auto selected = std::find(order.begin(), order.end(), selectedDataIndex);
    // A swap, not a rotation: with 0, 1, 2, 3 available and 1 selected the order becomes 0, 3, 2,
    // 1. The data set that was last takes the place of the selected one.
    if (selected != order.end() && order.size() > 1)
        std::iter_swap(selected, order.end() - 1);
    for (const int d : order) {
        if (d == PlotDataSource::INDEX_ADDITIONAL_REFERENCE_BEST && !referenceBestTracesVisible)
            continue;
        // Such indexes are skipped even when marked available, and with them their cursor.
        if (d >= PlotDataSource::INDEX_UNKNOWN)
            continue;
        for (int i = 0; i < ySeriesCount; ++i)
            drawSeries(painter, d == PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, d, i);
        // Drawn straight after its own data set, so the traces of data sets later in the order lie
        // over the cursor. If the data set was skipped above, there is no cursor.
        if (d == cursorDataIndex)
            drawCursor(painter, metrics, traces[size_t(d)], 0);
    }
    if (showLegend)
        drawLegend(painter, metrics);
    if (crosshairShown)
        drawCrosshair(painter, size);
}

// Splits the frame into the plot at the top right, the y axis to its left and the x axis below it.
// With a line height of 20, a size of 800 x 600 and both axes visible, the left margin is 50 and
// the bottom one 40, so the plot is 750 x 560 at (50, 0). A hidden axis gives its margin to the
// plot.
void XYRenderer::layOut(const QSize &size, int lineHeight)
{
    const double left = yAxisVisible ? 2.5 * lineHeight : 0.0;
    int bottom = 0;
    // One more line is kept free for the second row of numbers that drawXAxisTicks() writes for
    // the additional scale.
    if (xAxisVisible)
        bottom = xSeriesState.additionalScaleVisible ? lineHeight * 3 : lineHeight * 2;
    plotRect = QRect(int(left), 0, int(size.width() - left), size.height() - bottom);
    xAxisRect = QRect(int(left), plotRect.height(), plotRect.width(), bottom);
    yAxisRect = QRect(0, 0, int(left), plotRect.height());
}

// Turns a value range into tick positions in pixels along an axis that begins at `start` and is
// `length` long. The result stays empty when no usable step exists, and the drawing methods then
// simply have nothing to loop over.
XYAxisTicks XYRenderer::computeAxisTicks(double start, double length, double min, double max, int majorDivisions,
                                         int minorDivisions, bool inverted)
{
    XYAxisTicks result;
    // An empty range would divide by zero in the pixels per unit below.
    if (max - min == 0)
        return result;
    const AxisTicks steps = calculateAxisTicks(min, max, length / (max - min), majorDivisions);
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(steps.step > 0))
        return result;
    double value = steps.firstTick;
    double offset = steps.firstTickOffset;
    const double step = steps.step;
    const double stepPixels = steps.stepPixels;
    const int n = minorDivisions;
    // Pixel rows grow downwards while values grow upwards, so the y axis measures from its end:
    // with start 0 and length 560, offset 30 lands at 530.
    const auto position = [&](double o) { return inverted ? start + (length - o) : start + o; };

    // Minor ticks in the partial step before the first major one. With an offset of 30, a step of
    // 50 pixels and 5 divisions the candidates are -20, -10, 0, 10 and 20, and only 10 and 20 lie
    // past the axis start.
    for (int k = 0; k < n; ++k) {
        const double o = (offset - stepPixels) + stepPixels / n * k;
        if (o > 0)
            result.minorTickPixelPositions.push_back(position(o));
    }
    while (value < max) {
        // Position and value are added together, so both lists keep the same length and index k
        // means the same tick in each. drawGrid() asserts this and the tick methods rely on it.
        result.majorTickPixelPositions.push_back(position(offset));
        result.majorTickValues.push_back(value);
        for (int k = 0; k < n; ++k)
            result.minorTickPixelPositions.push_back(position(offset + stepPixels / n * k));
        offset += stepPixels;
        const double next = value + step;
        // Far from zero a step can vanish in the rounding of the value; the axis then ends.
        if (!(next > value))
            break;
        value = next;
    }
    return result;
}

// Maps a value pair linearly into `rect`, with y turned upside down. For a rectangle of 750 x 560
// at (50, 0) and ranges 0 to 10 and 0 to 100, the pair (4, 25) gives x = 50 + 300 = 350 and y =
// 560 - 140 = 420. Values outside the ranges give points outside the rectangle; the clip in
// paint() hides those of the traces.
QPoint XYRenderer::valueToPixel(double xMin, double xMax, double yMin, double yMax, double xValue, double yValue,
                                const QRect &rect)
{
    // A range without extent has no scale to divide by, so every value maps to the origin.
    if (xMax - xMin == 0 || yMax - yMin == 0)
        return {0, 0};
    const double px = rect.width() * (xValue - xMin) / (xMax - xMin) + rect.x();
    const double py = rect.height() + rect.y() - rect.height() * (yValue - yMin) / (yMax - yMin);
    return {truncatedPixel(px), truncatedPixel(py)};
}

// Uses the scale of series i itself. drawSeries() calls valueToPixel() directly because it may
// need the first series' scale instead.
QPoint XYRenderer::mapToPixel(double xValue, double yValue, int i) const
{
    const SeriesRenderState &y = ySeriesStates[size_t(i)];
    return valueToPixel(xSeriesState.displayMin, xSeriesState.displayMax, y.displayMin, y.displayMax, xValue, yValue,
                        plotRect);
}

// The reference points into the cache, and a later call may flush or regrow it. Use it before
// calling again, as the tick methods do.
const QStaticText &XYRenderer::staticText(const QString &text)
{
    if (staticTextCache.size() > kStaticTextCacheLimit) {
        qInfo() << "Static Text Cache Flush";
        staticTextCache.clear();
    }
    auto found = staticTextCache.find(text);
    if (found == staticTextCache.end()) {
        QStaticText prepared(text);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        found = staticTextCache.insert(text, prepared);
    }
    return *found;
}

// The key is the text alone, so an entry holds only for the font it was measured with.
int XYRenderer::textWidth(const QString &text, const QFontMetrics &metrics)
{
    auto found = textWidthCache.constFind(text);
    if (found != textWidthCache.constEnd())
        return *found;
    const int width = metrics.horizontalAdvance(text);
    textWidthCache.insert(text, width);
    return width;
}

QColor XYRenderer::pairColor(const QColor &onDark, const QColor &onLight) const
{
    return darkBackground ? onDark : onLight;
}

QColor XYRenderer::seriesColor(int i) const
{
    const SeriesRenderState &state = ySeriesStates[size_t(i)];
    return pairColor(state.colorOnDark, state.colorOnLight);
}

// An override belongs to a whole data set: all of its series then share one colour pair instead of
// using their own.
QColor XYRenderer::traceColor(int d, int i) const
{
    const auto &override = colorOverrides[size_t(d)];
    return override ? pairColor(override->first, override->second) : seriesColor(i);
}

void XYRenderer::drawGrid(QPainter &painter, const XYAxisTicks &xTicks, const XYAxisTicks &yTicks)
{
    Q_ASSERT(xTicks.majorTickPixelPositions.size() == xTicks.majorTickValues.size());
    Q_ASSERT(yTicks.majorTickPixelPositions.size() == yTicks.majorTickValues.size());
    const auto vertical = [this](const std::vector<double> &positions) {
        QPainterPath path;
        for (const double x : positions) {
            path.moveTo(x, plotRect.top());
            // Top plus height rather than bottom(), which for a QRect is one pixel less.
            path.lineTo(x, plotRect.top() + plotRect.height());
        }
        return path;
    };
    const auto horizontal = [this](const std::vector<double> &positions) {
        QPainterPath path;
        for (const double y : positions) {
            path.moveTo(plotRect.left(), y);
            path.lineTo(plotRect.left() + plotRect.width(), y);
        }
        return path;
    };
    const QPen major = plainPen(majorGridColor, 1);
    const QPen minor = plainPen(minorGridColor, 1);
    painter.setPen(major);
    painter.drawPath(vertical(xTicks.majorTickPixelPositions));
    painter.setPen(minor);
    painter.drawPath(vertical(xTicks.minorTickPixelPositions));
    painter.setPen(major);
    painter.drawPath(horizontal(yTicks.majorTickPixelPositions));
    painter.setPen(minor);
    painter.drawPath(horizontal(yTicks.minorTickPixelPositions));
}

// Draws the x reference lines over the full range of series i, which makes them span the plot's
// height, and then the y reference lines of each series on that series' own scale and in its
// colour. The caller's pen is put back at the end.
void XYRenderer::drawReferenceLines(QPainter &painter, int i)
{
    const QPen kept = painter.pen();
    QPen pen = plainPen(foregroundColor, 3, Qt::DashLine);
    painter.setPen(pen);
    const SeriesRenderState &y = ySeriesStates[size_t(i)];
    if (xSeriesState.referenceLineMinVisible)
        painter.drawLine(mapToPixel(xSeriesState.referenceLineMin, y.displayMin, i),
                         mapToPixel(xSeriesState.referenceLineMin, y.displayMax, i));
    if (xSeriesState.referenceLineMaxVisible)
        painter.drawLine(mapToPixel(xSeriesState.referenceLineMax, y.displayMin, i),
                         mapToPixel(xSeriesState.referenceLineMax, y.displayMax, i));
    for (int j = 0; j < ySeriesCount; ++j) {
        const SeriesRenderState &series = ySeriesStates[size_t(j)];
        pen.setColor(seriesColor(j));
        painter.setPen(pen);
        if (series.referenceLineMinVisible)
            painter.drawLine(mapToPixel(xSeriesState.displayMin, series.referenceLineMin, j),
                             mapToPixel(xSeriesState.displayMax, series.referenceLineMin, j));
        if (series.referenceLineMaxVisible)
            painter.drawLine(mapToPixel(xSeriesState.displayMin, series.referenceLineMax, j),
                             mapToPixel(xSeriesState.displayMax, series.referenceLineMax, j));
    }
    painter.setPen(kept);
}

void XYRenderer::drawXAxisTicks(QPainter &painter, QPainterPath &path, int major, int minor, const XYAxisTicks &ticks,
                                const QFontMetrics &metrics)
{
    const int top = xAxisRect.top();
    const int lineHeight = metrics.height();
    for (size_t k = 0; k < ticks.majorTickPixelPositions.size(); ++k) {
        const double px = ticks.majorTickPixelPositions[k];
        const double value = ticks.majorTickValues[k];
        path.moveTo(px, top);
        path.lineTo(px, top + major);
        // drawStaticText() takes the top left corner of the text, not its baseline. The overline
        // position and the ascent nearly cancel out, so the number starts at about the lower end
        // of the major mark.
        const QPointF textAt(int(px), top + major + metrics.overlinePos() - metrics.ascent() - 2);
        // Six significant digits: 0.25 stays as it is, while 1234567 becomes 1.23457e+06.
        painter.drawStaticText(textAt, staticText(QString::number(value, 'g', 6)));
        if (xSeriesState.additionalScaleVisible)
            painter.drawStaticText(textAt + QPointF(0, lineHeight),
                                   staticText(QString::number(value * xSeriesState.additionalScaleMultiplier, 'g', 6)));
    }
    for (const double px : ticks.minorTickPixelPositions) {
        path.moveTo(px, top);
        path.lineTo(px, top + minor);
    }
}

void XYRenderer::drawYAxisTicks(QPainter &painter, QPainterPath &path, int major, int minor, const XYAxisTicks &ticks,
                                const QFontMetrics &metrics)
{
    const int right = yAxisRect.right();
    for (size_t k = 0; k < ticks.majorTickPixelPositions.size(); ++k) {
        const double py = ticks.majorTickPixelPositions[k];
        path.moveTo(right, py);
        path.lineTo(right - major, py);
        // Placing the top one ascent above the tick puts the baseline on it, so the number stands
        // on its mark.
        painter.drawStaticText(QPointF(yAxisRect.x(), int(py - metrics.ascent())),
                               staticText(QString::number(ticks.majorTickValues[k], 'g', 6)));
    }
    for (const double py : ticks.minorTickPixelPositions) {
        path.moveTo(right, py);
        path.lineTo(right - minor, py);
    }
}

// The label lies inside the plot, right-aligned just above the x axis. With an additional scale,
// that scale's label takes this place and the axis label moves up by one line.
void XYRenderer::drawXAxisLabel(QPainter &painter, const QFontMetrics &metrics)
{
    const int rightEdge = xAxisRect.x() + xAxisRect.width();
    const int above = xAxisRect.top() - metrics.ascent() - 5;
    int lift = 0;
    if (xSeriesState.additionalScaleVisible) {
        const QStaticText &scale = xSeriesState.additionalScaleLabel;
        painter.drawStaticText(QPointF(rightEdge - textWidth(scale.text(), metrics) - 5, above), scale);
        lift = -metrics.height();
    }
    const QStaticText &label = xSeriesState.label;
    painter.drawStaticText(QPointF(rightEdge - textWidth(label.text(), metrics) - 5, lift + above), label);
}

void XYRenderer::drawYAxisLabel(QPainter &painter, const QFontMetrics &metrics, int i)
{
    const QStaticText &label = ySeriesStates[size_t(i)].label;
    painter.save();
    // After the move to the axis' top right corner and the turn by -90 degrees, the local x axis
    // runs up the screen and the local y axis to the right. The negative x below therefore hangs
    // the text down from the top, ending 5 pixels short of it, just inside the plot.
    painter.translate(yAxisRect.x() + yAxisRect.width() + metrics.overlinePos(), yAxisRect.top());
    painter.rotate(-90);
    painter.drawStaticText(QPointF(-textWidth(label.text(), metrics) - 5, -metrics.ascent()), label);
    painter.restore();
}

void XYRenderer::drawSeries(QPainter &painter, bool realTime, int d, int i)
{
    if (ySeriesStates[size_t(i)].seriesId == 0 || (realTime && !realTimeTracesVisible))
        return;
    const TraceBuffer &trace = traces[size_t(d)][size_t(i)];
    const std::vector<float> &xs = trace.samples.first;
    const std::vector<float> &ys = trace.samples.second;
    QPainterPath path;
    // Samples are paired by index, so lists of different length draw nothing at all.
    if (xs.size() == ys.size() && !xs.empty()) {
        // Only the scale switches to the first series here; samples and colour remain those of
        // series i.
        const SeriesRenderState &y = ySeriesStates[size_t(scaleAllYSeriesOffFirstChannel ? 0 : i)];
        for (size_t k = 0; k < xs.size(); ++k) {
            const QPoint point = valueToPixel(xSeriesState.displayMin, xSeriesState.displayMax, y.displayMin,
                                              y.displayMax, xs[k], ys[k], plotRect);
            if (k == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
    }
    painter.setPen(plainPen(traceColor(d, i), dataLineWidth + (d == selectedDataIndex ? 2 : 0)));
    painter.drawPath(path);
}

// Draws a half-transparent cross through the cursor's sample, a solid dot in the series' colour on
// it, and the x value at the bottom of the plot.
void XYRenderer::drawCursor(QPainter &painter, const QFontMetrics &metrics,
                            const std::array<TraceBuffer, kMaxYSeries> &trace, int i)
{
    const SeriesRenderState &y = ySeriesStates[size_t(i)];
    const float cursorX = trace[size_t(i)].cursorX;
    const float cursorY = trace[size_t(i)].cursorY;
    QColor cross = cursorColor;
    cross.setAlphaF(0.5f);
    painter.setPen(roundPen(cross, 1));
    QPainterPath path;
    // Mapping the display limits makes the two lines span the whole plot, whatever the ranges are.
    path.moveTo(mapToPixel(cursorX, y.displayMin, i));
    path.lineTo(mapToPixel(cursorX, y.displayMax, i));
    path.moveTo(mapToPixel(xSeriesState.displayMin, cursorY, i));
    path.lineTo(mapToPixel(xSeriesState.displayMax, cursorY, i));
    painter.drawPath(path);

    painter.setPen(roundPen(seriesColor(i), 10));
    const QPoint dot = mapToPixel(cursorX, cursorY, i);
    painter.drawPoint(dot);
    double baseline = plotRect.y() + plotRect.height() - 5;
    // The scaled value takes the bottom line and pushes the plain one up, in the same order as the
    // labels of drawXAxisLabel().
    if (xSeriesState.additionalScaleVisible) {
        painter.drawText(
            QPointF(dot.x(), baseline),
            QString::number(cursorX * xSeriesState.additionalScaleMultiplier, 'f', xSeriesState.decPlaces));
        baseline -= metrics.height();
    }
    painter.drawText(QPointF(dot.x(), baseline), QString::number(cursorX, 'f', xSeriesState.decPlaces));
}

// Writes the y values at the cursor, one row per series in use. For a reference data set the row
// has one column per available additional reference; for the real-time window it has a single
// value.
void XYRenderer::drawLegend(QPainter &painter, const QFontMetrics &metrics)
{
    QPen pen = plainPen(foregroundColor, 1);
    painter.setPen(pen);
    const int left = plotRect.left();
    const int lineHeight = metrics.height();
    int nameWidth = 0;
    bool anyName = false;
    for (int j = 0; j < ySeriesCount; ++j) {
        const SeriesRenderState &series = ySeriesStates[size_t(j)];
        if (series.seriesId == 0)
            continue;
        anyName = true;
        // The widest name sets where the values begin, so they line up across all rows.
        nameWidth = std::max(nameWidth, textWidth(series.label.text(), metrics));
    }
    if (anyName)
        nameWidth += 10;
    int baseline = plotRect.top() + lineHeight;
    // With the plot at 50, a font of 16 pixels and a widest name of 80 plus the gap of 10, the
    // values start at 50 + 32 + 90 = 172.
    const int valueLeft = left + 2 * fontPixelSize + nameWidth;

    if (legendDataIndex != PlotDataSource::INDEX_REALTIME_FIXED_WINDOW) {
        // The cast turns a negative index into a huge one, so a single comparison keeps both ends
        // within the arrays read below.
        if (unsigned(legendDataIndex) >= unsigned(kIndexCount))
            return;
        for (int j = 0; j < ySeriesCount; ++j) {
            const SeriesRenderState &series = ySeriesStates[size_t(j)];
            if (series.seriesId == 0)
                continue;
            pen.setColor(traceColor(legendDataIndex, j));
            // The framed column of the previous row left the pen 3 wide.
            pen.setWidth(1);
            painter.setPen(pen);
            painter.drawStaticText(QPointF(left + 5, baseline - metrics.ascent()), series.label);
            int column = 0;
            for (int c = PlotDataSource::INDEX_ADDITIONAL_REFERENCE_0;
                 c <= PlotDataSource::INDEX_ADDITIONAL_REFERENCE_12; ++c) {
                // A missing data set takes no column, so the ones after it close up.
                if (!availableDataIndexes[size_t(c)])
                    continue;
                pen.setColor(traceColor(c, j));
                painter.setPen(pen);
                painter.drawText(QPointF(valueLeft + column, baseline),
                                 QString::number(traces[size_t(c)][size_t(j)].cursorY, 'f', series.decPlaces));
                // The frame marks the data set the legend stands for. If that index is not among
                // these columns, only the colour of the names follows it.
                if (c == legendDataIndex) {
                    pen.setWidth(3);
                    painter.setPen(pen);
                    painter.drawRect(
                        QRect(valueLeft + column - 5, baseline - lineHeight + 5, kLegendColumnWidth, lineHeight));
                }
                // The step grows with the pixel ratio: at 1.5 the columns start at 0, 225 and 450.
                column = int(column + kLegendColumnWidth * devicePixelRatio);
            }
            baseline += lineHeight;
        }
        return;
    }
    if (!availableDataIndexes[PlotDataSource::INDEX_REALTIME_FIXED_WINDOW])
        return;
    for (int j = 0; j < ySeriesCount; ++j) {
        const SeriesRenderState &series = ySeriesStates[size_t(j)];
        if (series.seriesId == 0)
            continue;
        pen.setColor(traceColor(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, j));
        painter.setPen(pen);
        painter.drawStaticText(QPointF(left + 5, baseline - metrics.ascent()), series.label);
        painter.drawText(QPointF(valueLeft, baseline),
                         QString::number(traces[0][size_t(j)].cursorY, 'f', series.decPlaces));
        baseline += lineHeight;
    }
}

// Four lines run in from the frame's edges and stop at a circle of radius 8, which leaves the
// point itself uncovered. The clip still set by paint() cuts them to the plot.
void XYRenderer::drawCrosshair(QPainter &painter, const QSize &size)
{
    painter.setPen(plainPen(QColor(QStringLiteral("white")), 1));
    const double px = crosshairPoint.x();
    const double py = crosshairPoint.y();
    painter.drawEllipse(crosshairPoint, 8, 8);
    QPainterPath path;
    path.moveTo(0, py);
    path.lineTo(px - 8, py);
    path.moveTo(px, 0);
    path.lineTo(px, py - 8);
    path.moveTo(size.width(), py);
    path.lineTo(px + 8, py);
    path.moveTo(px, size.height());
    path.lineTo(px, py + 8);
    painter.drawPath(path);
    // Unlike drawStaticText(), drawText() places the baseline, so the x text stands on the plot's
    // lower edge and the y text just above the horizontal line.
    painter.drawText(QPointF(int(px), plotRect.bottom() - 2), crosshairXText);
    painter.drawText(QPointF(plotRect.left() + 2, int(py - 2)), crosshairYText);
}
