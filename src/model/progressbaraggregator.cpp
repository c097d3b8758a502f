/*
 * Turns changes of single inputs into one weighted total. The set_ methods go through setProgress,
 * which stores a changed value and emits that input's signal. The constructor ties those signals
 * to progressChanged, which sums again and announces the total if it moved. Weights start at 0, so
 * set them before the inputs for the total to count them.
 */
#include "progressbaraggregator.h"

ProgressBarAggregator::ProgressBarAggregator(QObject *parent) : QObject(parent)
{
    for (auto signal : {&ProgressBarAggregator::progress0Changed, &ProgressBarAggregator::progress1Changed,
                        &ProgressBarAggregator::progress2Changed, &ProgressBarAggregator::progress3Changed,
                        &ProgressBarAggregator::progress4Changed})
        connect(this, signal, this, &ProgressBarAggregator::progressChanged);
}

void ProgressBarAggregator::setWeight(int index, float weight)
{
    if (index >= 0 && index < int(m_weights.size()))
        m_weights[index] = weight;
}

// Does not check index, so callers must pass 0 to 4. The store comes before the emit because
// progressChanged reads the array in response to the signal.
bool ProgressBarAggregator::setProgress(int index, float value, void (ProgressBarAggregator::*changed)(float))
{
    if (value == m_progress[index])
        return false;
    m_progress[index] = value;
    emit(this->*changed)(value);
    return true;
}

bool ProgressBarAggregator::set_progress0(float value)
{
    return setProgress(0, value, &ProgressBarAggregator::progress0Changed);
}

bool ProgressBarAggregator::set_progress1(float value)
{
    return setProgress(1, value, &ProgressBarAggregator::progress1Changed);
}

bool ProgressBarAggregator::set_progress2(float value)
{
    return setProgress(2, value, &ProgressBarAggregator::progress2Changed);
}

bool ProgressBarAggregator::set_progress3(float value)
{
    return setProgress(3, value, &ProgressBarAggregator::progress3Changed);
}

bool ProgressBarAggregator::set_progress4(float value)
{
    return setProgress(4, value, &ProgressBarAggregator::progress4Changed);
}

void ProgressBarAggregator::progressChanged()
{
    float sum = 0;
    // With weights 0.5 and 0.25 on the first two inputs, at 1.0 and 0.4, the sum is 0.5 + 0.1 =
    // 0.6.
    for (size_t i = 0; i < m_progress.size(); ++i) {
        const float product = m_weights[i] * m_progress[i];
        sum = sum + product;
    }
    set_aggregateProgress(sum);
}

bool ProgressBarAggregator::set_aggregateProgress(float value)
{
    if (value == m_aggregateProgress)
        return false;
    m_aggregateProgress = value;
    emit aggregateProgressChanged(value);
    return true;
}
