/*
 * Copies an XY plot item's appearance, series configuration and samples into the renderer, and
 * turns pointer positions into plot values. The copying happens in synchronize, whose steps depend
 * on each other: the pixel ratio scales the font and pointer positions, the series ids select
 * which traces are fetched, and the display ranges are needed to convert pixels. Data flows back
 * to the GUI side in two places, the plotting surface rectangle and the cursor set by a press.
 */
#include "xyrenderer.h"

#include "plotxyview.h"

#include <QOpenGLFramebufferObject>
#include <QQuickWindow>

XYRenderer::XYRenderer() = default;

XYRenderer::~XYRenderer() = default;

QOpenGLFramebufferObject *XYRenderer::createFramebufferObject(const QSize &size)
{
    // The inherited OpenGL functions may be called only after this, and it needs a current
    // context, which Qt Quick provides when it asks for the framebuffer.
    initializeOpenGLFunctions();
    QOpenGLFramebufferObjectFormat format;
    // Qt's OpenGL paint engine uses the stencil buffer for clipping and for filling complex paths.
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(8);
    // The caller, Qt Quick, takes ownership of the framebuffer.
    return new QOpenGLFramebufferObject(size, format);
}

void XYRenderer::synchronize(QQuickFramebufferObject *item)
{
    if (const auto *view = qobject_cast<PlotXYView *>(item)) {
        // Only a rectangle without height is seeded from the item; otherwise the one already held
        // is kept.
        if (plotRect.height() == 0)
            plotRect = view->boundingRect().toRect();
        if (const QQuickWindow *window = view->window()) {
            const double ratio = window->devicePixelRatio();
            // A ratio of 0 would break the divisions below. With a ratio of 2, a plot rectangle
            // starting at x 100 is reported to the item as starting at 50.
            devicePixelRatio = ratio == 0 ? 1.0 : ratio;
            const QRect surface(int(plotRect.x() / devicePixelRatio), int(plotRect.y() / devicePixelRatio),
                                int(plotRect.width() / devicePixelRatio), int(plotRect.height() / devicePixelRatio));
            // The surface is laid out on the render thread, but the property lives on the GUI
            // thread, which is blocked here.
            const_cast<PlotXYView *>(view)->storePlottingSurfaceRect(surface);
        }
        copyViewState(*view);
        copySeriesStates(*view);
        // fetchTraces only ever adds availability, so the flags must be cleared first; otherwise
        // an index that a source has dropped would stay marked.
        availableDataIndexes.fill(false);
        // The order matters where both sources hold the same index: the secondary is asked last,
        // and its colour override and cursor replace those of the primary.
        for (PlotDataSource *source : {view->plotData(), view->plotDataSecondary()}) {
            if (source)
                fetchTraces(*source);
        }
        copyCrosshair(*view);
        requestCursorAtPress(*view);
    }
    synchronized.exchange(true);
}

void XYRenderer::copyViewState(const PlotXYView &view)
{
    fontPixelSize = int(view.font().pixelSize() * devicePixelRatio);
    backgroundColor = view.backgroundColor();
    // Black has lightness 0 and counts as dark; a mid grey of 128 has about 0.502 and counts as
    // light.
    darkBackground = backgroundColor.lightnessF() < 0.5;
    foregroundColor = view.foregroundColor();
    focusColor = view.focusColor();
    hasFocus = view.hasFocus();
    // Rebuilding from the three components drops the foreground's own alpha, so the grid's opacity
    // comes only from the values set here.
    majorGridColor = QColor(foregroundColor.red(), foregroundColor.green(), foregroundColor.blue());
    majorGridColor.setAlphaF(0.35f);
    minorGridColor = majorGridColor;
    minorGridColor.setAlphaF(0.1f);
    cursorColor = view.cursorColor();
    realTimeTracesVisible = view.realTimeTracesVisible();
    legendDataIndex = view.legendDataIndex();
    cursorDataIndex = view.cursorDataIndex();
    selectedDataIndex = view.selectedDataIndex();
    referenceBestTracesVisible = view.referenceBestTracesVisible();
    showXAxisLabel = view.showXAxisLabel();
    showYAxisLabel = view.showYAxisLabel();
    showLegend = view.showLegend();
    dataLineWidth = view.dataLineWidth();
}

void XYRenderer::fillSeriesState(SeriesRenderState &state, const PlotSeriesConfig &entry, PlotDataSource *source)
{
    state.seriesId = entry.seriesId();
    // Ordering the limits makes displayMin the lower one whichever way round they were entered:
    // 100 and 0 become 0 to 100.
    state.displayMin = std::min(entry.displayMin(), entry.displayMax());
    state.displayMax = std::max(entry.displayMin(), entry.displayMax());
    QString label;
    if (source)
        label = QStringLiteral("%1 (%2)").arg(source->channelName(state.seriesId),
                                              source->channelUnits(state.seriesId));
    // A name override replaces the whole label, including the source's units; the units override
    // is used only together with it. Overrides "Speed" and "km/h" give "Speed (km/h)". Without a
    // source or an override the label is empty.
    if (!entry.nameOverride().isEmpty()) {
        label = entry.nameOverride();
        if (!entry.unitsOverride().isEmpty())
            label += QStringLiteral(" (%1)").arg(entry.unitsOverride());
    }
    // An unchanged label keeps its prepared layout.
    if (state.label.text() != label)
        state.label.setText(label);
    const QColor color = QColor::fromString(entry.displayColor());
    state.colorOnDark = color;
    state.colorOnLight = color;
    state.referenceLineMinVisible = entry.referenceLineMinVisible();
    state.referenceLineMaxVisible = entry.referenceLineMaxVisible();
    state.referenceLineMin = entry.referenceLineMin();
    state.referenceLineMax = entry.referenceLineMax();
}

void XYRenderer::copySeriesStates(const PlotXYView &view)
{
    const PlotConfig *config = view.plotConfig();
    // Without a configuration the series and axis settings of the last synchronisation stay in
    // force.
    if (!config)
        return;
    scaleAllYSeriesOffFirstChannel = config->scaleAllYSeriesOffFirstChannel();
    PlotDataSource *source = view.plotData();
    // Only the first x entry is used, since all y series share one x channel.
    if (const PlotSeriesConfigs *xList = config->xSeries(); xList && xList->rowCount() > 0 && xList->rowAt(0)) {
        const PlotSeriesConfig &entry = *xList->rowAt(0);
        fillSeriesState(xSeriesState, entry, source);
        xSeriesState.decPlaces = int(entry.decPlaces());
        // The additional scale needs the consent of both the series entry and the x axis.
        xSeriesState.additionalScaleVisible = entry.additionalScaleVisible() && config->xAxis()
            && config->xAxis()->additionalScaleVisible();
        xSeriesState.additionalScaleMultiplier = entry.additionalScaleMultiplier();
        QString scaleLabel = entry.additionalScaleName();
        if (!entry.additionalScaleUnits().isEmpty())
            scaleLabel += QStringLiteral(" (") + entry.additionalScaleUnits() + QLatin1Char(')');
        if (xSeriesState.additionalScaleLabel.text() != scaleLabel)
            xSeriesState.additionalScaleLabel.setText(scaleLabel);
    }
    // Reset first, so that a configuration without a y list leaves no series to fetch.
    ySeriesCount = 0;
    if (const PlotSeriesConfigs *yList = config->ySeries()) {
        // The state and trace arrays have 16 slots; a list of 20 entries is cut to its first 16.
        const int count = std::min(yList->rowCount(), kMaxYSeries);
        for (int i = 0; i < count; ++i) {
            const PlotSeriesConfig *entry = yList->rowAt(i);
            if (!entry)
                continue;
            SeriesRenderState &state = ySeriesStates[size_t(i)];
            fillSeriesState(state, *entry, source);
            // The decimals of a y series come from the source, unlike those of x, which come from
            // the configuration entry. Without a source the previous number stays.
            if (source)
                state.decPlaces = source->decPlaces(state.seriesId);
            ++ySeriesCount;
        }
    }
    if (const PlotAxisConfig *axis = config->xAxis()) {
        xMajorDivisions = int(axis->majorDivisions());
        xMinorDivisions = int(axis->minorDivisions());
        xAxisVisible = axis->isVisible();
    }
    if (const PlotAxisConfig *axis = config->yAxis()) {
        yMajorDivisions = int(axis->majorDivisions());
        yMinorDivisions = int(axis->minorDivisions());
        yAxisVisible = axis->isVisible();
    }
}

void XYRenderer::fetchTraces(PlotDataSource &source)
{
    const PlotDataSource::Availability available = source.availability();
    // Combined with what an earlier source reported, so an index is available when at least one
    // source holds it.
    for (int d = 0; d < kIndexCount; ++d)
        availableDataIndexes[size_t(d)] = availableDataIndexes[size_t(d)] || available[size_t(d)];

    const KavoriId::Raw xId = xSeriesState.seriesId;
    // The range is tested before the index is used, because cursorDataIndex comes from the item
    // and may lie outside the array.
    const bool cursorIndexHeld = cursorDataIndex >= 0 && cursorDataIndex < kIndexCount
        && available[size_t(cursorDataIndex)];
    const bool hasCursor = cursorIndexHeld && xId != idNone;
    // The x value under the cursor is looked up once per source and then applied to all of its
    // available indexes, so every trace is marked at the same x even where the data differ.
    const double cursorValue = hasCursor ? source.getCursorValue(PlotDataSource::DataIndex(cursorDataIndex), xId) : 0.0;

    for (int d = 0; d < kIndexCount; ++d) {
        // An index this source lacks is left untouched, which preserves what the other source
        // filled in.
        if (!available[size_t(d)])
            continue;
        const auto index = PlotDataSource::DataIndex(d);
        colorOverrides[size_t(d)] = source.colorOverride(index);
        for (int i = 0; i < ySeriesCount; ++i) {
            TraceBuffer &trace = traces[size_t(d)][size_t(i)];
            const KavoriId::Raw yId = ySeriesStates[size_t(i)].seriesId;
            if (xId == idNone || yId == idNone) {
                // The trace keeps its previous samples; only its cursor is cleared.
                trace.cursorX = 0;
                trace.cursorY = 0;
                continue;
            }
            if (yId == 0)
                continue;
            if (hasCursor) {
                trace.cursorX = float(cursorValue);
                // Asks for the y channel's value where the x channel has the cursor value,
                // separately for each index, so each trace gets its own point at the shared x.
                trace.cursorY = float(source.getValueAtValue(index, yId, xId, float(cursorValue)));
            } else {
                trace.cursorX = 0;
                trace.cursorY = 0;
            }
            source.fillWindow(index, xId, yId, trace.samples);
        }
    }
}

void XYRenderer::copyCrosshair(const PlotXYView &view)
{
    crosshairShown = view.m_crosshairShown;
    if (!crosshairShown)
        return;
    // The item reports logical coordinates, while plotRect and valueAtPixel work in framebuffer
    // pixels. At a ratio of 2 a hover at (40, 30) becomes (80, 60).
    const QPointF point = QPointF(view.m_hoverPosition) * devicePixelRatio;
    // QPointF compares fuzzily: the texts are recomputed only when the pointer has moved.
    if (point == crosshairPoint)
        return;
    crosshairPoint = point;
    // The readout uses the range and the decimals of the first y series, whatever other series are
    // plotted; x is shown with one decimal.
    const QPointF value = valueAtPixel(point.toPoint(), 0);
    crosshairXText = QStringLiteral("%1").arg(value.x(), 0, 'f', 1);
    crosshairYText = QStringLiteral("%1").arg(value.y(), 0, 'f', ySeriesStates[0].decPlaces);
}

void XYRenderer::requestCursorAtPress(const PlotXYView &view)
{
    // synchronize runs again and again while the press position stays the same; the comparison
    // sends each new position to the source once, so later cursor moves are not overwritten.
    if (view.m_pressPosition == lastPressPosition)
        return;
    lastPressPosition = view.m_pressPosition;
    const QPoint pixel = (QPointF(lastPressPosition) * devicePixelRatio).toPoint();
    const QPointF value = valueAtPixel(pixel, 0);
    // Runs after fetchTraces, so the traces copied in this synchronisation still carry the
    // previous cursor; a later one picks up the new position.
    if (PlotDataSource *source = view.plotData())
        source->setCursorFromValue(PlotDataSource::INDEX_ADDITIONAL_REFERENCE_0, xSeriesState.seriesId, value.x());
}

QPointF XYRenderer::valueAtPixel(const QPoint &point, int i) const
{
    const int left = plotRect.left();
    const int right = plotRect.right();
    const int top = plotRect.top();
    const int bottom = plotRect.bottom();
    // Avoids a division by zero: QRect's right() is left() + width - 1, so a rectangle one pixel
    // wide has equal edges.
    if (right == left || bottom == top)
        return {0, 0};
    const SeriesRenderState &y = ySeriesStates[size_t(i)];
    // Linear interpolation between the edges. With left 100, right 300 and a range of 0 to 80,
    // pixel 150 gives 50 * 80 / 200 = 20. Points outside the rectangle are not clamped and yield
    // values beyond the range.
    const double x = (point.x() - left) * (xSeriesState.displayMax - xSeriesState.displayMin) / (right - left)
        + xSeriesState.displayMin;
    // Measured up from the bottom because pixel rows grow downwards while values grow upwards; the
    // bottom row gives displayMin and the top row displayMax.
    const double v = (bottom - point.y()) * (y.displayMax - y.displayMin) / (bottom - top) + y.displayMin;
    return {x, v};
}
