#pragma once

#include "barpyramid.h"
#include "kavoriid.h"
#include "logbar.h"

#include <QList>
#include <QMap>
#include <QObject>

class LogChannelRegistry;
class LogFile;
class MathChannels;

// One BarPyramid per normal-fidelity channel of one open log, answering bar requests for all of
// them at once: from the pyramids, or straight from the log's stored samples when the bars
// would be narrower than the finest bucket.
class AggManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float fractionAggsGenerated READ fractionAggsGenerated NOTIFY fractionAggsGeneratedChanged)

public:
    static constexpr quint64 kBaseBucketCount = 4000;
    static constexpr quint16 kLevelCount = 3;
    // A plot asks for a few thousand bars; far more would only exhaust memory on the direct path.
    static constexpr quint64 kMaxDirectBarCount = quint64(1) << 24;

    AggManager(QObject *parent, MathChannels *mathChannels, LogChannelRegistry *channelRegistry);
    ~AggManager() override;

    float fractionAggsGenerated() const { return m_fractionAggsGenerated; }
    void setLogFile(LogFile *logFile) { m_logFile = logFile; }
    LogFile *logFile() const { return m_logFile; }

    void computeAggsForChannels(const QList<KavoriId> &channels, bool replaceAll);
    QList<KavoriId> aggregatedChannels() const { return m_aggregates.keys(); }
    void removeAggregates(const QList<KavoriId> &channels);
    void adoptAggregatesFrom(const AggManager &other);
    ChannelIDToSharedBars barsForInterval(double xFrom, double xTo, quint64 barCount) const;

    const BarPyramid *pyramid(KavoriId id) const;

signals:
    void fractionAggsGeneratedChanged(float fractionAggsGenerated);

private:
    void setFraction(float value);
    bool isUserChannel(KavoriId id) const;
    ChannelIDToSharedBars directBars(double xFrom, double xTo, quint64 barCount) const;
    void fillInMathChannelBars(ChannelIDToSharedBars &result, double xFrom, double xTo, quint64 barCount) const;

    float m_fractionAggsGenerated = 0;
    QMap<KavoriId, BarPyramid> m_aggregates;
    LogFile *m_logFile = nullptr;
    MathChannels *m_mathChannels = nullptr;
    LogChannelRegistry *m_channelRegistry = nullptr;
};
