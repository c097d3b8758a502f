// The histogram plot's picture: caption, then one overlapped area with a legend row or a grid of
// tiles with statistic headers.

#include "axisticks.h"
#include "histogramplot.h"
#include "histogramsettings.h"
#include "plotfunctions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 4;
constexpr double kCaptionHeight = 18;
constexpr double kCaptionSpace = 20;
constexpr double kLegendRowHeight = 18;
constexpr double kTileGap = 4;
constexpr double kTileHeaderHeight = 20;
constexpr double kSmallestArea = 16;
// Left of a plot area: the percent labels' room, and left of it the axis title's own column, so
// that the title neither runs under the labels nor past the tile's edge.
constexpr double kYLabelRoom = 36;
constexpr int kMinimumFontPx = 9;

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QPen solidPen(const QColor &colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(colour), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// The statistics a tile header and the sample count read: section 0, else the last section.
const HistogramPlot::SectionHistogram *headlineSection(const HistogramPlot::ChannelHistogram &channel)
{
    // The returned pointer refers into the channel's own list, so it holds only until m_results
    // changes. displayedSections lists sections as 2, 1, 0, so without a section 0 the last one is
    // the lowest overlay.
    for (const HistogramPlot::SectionHistogram &section : channel.sections)
        if (section.section == 0)
            return &section;
    return channel.sections.isEmpty() ? nullptr : &channel.sections.last();
}

// The title is painted rotated by 90 degrees, so the height of its font is the width its column
// takes.
double yTitleColumn(const QFont &axisFont)
{
    return std::ceil(QFontMetricsF(axisFont).height());
}

} // namespace

// Values from -binMax to binMax span the width and percentages from 0 to scale the height,
// upwards. With binMax 200, scale 25 and an area 400 wide and 100 high at the origin, value 50 and
// 5 percent give x = 250 / 400 * 400 = 250 and y = 100 - 100 * 0.2 = 80. Nothing is clamped, so
// input outside these ranges lands outside the area, and binMax must not be zero.
QPointF histogramToPixel(const QRectF &r, double value, double percent, const HistogramBinSettings &spec, double scale)
{
    const double x = r.left() + (spec.binMax + value) / (2 * spec.binMax) * r.width();
    const double y = scale > 0 ? r.bottom() - r.height() * (percent / scale) : r.bottom();
    return {x, y};
}

QString HistogramPlot::formatHistogramStatistic(double value)
{
    // NaN and infinity print as dashes; 12.34 prints as 12.3.
    if (!std::isfinite(value))
        return QStringLiteral("--");
    return QString::number(value, 'f', 1);
}

int HistogramPlot::maxTickCountForDensity(double density)
{
    // Density 1 allows 8 ticks. A density of 0.1 is raised to 0.4, whose 3.2 rounds to 3, and a
    // density of 3 would give 24 but stops at 16.
    return std::clamp(int(std::lround(std::max(density, 0.4) * 8)), 3, 16);
}

void HistogramPlot::paint(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    // The item is set to paint opaquely, so the whole rectangle is filled before the early return
    // for an empty plot.
    painter->fillRect(bounds, m_backgroundColor);
    if (m_results.isEmpty())
        return;
    m_axisFont.setPixelSize(std::max(m_axisLabelFontSizePx, kMinimumFontPx));
    m_legendFont.setPixelSize(std::max(m_legendFontSizePx, kMinimumFontPx));

    QRectF content = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (m_settings && m_settings->showCaption() && !m_settings->caption().isEmpty()) {
        painter->setFont(m_legendFont);
        painter->setPen(m_foregroundColor);
        painter->drawText(QRectF(content.left(), content.top(), content.width(), kCaptionHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, m_settings->caption());
        content.setTop(content.top() + kCaptionSpace);
    }
    // One scale, taken over all results, serves the whole picture, so bar heights can be compared
    // from tile to tile.
    const double scale = percentScaleMax();

    if (m_settings && m_settings->tileMode() == HistogramSettings::Overlapped) {
        if (m_settings->showLegend()) {
            painter->setFont(m_legendFont);
            const QFontMetricsF metrics(m_legendFont);
            double x = content.left() + 6;
            for (const ChannelHistogram &channel : m_results) {
                painter->setPen(channel.colour);
                // The 16 pixels are the space to the next name; x moves on by the same width the
                // name is drawn in.
                const double w = metrics.horizontalAdvance(channel.name) + 16;
                painter->drawText(QRectF(x, content.top(), w, kLegendRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                  channel.name);
                x += w;
            }
            content.setTop(content.top() + kLegendRowHeight + 2);
        }
        QList<const ChannelHistogram *> all;
        for (const ChannelHistogram &channel : m_results)
            all.append(&channel);
        // The 22 pixels below hold the value labels, which start 1 pixel under the area and are 16
        // high.
        paintHistogramArea(painter, content.adjusted(kYLabelRoom + yTitleColumn(m_axisFont), 4, -8, -22), all, scale);
        return;
    }

    const int count = int(m_results.size());
    const int requested = m_settings && !m_settings->tileColumnsAuto() ? m_settings->tileColumns()
                                                                       : autoTileColumns(count);
    // At least one column, since the row count and the tile width divide by it.
    const int columns = std::max(1, requested);
    // Division rounded up: 5 channels in 2 columns give (5 + 1) / 2 = 3 rows.
    const int rows = std::max(1, (count + columns - 1) / columns);
    // The gaps lie between tiles only: 308 pixels in 3 columns leave (308 - 2 * 4) / 3 = 100 for
    // each tile.
    const double tileWidth = (content.width() - (columns - 1) * kTileGap) / columns;
    const double tileHeight = (content.height() - (rows - 1) * kTileGap) / rows;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const QRectF tile(content.left() + column * (tileWidth + kTileGap),
                          content.top() + row * (tileHeight + kTileGap), tileWidth, tileHeight);
        paintTile(painter, tile, m_results.at(i), scale);
    }
}

void HistogramPlot::paintTile(QPainter *painter, const QRectF &tile, const ChannelHistogram &channel,
                              double scale) const
{
    painter->save();
    // The clip does more than cut off overhanging text: paintAxes reads its right edge to keep the
    // last value label inside the tile. The save and restore around it keep it from reaching the
    // next tile.
    painter->setClipRect(tile, Qt::ReplaceClip);
    paintTileHeader(painter, QRectF(tile.left(), tile.top(), tile.width(), kTileHeaderHeight), channel);
    paintHistogramArea(painter, tile.adjusted(kYLabelRoom + yTitleColumn(m_axisFont), 22, -8, -22), {&channel}, scale);
    painter->restore();
}

void HistogramPlot::paintTileHeader(QPainter *painter, const QRectF &header, const ChannelHistogram &channel) const
{
    // Null when the channel has no sections; the header then shows just the name and the units.
    const SectionHistogram *stats = headlineSection(channel);
    painter->setFont(m_legendFont);
    painter->setPen(channel.colour);
    QString text = channel.name;
    if (stats) {
        const HistogramStatistics &h = stats->result;
        text += QStringLiteral("   Avg  %1").arg(formatHistogramStatistic(h.reboundMean));
        text += QStringLiteral("   Rebound  Hi%  %1   Lo%  %2")
                    .arg(formatHistogramStatistic(h.reboundHighPercent), formatHistogramStatistic(h.reboundLowPercent));
        text += QStringLiteral("   Bump  Lo%  %1   Hi%  %2")
                    .arg(formatHistogramStatistic(h.bumpLowPercent), formatHistogramStatistic(h.bumpHighPercent));
        text += QStringLiteral("   Avg  %1").arg(formatHistogramStatistic(h.bumpMean));
    }
    const QFontMetrics metrics(m_legendFont);
    // Elided slightly shorter than the rectangle it is drawn in, which ends 80 pixels before the
    // right edge to leave room for the units. A header 300 wide elides to 210 and draws within 300
    // - 86 = 214.
    const QString elided = metrics.elidedText(text, Qt::ElideRight, int(header.width() - 90));
    painter->drawText(header.adjusted(6, 0, -80, 0), Qt::AlignLeft | Qt::AlignVCenter, elided);
    if (!channel.units.isEmpty()) {
        painter->setPen(withAlpha(channel.colour, 180));
        painter->drawText(header.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("[%1]").arg(channel.units));
    }
}

void HistogramPlot::paintHistogramArea(QPainter *painter, const QRectF &r,
                                       const QList<const ChannelHistogram *> &channels, double scale) const
{
    // Taking the label room off a small tile can leave a tiny or even negative size, so such an
    // area is skipped before anything is computed from it.
    if (r.width() < kSmallestArea || r.height() < kSmallestArea || channels.isEmpty())
        return;
    const HistogramBinSettings spec = binSpec();
    paintAxes(painter, r, spec, scale);

    const double boundary = hiLoBoundary();
    if (std::isfinite(boundary) && boundary > 0) {
        // From percent 0 to the full scale, the band covers the whole height. Its second corner
        // lies above the first, which makes the height negative until it is normalized. Filled
        // after the axes, which paint the background, and before the curves, it tints the grid but
        // not the data.
        const QRectF band = QRectF(histogramToPixel(r, -boundary, 0, spec, scale),
                                   histogramToPixel(r, boundary, scale, spec, scale))
                                .normalized();
        painter->fillRect(band, QColor(140, 140, 140, 45));
    }

    const bool lines = m_settings && m_settings->drawStyle() == HistogramSettings::Line;
    // Overlays of all channels come first and section 0 of all channels in a second pass, so that
    // no channel's overlay covers another channel's section 0. A single loop over the channels
    // would lose that order.
    for (const ChannelHistogram *channel : channels) {
        for (const SectionHistogram &section : channel->sections) {
            if (section.section == 0)
                continue;
            QColor colour = channel->colour;
            // The section number itself is the index: section 1 takes entry 1 and section 2 entry
            // 2, while entry 0 is not used here. With a list of two colours, section 2 keeps its
            // channel's colour.
            if (section.section > 0 && section.section < m_overlayColors.size())
                colour = m_overlayColors.at(section.section);
            if (lines)
                paintLine(painter, r, section.result, spec, colour, scale);
            else
                paintBars(painter, r, section.result, spec, colour, false, scale);
        }
    }
    for (const ChannelHistogram *channel : channels) {
        for (const SectionHistogram &section : channel->sections) {
            if (section.section != 0)
                continue;
            if (lines)
                paintLine(painter, r, section.result, spec, channel->colour, scale);
            else
                paintBars(painter, r, section.result, spec, channel->colour, true, scale);
        }
    }

    painter->setBrush(Qt::NoBrush);
    painter->setPen(solidPen(withAlpha(m_foregroundColor, 160), 1, Qt::DashLine));
    // Value 0 maps to binMax / (2 * binMax), the middle of the area.
    const double zeroX = histogramToPixel(r, 0, 0, spec, scale).x();
    painter->drawLine(QPointF(zeroX, r.top()), QPointF(zeroX, r.bottom()));

    const QColor cursor = m_cursorColor.isValid() ? m_cursorColor : QColor(255, 220, 80, 255);
    for (const ChannelHistogram *channel : channels) {
        // Without a finite value at the cursor, the channel gets no marker.
        if (!std::isfinite(channel->cursorValue))
            continue;
        painter->setPen(solidPen(cursor, 1.2));
        const double x = histogramToPixel(r, channel->cursorValue, 0, spec, scale).x();
        painter->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }

    // The count comes from the first channel alone, even when several share the area.
    const SectionHistogram *counted = headlineSection(*channels.first());
    if (!counted)
        return;
    painter->setFont(m_axisFont);
    painter->setPen(withAlpha(m_foregroundColor, 170));
    painter->drawText(r.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
                      QStringLiteral("%1 Samples, Zoom Linked").arg(counted->result.sampleCount));
}

// Paints the area's background, frame, grid, labels and title, so it has to run before the curves.
// The scale must be above zero, since the height is divided by it; percentScaleMax ensures that.
void HistogramPlot::paintAxes(QPainter *painter, const QRectF &r, const HistogramBinSettings &spec, double scale) const
{
    painter->setFont(m_axisFont);
    painter->fillRect(r, m_backgroundColor);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(solidPen(withAlpha(m_foregroundColor, 50), 1));
    painter->drawRect(r);

    const int n = histogramBinCount(spec);
    const int maxTicks = maxTickCountForDensity(m_gridlineDensity);
    const QPen gridPen = solidPen(withAlpha(m_foregroundColor, 28), 1);
    const QColor labelColour = withAlpha(m_foregroundColor, 180);
    // Every grid line is drawn, but a label only where it clears the one before it: in a narrow
    // tile the labels of close lines would run into each other. The last one always stands, so
    // the one before it gives way.
    struct XLabel
    {
        double x;
        QString text;
        double halfWidth;
    };
    QList<XLabel> xLabels;
    const QFontMetricsF metrics(m_axisFont);
    // Draws the grid line at once but only collects the label, because which labels fit is known
    // only after the last one. Calls must come in ascending x: the selection compares a label with
    // the one shown before it.
    auto xLabel = [&](double x, int exponent) {
        const double px = histogramToPixel(r, x, 0, spec, scale).x();
        painter->setPen(gridPen);
        painter->drawLine(QPointF(px, r.top()), QPointF(px, r.bottom()));
        const QString text = formatTickValue(x, exponent);
        // Capped at 24, as the label is later drawn in a box 48 pixels wide.
        const double halfWidth = std::min(metrics.horizontalAdvance(text), 48.0) / 2;
        // The end labels stay inside the tile, whose edge may be nearer than half a label, and the
        // first one starts no further left than the area: left of it, the lowest percent label
        // reaches down to the same line.
        double at = std::max(px, r.left() + halfWidth);
        if (painter->hasClipping())
            at = std::min(at, painter->clipBoundingRect().right() - halfWidth);
        xLabels.append({at, text, halfWidth});
    };
    auto drawXLabels = [&] {
        constexpr double gap = 4;
        // With half widths of 12, labels at 100 and 130 are clear, as 100 + 12 + 4 = 116 is no
        // more than 118. At 127 the right one would start at 115, too close.
        const auto clear = [&](const XLabel &left, const XLabel &right) {
            return left.x + left.halfWidth + gap <= right.x - right.halfWidth;
        };
        QList<XLabel> shown;
        for (const XLabel &label : std::as_const(xLabels)) {
            if (shown.isEmpty() || clear(shown.last(), label)) {
                // The first label always enters, so shown is not empty in the branches that read
                // its last entry.
                shown.append(label);
            } else if (&label == &xLabels.last()) {
                // The last label is recognised by its address, so the loop has to go over
                // references into xLabels, not copies. With half widths of 12 and labels at 0, 40,
                // 80 and 90, the first three are shown; then 90 removes 80, clears 40 and is
                // added. If even the only label left is too close, the last label replaces it.
                while (shown.size() > 1 && !clear(shown.last(), label))
                    shown.removeLast();
                if (clear(shown.last(), label))
                    shown.append(label);
                else
                    shown.last() = label;
            }
        }
        painter->setPen(labelColour);
        for (const XLabel &label : std::as_const(shown))
            painter->drawText(QRectF(label.x - 24, r.bottom() + 1, 48, 16), Qt::AlignHCenter | Qt::AlignTop,
                              label.text);
    };

    if (m_settings && m_settings->binLabelMode() == HistogramSettings::Manual) {
        // At least 1, since the loop takes a remainder by it.
        const int every = std::max(1, m_settings->labelEveryBins());
        // Runs to n inclusive, because n bins have n + 1 edges. With n = 10 and every = 4, the
        // edges 0, 4, 8 and 10 are marked: both ends are kept whatever the interval.
        for (int i = 0; i <= n; ++i) {
            if (i % every != 0 && i != 0 && i != n)
                continue;
            const double x = histogramBinStart(i, spec);
            // A whole edge such as 20 is formatted with exponent 0, a fractional one such as 12.5
            // with -1.
            xLabel(x, x == std::floor(x) ? 0 : -1);
        }
    } else {
        // The third argument is pixels per unit: 400 pixels over -200 to 200 make 1.
        const AxisTicks ticks = calculateAxisTicks(-spec.binMax, spec.binMax, r.width() / (2 * spec.binMax), maxTicks);
        // A step of zero or less would never reach the end of the loop. The hundredth of a step
        // added to the limit keeps the last tick in spite of rounding: 0.1 added three times comes
        // out just above 0.3.
        if (ticks.step > 0 && std::isfinite(ticks.firstTick))
            for (double v = ticks.firstTick; v <= spec.binMax + ticks.step * 0.01; v += ticks.step)
                xLabel(v, ticks.labelExponent);
    }
    drawXLabels();

    // The same for percentages, from 0 at the bottom to scale at the top, with the same guard and
    // tolerance.
    const AxisTicks ticks = calculateAxisTicks(0, scale, r.height() / scale, maxTicks);
    if (ticks.step > 0 && std::isfinite(ticks.firstTick)) {
        for (double v = ticks.firstTick; v <= scale + ticks.step * 0.01; v += ticks.step) {
            const double y = histogramToPixel(r, 0, v, spec, scale).y();
            painter->setPen(gridPen);
            painter->drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
            painter->setPen(labelColour);
            // The top label keeps below the strip above the area (a tile's header, the legend row),
            // whose descenders would touch it.
            painter->drawText(QRectF(r.left() - kYLabelRoom, std::max(y - 8, r.top() - 4), 34, 16),
                              Qt::AlignRight | Qt::AlignVCenter, formatTickValue(v, ticks.labelExponent));
        }
    }

    // Along the area's height, given up at its end where the area is lower than the title.
    const double column = yTitleColumn(m_axisFont);
    const double length = r.height();
    painter->setPen(withAlpha(m_foregroundColor, 160));
    painter->save();
    // The origin moves to the middle of the title's column, left of the percent labels. After the
    // turn by -90 degrees the text runs upwards, so the box is as wide as the area is high.
    // Without the save and restore, whatever is painted next would be turned too.
    painter->translate(r.left() - kYLabelRoom - column / 2, r.center().y());
    painter->rotate(-90);
    painter->drawText(QRectF(-length / 2, -column / 2, length, column), Qt::AlignCenter,
                      metrics.elidedText(tr("Percent"), Qt::ElideRight, length));
    painter->restore();
}

void HistogramPlot::paintBars(QPainter *painter, const QRectF &r, const HistogramStatistics &h,
                              const HistogramBinSettings &spec, const QColor &colour, bool reference,
                              double scale) const
{
    const int n = int(h.percentages.size());
    if (n <= 0)
        return;
    // Half the gap between bars, taken off both sides. 400 pixels for 40 bins give 10 each; 8
    // percent is 0.8, so 0.4 goes from either side and the bar is 9.2 wide. The whole gap is at
    // least half a pixel.
    const double g = std::max(r.width() / n * 0.08, 0.5) * 0.5;
    const double boundary = hiLoBoundary();
    for (int i = 0; i < n; ++i) {
        const double p = h.percentages.at(i);
        if (p <= 0)
            continue;
        const double x0 = histogramBinStart(i, spec);
        const double x1 = histogramBinStart(i + 1, spec);
        const QPointF low = histogramToPixel(r, x0, 0, spec, scale);
        const QPointF high = histogramToPixel(r, x1, p, spec, scale);
        QRectF bar = QRectF(QPointF(low.x() + g, low.y()), QPointF(high.x() - g, high.y())).normalized();
        // Keeps bars of very narrow bins visible. A bin 0.3 pixels wide loses 0.25 on both sides,
        // so its edges cross; normalized it is 0.2 wide and is widened to 0.5.
        if (bar.width() < 0.5)
            bar.setWidth(0.5);
        // The bin's centre decides: with a boundary of 10, the bin from 5 to 10 has centre 7.5 and
        // is painted strongly, the one from 10 to 15 with centre 12.5 faintly. A centre exactly on
        // the boundary counts as low.
        const bool lowSpeed = std::isfinite(boundary) && boundary >= std::abs((x0 + x1) / 2);
        if (reference) {
            painter->fillRect(bar, withAlpha(colour, lowSpeed ? 230 : 95));
        } else {
            // Overlays are outlines without a fill and make no difference between low and high
            // speed.
            painter->setBrush(Qt::NoBrush);
            painter->setPen(solidPen(withAlpha(colour, 200), 1));
            painter->drawRect(bar);
        }
    }
}

void HistogramPlot::paintLine(QPainter *painter, const QRectF &r, const HistogramStatistics &h,
                              const HistogramBinSettings &spec, const QColor &colour, double scale) const
{
    const int n = int(h.percentages.size());
    if (n <= 0)
        return;
    QPainterPath path;
    path.moveTo(histogramToPixel(r, histogramBinCentre(0, spec), h.percentages.at(0), spec, scale));
    // Empty bins are points too, so the line drops to the base there instead of bridging them.
    for (int i = 1; i < n; ++i)
        path.lineTo(histogramToPixel(r, histogramBinCentre(i, spec), h.percentages.at(i), spec, scale));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(solidPen(colour, 1.6));
    painter->drawPath(path);
}
