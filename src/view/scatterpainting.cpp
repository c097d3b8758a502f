#include "scatterpainting.h"

#include "plotfunctions.h"
#include "plotpainting.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

int px(double value)
{
    return truncatedToInt(value);
}

} // namespace

ScatterLegendResult drawScatterLegend(QPainter *painter, const QList<ScatterLegendEntry> &entries,
                                      const QList<QColor> &entryColors, const QList<int> &decimalPlaces,
                                      const ChannelIdToProperties &channelProperties,
                                      const ChannelIDToLapIDToMultipleCursorsLogYValues &cursorValues,
                                      const LapIDToInt &cursorLaps, const QList<QColor> &overlayColors,
                                      bool ignoreHidden, const QRect &dataRect, const QFont &font,
                                      const QMap<int, LapIdentifier> &lapColumns, bool showSpeedWarning,
                                      const QMap<KavoriId, double> &differenceValues)
{
    painter->setFont(font);
    const QString noData = QObject::tr("No Data");

    QList<QString> titles;
    QList<double> titleWidths;
    double widest = 0;
    double h = 0;
    for (const ScatterLegendEntry &entry : entries) {
        const QString title = channelAxisTitle(channelProperties.value(entry.channel));
        const auto [height, width] = measureText(font, title);
        titles.append(title);
        titleWidths.append(width);
        widest = std::max(widest, width);
        h = height;
    }
    const double pitch = h + 5;
    const int fit = int(std::floor((dataRect.height() - 20) / pitch));
    if (fit <= 0)
        return {};

    const int m = int(cursorLaps.size());
    double columnsWidth = std::max(m - 1, 0) * 3 + std::max(m, 1) * 60;
    if (!differenceValues.isEmpty())
        columnsWidth += 90;
    ScatterLegendResult result;
    const int left = dataRect.x() + 10;
    // The rows stay inside the data area, where nothing else is drawn beside them (the colour
    // guide's labels stand right of it, and grow with a unit's digits): the titles give up what
    // does not fit, then the values are cut at the area's edge.
    const double room = dataRect.x() + dataRect.width() - (left - 3);
    const double titleRoom = std::clamp(room - (3 + 15 + columnsWidth + 3), 0.0, widest);
    if (titleRoom < widest) {
        const QFontMetricsF metrics(font);
        for (qsizetype r = 0; r < titles.size(); ++r) {
            titles[r] = metrics.elidedText(titles.at(r), Qt::ElideRight, titleRoom);
            titleWidths[r] = std::min(titleWidths.at(r), titleRoom);
        }
        widest = titleRoom;
    }
    const double rowWidth = std::min(widest + 3 + 15 + columnsWidth + 3, room);
    painter->save();
    painter->setClipRect(dataRect, Qt::IntersectClip);
    const double valuesLeft = left + widest + 15;
    double sum = 0;
    for (int r = 0; r < entries.size() && r < fit; ++r, sum += pitch) {
        const ScatterLegendEntry &entry = entries.at(r);
        const QColor colour = r < entryColors.size() ? entryColors.at(r) : QColor(Qt::white);
        const int top = px(dataRect.y() + 10 + sum);
        const bool dimmed = entry.hidden && !ignoreHidden;

        const QRect box(left - 3, top - 3, px(rowWidth), px(h + 6));
        painter->fillRect(box, QColor(QStringLiteral("#88000000")));
        result.rowBoxes.insert(entry.channel, box);
        drawGlowText(painter, dimmed, entry.highlighted, colour, QRect(left, top, px(titleWidths.at(r)), px(h)),
                     titles.at(r));

        const int decimals = r < decimalPlaces.size() ? decimalPlaces.at(r) : 2;
        const auto channelValues = cursorValues.constFind(entry.channel);
        int k = -1;
        for (int c = 0; c <= 2; ++c) {
            const auto column = lapColumns.constFind(c);
            if (column == lapColumns.cend())
                continue;
            ++k;
            if (channelValues == cursorValues.cend())
                continue;
            const auto values = channelValues->constFind(*column);
            if (values == channelValues->cend() || values->isEmpty())
                continue;
            const double value = values->first();
            const QString text = std::isnan(value) ? noData : formatValue(value, decimals);
            const QColor textColour = c == 0 || c >= overlayColors.size() ? colour : overlayColors.at(c);
            drawGlowText(painter, dimmed, entry.highlighted, textColour, QRect(px(valuesLeft + k * 63), top, 60, px(h)),
                         text);
        }
        const auto difference = differenceValues.constFind(entry.channel);
        if (difference != differenceValues.cend()) {
            const QString text = std::isnan(*difference)
                ? noData
                : QStringLiteral("(\u0394") + formatValue(*difference, decimals) + QStringLiteral(")");
            drawGlowText(painter, dimmed, entry.highlighted, colour,
                         QRect(px(valuesLeft + (k + 1) * 63), top, 90, px(h)), text);
        }
    }
    if (showSpeedWarning)
        drawGlowText(painter, false, false, QColor(QStringLiteral("red")),
                     QRect(left, px(dataRect.y() + 10 + sum), 330, 50),
                     QObject::tr("WARNING : One or more laps has no speed channel data"));
    painter->restore();
    result.rows = QRect(left - 3, dataRect.y() + 10 - 3, px(rowWidth), px(sum));
    return result;
}

ColorGuideResult drawColorGuide(QPainter *painter, const QRectF &area, const QList<PlotColorPoint> &colorPoints,
                                const QFont &font, const QColor &color, const QString &title,
                                const QList<ScatterRangeBox> &rangeBoxes)
{
    painter->setFont(font);
    painter->setPen(color);
    // One box spans the whole axis (its bounds are the largest doubles), so only two or more give a
    // span of their own; with fewer the colour points set it, as they set the gradient drawn then.
    const bool boxes = rangeBoxes.size() >= 2;
    double minimum = kLargest;
    double maximum = -kLargest;
    if (boxes) {
        const ScatterRangeBox &first = rangeBoxes.first();
        const ScatterRangeBox &last = rangeBoxes.last();
        minimum = first.centre - (first.upperBound - first.centre);
        maximum = last.centre + (last.centre - last.lowerBound);
    } else {
        for (const PlotColorPoint &point : colorPoints) {
            minimum = std::min(minimum, point.value);
            maximum = std::max(maximum, point.value);
        }
    }

    const auto [th, tw] = measureText(font, title);
    const double barX = area.x() + th + 5;
    const double top = area.y() + 35;
    const double g = area.height() - 70;
    const double span = maximum - minimum;
    const bool scaled = std::isfinite(span) && span > 0;
    const double k = scaled ? g / span : 0;
    auto yOf = [&](double v) { return scaled ? top + g - (v - minimum) * k : top + g / 2; };
    const double barRight = barX + 20;

    auto label = [&](double y, double value, bool tick) {
        if (tick)
            painter->drawLine(QPointF(barRight, y), QPointF(barRight + 3, y));
        const QString text = QStringLiteral("%1").arg(value, 0, 'g');
        const auto [lh, lw] = measureText(font, text);
        painter->drawText(QRectF(barRight + 5, y - lh / 2, lw, lh), Qt::AlignLeft | Qt::AlignVCenter, text);
    };

    if (!boxes) {
        QLinearGradient gradient = colorPointsGradient(colorPoints, minimum, maximum);
        if (gradient != QLinearGradient()) {
            gradient.setStart(-10, -g / 2);
            gradient.setFinalStop(-10, g / 2);
            painter->save();
            painter->translate(barX + 10, top + g / 2);
            painter->rotate(180);
            painter->setPen(QPen());
            painter->fillRect(QRectF(-10, -g / 2 - 1, 20, g + 1), QBrush(gradient));
            painter->restore();
        }
        for (const PlotColorPoint &point : colorPoints)
            label(yOf(point.value), point.value, true);
        QColor line = color;
        line.setAlphaF(line.alphaF() / 2);
        painter->setPen(line);
        painter->drawLine(QPointF(barRight, top), QPointF(barRight, top + g));
    } else {
        for (const ScatterRangeBox &box : rangeBoxes) {
            if (box.upperBound < minimum || box.lowerBound > maximum)
                continue;
            const double high = std::min(box.upperBound, maximum);
            const double low = std::max(box.lowerBound, minimum);
            const double y0 = yOf(high);
            const double y1 = yOf(low);
            QColor fill = box.color;
            QColor outline = color;
            if (!box.visible) {
                fill.setAlpha(30);
                outline.setAlpha(30);
            }
            outline.setAlphaF(outline.alphaF() / 2);
            painter->setPen(outline);
            painter->setBrush(fill);
            painter->drawRect(QRectF(barX, y0, 20, y1 - y0));
            painter->setPen(color);
            label((y0 + y1) / 2, box.centre, false);
        }
        painter->setBrush(Qt::NoBrush);
    }

    painter->setPen(color);
    painter->save();
    painter->translate(barX - th - 2, top + g / 2 + tw / 2);
    painter->rotate(-90);
    painter->drawText(QRectF(0, 0, tw, th), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
    return {{maximum, minimum}, QRect(px(barX), px(top), 20, px(g))};
}
