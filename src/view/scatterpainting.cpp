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
                                      const QMap<KavoriId, double> &differenceValues, const QRect &room)
{
    painter->setFont(font);
    const QString noData = QObject::tr("No Data");
    const QFontMetricsF metrics(font);

    // Each row's title and texts first: a column is as wide as its widest value, so that a value
    // with more digits (a unit of smaller steps) is read whole.
    struct Cell
    {
        int slot;
        QString text;
        QColor colour;
    };
    struct Row
    {
        QString title;
        double titleWidth = 0;
        QList<Cell> values;
        QString difference;
    };
    QList<Row> rows;
    double widest = 0;
    double h = 0;
    double columnWidth = 60;
    double differenceWidth = 90;
    for (qsizetype r = 0; r < entries.size(); ++r) {
        const ScatterLegendEntry &entry = entries.at(r);
        Row row;
        row.title = channelAxisTitle(channelProperties.value(entry.channel));
        const auto [height, width] = measureText(font, row.title);
        row.titleWidth = width;
        widest = std::max(widest, width);
        h = height;
        const QColor colour = r < entryColors.size() ? entryColors.at(r) : QColor(Qt::white);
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
            row.values.append({k, text, textColour});
            columnWidth = std::max(columnWidth, std::ceil(metrics.horizontalAdvance(text)));
        }
        const auto difference = differenceValues.constFind(entry.channel);
        if (difference != differenceValues.cend()) {
            row.difference = std::isnan(*difference)
                ? noData
                : QStringLiteral("(\u0394") + formatValue(*difference, decimals) + QStringLiteral(")");
            differenceWidth = std::max(differenceWidth, std::ceil(metrics.horizontalAdvance(row.difference)));
        }
        rows.append(row);
    }

    const int m = int(cursorLaps.size());
    int lapColumnCount = 0;
    for (int c = 0; c <= 2; ++c)
        lapColumnCount += lapColumns.contains(c) ? 1 : 0;
    double columnsWidth = std::max(m - 1, 0) * 3 + std::max(m, 1) * columnWidth;
    if (!differenceValues.isEmpty())
        columnsWidth += differenceWidth;
    // The rows stay inside the data area, where nothing else is drawn beside them (the colour
    // guide's labels stand right of it): the titles give up what does not fit beside the values.
    // Where not even a title's first letters would be left, the values go on a line of their own
    // under the title, so that neither collapses to its ellipsis; where the values are wider
    // than the area even so, the rows reach left into the room beside it.
    const int right = dataRect.x() + dataRect.width();
    const int roomLeft = room.isValid() ? std::min(room.x(), dataRect.x()) : dataRect.x();
    const double width = right - (dataRect.x() + 10 - 3);
    const double widerWidth = std::max(width, double(right - roomLeft));
    const double besideRoom = width - (3 + 15 + columnsWidth + 3);
    // Beside their titles, values that make the rows wider than half the area hide most of the
    // points under them: they go under the titles then too, as long as every row still fits.
    const auto rowsThatFit = [&](double rowHeight) {
        return int(std::floor((dataRect.height() - 20) / (rowHeight + 5)));
    };
    const bool overPoints = widest + 15 + columnsWidth + 6 > dataRect.width() / 2.0
        && rowsThatFit(2 * h) >= int(entries.size());
    const bool stacked = overPoints
        || besideRoom < std::min(widest, metrics.horizontalAdvance(QStringLiteral("Www\u2026")));
    const double titleRoom = stacked ? std::min(std::max(width, columnsWidth + 6), widerWidth) - 6 : besideRoom;
    if (titleRoom < widest) {
        for (Row &row : rows) {
            row.title = metrics.elidedText(row.title, Qt::ElideRight, std::max(titleRoom, 0.0));
            row.titleWidth = std::clamp(titleRoom, 0.0, row.titleWidth);
        }
        widest = std::max(titleRoom, 0.0);
    }
    const double lineWidth = stacked ? std::max(widest, columnsWidth) : widest + 15 + columnsWidth;
    const double rowWidth = std::min(lineWidth + 6, widerWidth);
    const int left = int(std::min(double(dataRect.x() + 10), std::floor(right - rowWidth + 3)));
    // Over the axis beside the area, whose labels would read through the rows' usual shade.
    const bool reaching = left - 3 < dataRect.x();
    const double rowHeight = stacked ? 2 * h : h;
    const double pitch = rowHeight + 5;
    const int fit = rowsThatFit(rowHeight);
    if (fit <= 0)
        return {};

    ScatterLegendResult result;
    painter->save();
    painter->setClipRect(room.isValid() ? room.united(dataRect) : dataRect, Qt::IntersectClip);
    const double valuesLeft = stacked ? left : left + widest + 15;
    double sum = 0;
    for (int r = 0; r < entries.size() && r < fit; ++r, sum += pitch) {
        const ScatterLegendEntry &entry = entries.at(r);
        const Row &row = rows.at(r);
        const QColor colour = r < entryColors.size() ? entryColors.at(r) : QColor(Qt::white);
        const int top = px(dataRect.y() + 10 + sum);
        const int valuesTop = stacked ? px(dataRect.y() + 10 + sum + h) : top;
        const bool dimmed = entry.hidden && !ignoreHidden;

        const QRect box(left - 3, top - 3, px(rowWidth), px(rowHeight + 6));
        painter->fillRect(box, reaching ? QColor(QStringLiteral("#ee000000")) : QColor(QStringLiteral("#88000000")));
        result.rowBoxes.insert(entry.channel, box);
        drawGlowText(painter, dimmed, entry.highlighted, colour, QRect(left, top, px(row.titleWidth), px(h)),
                     row.title);
        for (const Cell &cell : row.values)
            drawGlowText(painter, dimmed, entry.highlighted, cell.colour,
                         QRect(px(valuesLeft + cell.slot * (columnWidth + 3)), valuesTop, px(columnWidth), px(h)),
                         cell.text);
        // After the last lap column, whether or not this row has a value in it.
        if (!row.difference.isEmpty())
            drawGlowText(
                painter, dimmed, entry.highlighted, colour,
                QRect(px(valuesLeft + lapColumnCount * (columnWidth + 3)), valuesTop, px(differenceWidth), px(h)),
                row.difference);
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
    // A column lower than the guide's top and bottom room would give the bar a height below
    // nothing and turn it over, its smallest value on top: no guide, as no legend where rows do
    // not fit.
    if (g <= 0)
        return {{maximum, minimum}, QRect()};
    const double span = maximum - minimum;
    const bool scaled = std::isfinite(span) && span > 0;
    const double k = scaled ? g / span : 0;
    auto yOf = [&](double v) { return scaled ? top + g - (v - minimum) * k : top + g / 2; };
    const double barRight = barX + 20;

    // A label's text goes where it clears those already drawn: on a short bar the values of close
    // points would lie on top of each other. Its tick is drawn all the same.
    QList<QRectF> labelled;
    auto label = [&](double y, double value, bool tick) {
        if (tick)
            painter->drawLine(QPointF(barRight, y), QPointF(barRight + 3, y));
        const QString text = QStringLiteral("%1").arg(value, 0, 'g');
        const auto [lh, lw] = measureText(font, text);
        const QRectF box(barRight + 5, y - lh / 2, lw, lh);
        if (std::any_of(labelled.cbegin(), labelled.cend(), [&](const QRectF &other) { return other.intersects(box); }))
            return;
        labelled.append(box);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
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
