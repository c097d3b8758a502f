#pragma once

#include "channelseriesmap.h"
#include "kavoriid.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>

#include <limits>

// Samples of a computed channel: x is the time in microseconds, y the value; ascending in time.
// The evaluator's own series type, held as it returns them: outputs reach the loaders uncopied,
// and the evaluator recognises the series it computed by their identity.
using MathSamples = QList<ChannelSeriesPoint>;
using MathSamplesMap = ChannelSeriesMap;

struct MathSampleNeighbours
{
    QPointF next{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    bool hasNext = false;
    QPointF previous{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    bool hasPrevious = false;
};

struct MergedSample
{
    KavoriId channelId;
    double time = std::numeric_limits<double>::quiet_NaN();
    double value = std::numeric_limits<double>::quiet_NaN();
    bool valid = false;
};

// The computed maths channel samples of one open log, read like logged channels by the loaders
// and aggregators of that log.
class MathChannels : public QObject
{
    Q_OBJECT

public:
    explicit MathChannels(QObject *parent = nullptr);

    MathSamplesMap &samples() { return m_samples; }
    const MathSamplesMap &samples() const { return m_samples; }
    void setSamples(const MathSamplesMap &samples);

    MathSampleNeighbours neighboursAt(KavoriId id, double x) const;

    // Merged reading of several channels in time order, from the last sample at or before
    // `from` up to `to`; on equal times the lower id comes first.
    void seek(const QList<KavoriId> &ids, double from, double to);
    MergedSample nextSample();

    // Index of the first sample whose time is greater than `time`.
    static qsizetype upperBound(const MathSamples &samples, double time);

private:
    QMap<KavoriId, int> m_cursors;
    double m_endTime = std::numeric_limits<double>::quiet_NaN();
    MathSamplesMap m_samples;
};
