#pragma once

// Reading a running window: its visible items of a type, and where a colour is drawn in a grab.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QRect>
#include <QSet>
#include <QString>

#include <algorithm>

namespace WindowPixels {

// The visible items of type T in the tree below `root`, `root` included, in tree order.
template<class T>
QList<T *> visibleItems(QQuickItem *root)
{
    QList<T *> found;
    if (!root || !root->isVisible())
        return found;
    if (auto *item = qobject_cast<T *>(root))
        found.append(item);
    for (QQuickItem *child : root->childItems())
        found += visibleItems<T>(child);
    return found;
}

// The visible items below `root`, `root` included, that carry `name`, in tree order.
inline QList<QQuickItem *> named(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> items = visibleItems<QQuickItem>(root);
    items.removeIf([&](const QQuickItem *item) { return item->objectName() != name; });
    return items;
}

// The pixels within `area` (the whole picture when null) that are within a few steps of `color`:
// a drawn line is anti-aliased.
inline QList<QPoint> pixelsNear(const QImage &picture, const QColor &color, const QRect &area = QRect())
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect clipped = area.isNull() ? image.rect() : area & image.rect();
    QList<QPoint> points;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (qAbs(qRed(line[x]) - color.red()) + qAbs(qGreen(line[x]) - color.green())
                    + qAbs(qBlue(line[x]) - color.blue())
                < 40)
                points.append({x, y});
    }
    return points;
}

// The number of different colours drawn within `area`, greys left out when asked: a flat fill
// has one, a gradient or a colour wheel many, and a grey checkerboard, with the shades its
// filtered edges blend, no colour but grey.
inline qsizetype colourCount(const QImage &picture, const QRect &area, bool withoutGreys = false)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect clipped = area & image.rect();
    QSet<QRgb> colours;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (!withoutGreys || std::max({r, g, b}) - std::min({r, g, b}) > 24)
                colours.insert(line[x]);
        }
    }
    return colours.size();
}

inline QRect boundsOf(const QList<QPoint> &points)
{
    QRect bounds;
    for (const QPoint &p : points)
        bounds |= QRect(p, QSize(1, 1));
    return bounds;
}

} // namespace WindowPixels
