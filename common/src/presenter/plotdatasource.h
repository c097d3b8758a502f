#pragma once

#include "kavoriid.h"

#include <QColor>
#include <QObject>

#include <array>
#include <optional>
#include <utility>
#include <vector>

using TimestampMs = qint64;

// The buffer a plot hands to a data source's fill operations; each operation clears the vector it
// fills and leaves the other alone.
struct PlotSeriesData
{
    std::vector<float> first;
    std::vector<float> second;
};

// Where the live plots pull channel data: a window of samples, XY pairs, ranges, the value under
// the shared cursor and per-series colours, for each data set a DataIndex names.
class PlotDataSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double cursorTimeMs READ cursorTimeMs NOTIFY cursorTimeMsChanged)

public:
    enum DataIndex {
        INDEX_REALTIME_FIXED_WINDOW = 0,
        INDEX_REFERENCE = 1,
        INDEX_ADDITIONAL_REFERENCE_FIRST = 2,
        INDEX_ADDITIONAL_REFERENCE_0 = 2,
        INDEX_ADDITIONAL_REFERENCE_1,
        INDEX_ADDITIONAL_REFERENCE_2,
        INDEX_ADDITIONAL_REFERENCE_3,
        INDEX_ADDITIONAL_REFERENCE_4,
        INDEX_ADDITIONAL_REFERENCE_5,
        INDEX_ADDITIONAL_REFERENCE_6,
        INDEX_ADDITIONAL_REFERENCE_7,
        INDEX_ADDITIONAL_REFERENCE_8,
        INDEX_ADDITIONAL_REFERENCE_9,
        INDEX_ADDITIONAL_REFERENCE_10,
        INDEX_ADDITIONAL_REFERENCE_11,
        INDEX_ADDITIONAL_REFERENCE_12,
        INDEX_ADDITIONAL_REFERENCE_LAST = 14,
        INDEX_ADDITIONAL_REFERENCE_BEST = 15,
        INDEX_UNKNOWN = 16,
        INDEX_COUNT = 17,
        INDEX_ADDITIONAL_REFERENCE_COUNT = 13,
    };
    Q_ENUM(DataIndex)

    // Only the codes in use are named.
    enum PlotUpdateReason : int {
        DataReset = 0,
        CursorMoved = 1,
        ReferenceChanged = 4,
        WindowChanged = 5,
        NewData = 6,
        ViewChanged = 8,
    };
    Q_ENUM(PlotUpdateReason)

    using Availability = std::array<bool, INDEX_COUNT>;
    using ColorPair = std::pair<QColor, QColor>;

    explicit PlotDataSource(QObject *parent = nullptr);

    double cursorTimeMs() const { return m_cursorTimeMs; }

    virtual void fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out) = 0;
    virtual void fillWindow(DataIndex index, KavoriId::Raw firstId, KavoriId::Raw secondId, PlotSeriesData &out) = 0;
    virtual std::pair<double, double> valueRange(DataIndex index, KavoriId::Raw id) = 0;
    virtual double getValueAtTime(DataIndex index, KavoriId::Raw id, TimestampMs time) = 0;
    virtual double getValueAtValue(DataIndex index, KavoriId::Raw id, KavoriId::Raw valueId, double value) = 0;
    virtual double getCursorValue(DataIndex index, KavoriId::Raw id) = 0;
    virtual Availability availability() = 0;
    virtual std::optional<ColorPair> colorOverride(DataIndex index);
    virtual void setCursorFromTimeValue(DataIndex index, double time) = 0;
    virtual void setCursorFromValue(DataIndex index, KavoriId::Raw id, double value) = 0;
    virtual void offsetCursorLogPosition(DataIndex index, KavoriId::Raw id, int offset) = 0;
    virtual QString channelName(KavoriId::Raw id) = 0;
    virtual QString channelUnits(KavoriId::Raw id) = 0;
    virtual int decPlaces(KavoriId::Raw id) = 0;

    // The first index with data, INDEX_UNKNOWN when none has any.
    int firstAvailableIndex();

signals:
    void cursorTimeMsChanged(double cursorTimeMs);
    void updated(PlotDataSource::PlotUpdateReason reason);

protected:
    // Stores the cursor time; true (and the change signal) when it changed.
    bool setCursorTimeMs(double time);

private:
    double m_cursorTimeMs = 0;
};
