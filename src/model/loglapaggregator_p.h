// What the pieces of LogLapAggregator (loglapaggregator*.cpp) share; included by those only.

#pragma once

#include "loglapaggregator.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

namespace {

constexpr uint kIntervalBars = 1000;

// Runs one step and writes its duration under `label` to the debug log.
template<typename F>
void timed(const char *label, F &&step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    qDebug() << label << timer.elapsed() << "ms";
}

} // namespace

// Marks a model as inside one of its own emissions while a handler of the aggregator runs, so
// that a removal reached from there defers the deletion to the event loop.
class LogLapAggregator::EmissionScope
{
public:
    EmissionScope(LogLapAggregator *aggregator, const QObject *model) : m_aggregator(aggregator), m_model(model)
    {
        ++aggregator->m_emissionDepth[model];
    }
    ~EmissionScope()
    {
        if (!m_aggregator)
            return;
        auto it = m_aggregator->m_emissionDepth.find(m_model);
        if (it != m_aggregator->m_emissionDepth.end() && --it.value() <= 0)
            m_aggregator->m_emissionDepth.erase(it);
    }
    EmissionScope(const EmissionScope &) = delete;
    EmissionScope &operator=(const EmissionScope &) = delete;

private:
    QPointer<LogLapAggregator> m_aggregator;
    const QObject *m_model;
};
