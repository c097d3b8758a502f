#pragma once

#include "kavoriid.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

struct BarBucket;

// The points of one bar. A decimated bar holds up to four (first, minimum, maximum, last), kept
// inside the bar so that building thousands of bars allocates nothing; a bar of every sample in
// its interval moves its points to a list on the heap, which copies share until one writes.
class LogBarPoints
{
public:
    static constexpr qsizetype kInline = 4;

    LogBarPoints() { }
    LogBarPoints(const QPointF *first, const QPointF *last);
    // Copies carry only the points there are, never the unwritten room.
    LogBarPoints(const LogBarPoints &other) : m_size(other.m_size), m_spilled(other.m_spilled), m_heap(other.m_heap)
    {
        copyInline(other);
    }
    LogBarPoints(LogBarPoints &&other) noexcept
        : m_size(other.m_size), m_spilled(other.m_spilled), m_heap(std::move(other.m_heap))
    {
        copyInline(other);
        other.m_size = 0;
        other.m_spilled = false;
    }
    LogBarPoints &operator=(const LogBarPoints &other)
    {
        if (this != &other) {
            m_size = other.m_size;
            m_spilled = other.m_spilled;
            m_heap = other.m_heap;
            copyInline(other);
        }
        return *this;
    }
    LogBarPoints &operator=(LogBarPoints &&other) noexcept
    {
        if (this != &other) {
            m_size = other.m_size;
            m_spilled = other.m_spilled;
            m_heap = std::move(other.m_heap);
            copyInline(other);
            other.m_size = 0;
            other.m_spilled = false;
        }
        return *this;
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool empty() const { return m_size == 0; }

    const QPointF *begin() const { return data(); }
    const QPointF *end() const { return data() + m_size; }
    QPointF *begin() { return data(); }
    QPointF *end() { return data() + m_size; }
    const QPointF &operator[](qsizetype i) const { return data()[i]; }
    QPointF &operator[](qsizetype i) { return data()[i]; }
    const QPointF &first() const { return data()[0]; }
    const QPointF &last() const { return data()[m_size - 1]; }
    const QPointF &constFirst() const { return first(); }
    const QPointF &constLast() const { return last(); }
    const QPointF &front() const { return first(); }
    const QPointF &back() const { return last(); }

    void append(const QPointF &point)
    {
        if (!spilled() && m_size < kInline)
            new (inlineData() + m_size++) QPointF(point);
        else
            appendSpilled(point);
    }
    void reserve(qsizetype count);

    QList<QPointF> toList() const { return QList<QPointF>(begin(), end()); }
    operator QList<QPointF>() const { return toList(); }

    friend bool operator==(const LogBarPoints &a, const LogBarPoints &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const LogBarPoints &a, const QList<QPointF> &b)
    {
        return std::equal(a.begin(), a.end(), b.cbegin(), b.cend());
    }

private:
    bool spilled() const { return m_spilled; }
    const QPointF *inlineData() const { return reinterpret_cast<const QPointF *>(m_inline); }
    QPointF *inlineData() { return reinterpret_cast<QPointF *>(m_inline); }
    const QPointF *data() const { return spilled() ? m_heap.constData() : inlineData(); }
    QPointF *data() { return spilled() ? m_heap.data() : inlineData(); }
    void spill(qsizetype capacity);
    void appendSpilled(const QPointF &point);
    void copyInline(const LogBarPoints &other)
    {
        if (!other.m_spilled)
            std::copy_n(other.inlineData(), other.m_size, inlineData());
    }

    // Raw room for the inline points: only the first m_size are ever written or read, and an
    // empty bar is built without clearing the rest (thousands of bars are built a frame).
    alignas(QPointF) unsigned char m_inline[kInline * sizeof(QPointF)];
    qsizetype m_size = 0;
    bool m_spilled = false;
    QList<QPointF> m_heap;
};

// One decimation bar of a channel over an x interval. Every x the bar holds (range, extremes,
// points) includes `xOffset`.
class LogBar
{
public:
    LogBar() = default;
    // Up to four points from the bucket's first, minimum, maximum and last samples, in x order.
    LogBar(const BarBucket &bucket, double xStart, double xEnd);
    // The same from the four samples themselves, in that order; a list builds it in place.
    LogBar(const QPointF &first, const QPointF &minimum, const QPointF &maximum, const QPointF &last, double xStart,
           double xEnd);
    static LogBar fromSamples(const QPointF &first, const QPointF &minimum, const QPointF &maximum, const QPointF &last,
                              double xStart, double xEnd)
    {
        return LogBar(first, minimum, maximum, last, xStart, xEnd);
    }

    void addPoint(QPointF point);
    void addPoints(QList<QPointF> points);

    const LogBarPoints &points() const { return m_points; }
    int pointCount() const { return int(m_points.size()); }
    const QPointF *pointAt(int index) const;
    // Replaces point `index` (which must exist) by (xOffset + x, y); range and extremes stay.
    void setPointAt(int index, QPointF point);

    void setXOffset(double offset);
    // Moves every x the bar holds (range, extremes, points) through `map`, which must keep their
    // order, as a change of the x axis's quantity does (log time to distance driven).
    template<typename Map>
    void mapX(const Map &map);
    void moveBy(double delta);
    void applyUnitConversion(double preOffset, double multiplier, double postOffset);
    void applyScaleAndOffset(double scale, double offset);

    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    double xStart = kNaN;
    double xEnd = kNaN;
    QPointF minPoint{kNaN, kNaN};
    QPointF maxPoint{kNaN, kNaN};
    double midValue = kNaN;
    double xOffset = 0;

private:
    void absorb(const QPointF &point);
    template<typename Map>
    void mapValues(const Map &map, bool reversesOrder);

    LogBarPoints m_points;
};

template<typename Map>
void LogBar::mapX(const Map &map)
{
    const auto move = [&](double x) { return std::isnan(x) ? x : map(x); };
    xStart = move(xStart);
    xEnd = move(xEnd);
    minPoint.rx() = move(minPoint.x());
    maxPoint.rx() = move(maxPoint.x());
    for (QPointF &point : m_points)
        point.rx() = move(point.x());
}

Q_DECLARE_TYPEINFO(LogBar, Q_RELOCATABLE_TYPE);

using Bars = QList<LogBar>;
using SharedBars = std::shared_ptr<QList<LogBar>>;
using ChannelIDToBars = QMap<KavoriId, QList<LogBar>>;
using ChannelIDToSharedBars = QMap<KavoriId, SharedBars>;

Q_DECLARE_METATYPE(LogBar)
Q_DECLARE_METATYPE(SharedBars)
Q_DECLARE_METATYPE(ChannelIDToSharedBars)

// Registers the bar containers under their names for queued signals; safe to call repeatedly.
void registerLogBarTypes();

void setLogBarsXOffset(SharedBars bars, double offset);
void applyLogBarsUnitConversion(SharedBars bars, double preOffset, double multiplier, double postOffset);
void applyLogBarsScaleAndOffset(SharedBars bars, double scale, double offset);
qint64 totalLogBarPointCount(const QList<LogBar> &bars);

// Cursor over every point of a bar list: (bar index, point index); start from (-1, -1).
struct LogBarCursor
{
    int bar = -1;
    int point = -1;
};
// The point under the cursor, which then moves to the next point (passing bars without
// points); null once the cursor is past the last point.
const QPointF *nextLogBarPoint(const QList<LogBar> &bars, LogBarCursor &cursor);
