#include "channelfilter.h"

#include <cmath>

ChannelFilter::ChannelFilter(QObject *parent) : QObject(parent) { }

double ChannelFilter::filter(quint32 channel, quint64 timestamp, double value, double timeConstant)
{
    if (!std::isfinite(value))
        return value;
    auto it = m_states.find(channel);
    if (it == m_states.end())
        it = m_states.insert(channel, ChannelFilterState());
    ChannelFilterState &state = *it;
    if (state.timestamp == 0) {
        state = {timestamp, value};
        return value;
    }
    double alpha = 1.0;
    if (timeConstant > 0 && timestamp != state.timestamp) {
        // An earlier timestamp wraps to a huge interval, so alpha is (almost) 1: the filter
        // restarts from the sample instead of smoothing across a jump back in time.
        const double elapsed = double(timestamp - state.timestamp);
        alpha = elapsed / (timeConstant * 1000.0 + elapsed);
    }
    state.timestamp = timestamp;
    state.value = (1.0 - alpha) * state.value + alpha * value;
    return state.value;
}

void ChannelFilter::reset()
{
    m_states = QHash<quint32, ChannelFilterState>();
}
