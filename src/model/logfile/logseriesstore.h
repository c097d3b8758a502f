#pragma once

#include "kavoriid.h"

#include <QHash>
#include <QList>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using SharedTimes = std::shared_ptr<QList<double>>;

// One channel's samples. The time list may be shared with other channels and readers and is
// never changed in place; it may be longer than the value list, and the series then has as many
// samples as values.
struct ChannelSeries
{
    SharedTimes times;
    QList<double> values;

    qsizetype sampleCount() const { return times ? std::min(times->size(), values.size()) : 0; }
};

// Channels logged together carry the same time stamps: every list equal to an earlier one is
// replaced by that one, so they share it and the copy is freed. Null entries stay null.
void shareEqualTimes(std::vector<SharedTimes> &times);

// Puts the samples in time order; stable: of equal times the older sample stays ahead of the
// newer one. A list already in order is left as it is.
void sortSamplesByTime(QList<double> &times, QList<double> &values);

struct SeriesPoint
{
    double time = std::numeric_limits<double>::quiet_NaN();
    double value = std::numeric_limits<double>::quiet_NaN();
    bool found = false;
};

// Fills a registered channel on first access: receives two empty out-lists, true when filled.
using SeriesLoader = std::function<bool(unsigned int, std::shared_ptr<QList<double>> &, QList<double> &)>;
// Fills many registered channels at once: one times and one values entry per id, each as the
// single loader would fill it (values left empty where a channel did not read).
using SeriesBulkLoader =
    std::function<void(const std::vector<unsigned int> &, std::vector<SharedTimes> &, std::vector<QList<double>> &)>;

// The per-channel samples of one log, times in microseconds. Lives on the thread that owns the
// log; `series` may load a channel, so it is not a pure read.
class LogSeriesStore
{
public:
    void addSeries(KavoriId::Raw id, SharedTimes times, QList<double> values);
    void registerChannel(KavoriId::Raw id, int sampleCount);
    ChannelSeries *series(int id);
    ChannelSeries *series(KavoriId id) { return series(int(id.raw())); }
    // Loads the registered channels among `ids` that are not loaded yet in one go, through the
    // bulk loader where there is one; series() then finds them. Without one it does nothing and
    // series() loads each channel on its first access.
    void load(const QList<KavoriId> &ids);
    void clear();

    QList<KavoriId> eventChannels() const;
    SeriesPoint sampleAfter(KavoriId id, double time);
    SeriesPoint sampleAtOrBefore(KavoriId id, double time);
    // Index of the first sample time not less than `time`, searched over the series' samples
    // (0 to sampleCount()); 0 when there are none.
    static qsizetype lowerBoundIndex(const ChannelSeries &series, double time);

    QHash<KavoriId, ChannelSeries> seriesById;
    QList<KavoriId> channelOrder;
    qint64 totalSamples = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    bool hasTimeRange = false;
    SeriesLoader loader;
    SeriesBulkLoader bulkLoader;

private:
    void mergeInto(ChannelSeries &entry, const QList<double> &newTimes, const QList<double> &newValues,
                   qsizetype count);
    void widenTimeRange(double first, double last);
};
