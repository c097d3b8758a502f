#pragma once

#include <QHash>
#include <QObject>

// The last sample a channel's filter took: its time in milliseconds (0: none yet) and the
// filtered value after it.
struct ChannelFilterState
{
    quint64 timestamp = 0;
    double value = 0.0;
};

// One first-order (RC) low-pass filter per channel, for the data logger. The caller passes each
// sample's time constant, so the filter knows nothing of channel settings. Not thread-safe: the
// owner serialises its calls.
class ChannelFilter : public QObject
{
    Q_OBJECT

public:
    explicit ChannelFilter(QObject *parent = nullptr);

    // timestamp in milliseconds, timeConstant (tau) in seconds; a tau that is not above 0 passes
    // the sample through. A sample that is not finite is returned as it is and leaves no trace.
    double filter(quint32 channel, quint64 timestamp, double value, double timeConstant);
    void reset();

private:
    QHash<quint32, ChannelFilterState> m_states;
};
