/*
 * Builds and transforms the bars a channel is drawn from. Samples enter through a constructor or
 * addPoint, and absorb widens the bar's range and extremes for each one stored. Later changes of x
 * offset or of values are applied in place to points, extremes and range together, so these stay
 * consistent without rescanning the points. The free functions at the end apply the same changes
 * to shared lists, and walk such a list point by point.
 */
#include "logbar.h"

#include "barbucket.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kIdentityTolerance = 1e-12;

bool isIdentity(double multiplier, double preOffset, double postOffset)
{
    return std::abs(multiplier - 1) < kIdentityTolerance && std::abs(preOffset) < kIdentityTolerance
        && std::abs(postOffset) < kIdentityTolerance;
}

// A NaN y marks no value: it stays NaN and never reaches the map.
template<typename Map>
void mapY(QPointF &point, const Map &map)
{
    if (!std::isnan(point.y()))
        point.setY(map(point.y()));
}

} // namespace

LogBarPoints::LogBarPoints(const QPointF *first, const QPointF *last)
{
    reserve(last - first);
    for (; first != last; ++first)
        append(*first);
}

// Moves the inline points to the heap list. The flag is set last, because data() picks the storage
// by it. The capacity leaves room for at least one more point.
void LogBarPoints::spill(qsizetype capacity)
{
    QList<QPointF> heap;
    heap.reserve(std::max(capacity, m_size + 1));
    for (qsizetype i = 0; i < m_size; ++i)
        heap.append(inlineData()[i]);
    m_heap = std::move(heap);
    m_spilled = true;
}

void LogBarPoints::reserve(qsizetype count)
{
    if (spilled())
        m_heap.reserve(count);
    else if (count > kInline)
        spill(count);
}

// Reached by the fifth point of an inline bar, which first moves the four others to a list with
// room for eight, and by every point after that.
void LogBarPoints::appendSpilled(const QPointF &point)
{
    if (!spilled())
        spill(2 * kInline);
    m_heap.append(point);
    ++m_size;
}

LogBar::LogBar(const BarBucket &bucket, double xStart, double xEnd)
    : LogBar(QPointF(bucket.first.x, bucket.first.y), QPointF(bucket.minimum.x, bucket.minimum.y),
             QPointF(bucket.maximum.x, bucket.maximum.y), QPointF(bucket.last.x, bucket.last.y), xStart, xEnd)
{ }

LogBar::LogBar(const QPointF &first, const QPointF &minimum, const QPointF &maximum, const QPointF &last,
               double xStart, double xEnd)
    : xStart(xStart), xEnd(xEnd)
{
    const QPointF *candidates[4];
    int count = 0;
    // A sample with a NaN x counts as absent and leaves no point.
    for (const QPointF *sample : {&first, &minimum, &maximum, &last}) {
        if (!std::isnan(sample->x()))
            candidates[count++] = sample;
    }
    // Insertion sort: stable, and for four points it needs no buffer (std::stable_sort allocates).
    for (int i = 1; i < count; ++i) {
        const QPointF *moving = candidates[i];
        int j = i;
        // The strict comparison keeps samples of equal x in the order first, minimum, maximum,
        // last.
        for (; j > 0 && moving->x() < candidates[j - 1]->x(); --j)
            candidates[j] = candidates[j - 1];
        candidates[j] = moving;
    }
    // Bars are built in bulk: the four points stay inside the bar.
    for (int i = 0; i < count; ++i) {
        const QPointF &sample = *candidates[i];
        // One sample often plays two roles. With first and minimum both (0, 1), maximum (2, 9) and
        // last (3, 4), the bar holds three points.
        if (!m_points.isEmpty() && m_points.last().x() == sample.x() && m_points.last().y() == sample.y())
            continue;
        m_points.append(sample);
        absorb(sample);
    }
}

// Comparisons with NaN are false, so an unset bound or extreme needs its own test to take the
// first point, while a NaN y cannot replace an extreme already found.
inline void LogBar::absorb(const QPointF &point)
{
    if (std::isnan(xStart) || xStart > point.x())
        xStart = point.x();
    if (std::isnan(xEnd) || xEnd < point.x())
        xEnd = point.x();
    if (std::isnan(minPoint.y()) || minPoint.y() > point.y())
        minPoint = point;
    if (std::isnan(maxPoint.y()) || maxPoint.y() < point.y())
        maxPoint = point;
    midValue = (minPoint.y() + maxPoint.y()) * 0.5;
}

// Stores x as given, without adding xOffset as setPointAt does, and appends without sorting.
void LogBar::addPoint(QPointF point)
{
    absorb(point);
    m_points.append(point);
}

void LogBar::addPoints(QList<QPointF> points)
{
    m_points.reserve(m_points.size() + points.size());
    for (const QPointF &point : std::as_const(points))
        addPoint(point);
}

const QPointF *LogBar::pointAt(int index) const
{
    if (index < 0 || index >= m_points.size())
        return nullptr;
    return &m_points[index];
}

void LogBar::setPointAt(int index, QPointF point)
{
    m_points[index] = QPointF(xOffset + point.x(), point.y());
}

// The offset is absolute, so only the difference is applied: going from 2 to 5 moves everything by
// 3, and setting 5 again moves nothing.
void LogBar::setXOffset(double offset)
{
    const double delta = offset - xOffset;
    xOffset = offset;
    if (delta == 0)
        return;
    xStart += delta;
    xEnd += delta;
    minPoint.rx() += delta;
    maxPoint.rx() += delta;
    for (QPointF &point : m_points)
        point.rx() += delta;
}

void LogBar::moveBy(double delta)
{
    if (delta != 0)
        setXOffset(xOffset + delta);
}

void LogBar::applyUnitConversion(double preOffset, double multiplier, double postOffset)
{
    if (isIdentity(multiplier, preOffset, postOffset))
        return;
    mapValues([=](double y) { return (y + preOffset) * multiplier + postOffset; }, multiplier < 0);
}

void LogBar::applyScaleAndOffset(double scale, double offset)
{
    if (isIdentity(scale, 0, offset))
        return;
    mapValues([=](double y) { return y * scale + offset; }, scale < 0);
}

template<typename Map>
void LogBar::mapValues(const Map &map, bool reversesOrder)
{
    for (QPointF &point : m_points)
        mapY(point, map);
    mapY(minPoint, map);
    mapY(maxPoint, map);
    // A negative factor turns the order round: extremes 2 and 7 scaled by -1 give -2 and -7, so
    // the points swap to keep -7 as the minimum.
    if (reversesOrder)
        std::swap(minPoint, maxPoint);
    midValue = (maxPoint.y() + minPoint.y()) * 0.5;
}

void registerLogBarTypes()
{
    qRegisterMetaType<LogBar>("LogBar");
    qRegisterMetaType<Bars>("Bars");
    qRegisterMetaType<SharedBars>("SharedBars");
    qRegisterMetaType<ChannelIDToBars>("ChannelIDToBars");
    qRegisterMetaType<ChannelIDToSharedBars>("ChannelIDToSharedBars");
}

void setLogBarsXOffset(SharedBars bars, double offset)
{
    if (!bars)
        return;
    for (LogBar &bar : *bars)
        bar.setXOffset(offset);
}

// Changes the bars in place, so every holder of the pointer sees it. Testing for identity here,
// before the loop, also avoids detaching a list whose data is shared.
void applyLogBarsUnitConversion(SharedBars bars, double preOffset, double multiplier, double postOffset)
{
    if (!bars || isIdentity(multiplier, preOffset, postOffset))
        return;
    for (LogBar &bar : *bars)
        bar.applyUnitConversion(preOffset, multiplier, postOffset);
}

void applyLogBarsScaleAndOffset(SharedBars bars, double scale, double offset)
{
    if (!bars || isIdentity(scale, 0, offset))
        return;
    for (LogBar &bar : *bars)
        bar.applyScaleAndOffset(scale, offset);
}

qint64 totalLogBarPointCount(const QList<LogBar> &bars)
{
    qint64 total = 0;
    for (const LogBar &bar : bars)
        total += bar.pointCount();
    return total;
}

// The returned pointer refers into the list and lasts only while the list is unchanged. For bars
// of 2, 0 and 1 points, the second call leaves the cursor at (2, 0), past the empty bar.
const QPointF *nextLogBarPoint(const QList<LogBar> &bars, LogBarCursor &cursor)
{
    if (cursor.bar < 0 || cursor.point < 0) {
        cursor = {0, 0};
        // Leading bars without points are passed over like the ones between.
        while (cursor.bar < bars.size() && bars[cursor.bar].pointCount() == 0)
            ++cursor.bar;
    }
    if (cursor.bar >= bars.size() || cursor.point >= bars[cursor.bar].pointCount())
        return nullptr;
    const QPointF *result = &bars[cursor.bar].points()[cursor.point];
    ++cursor.point;
    while (cursor.point >= bars[cursor.bar].pointCount()) {
        ++cursor.bar;
        cursor.point = 0;
        // Leaves before the loop condition would index past the last bar.
        if (cursor.bar >= bars.size())
            break;
    }
    return result;
}
