#include "mathconfigworkersync.h"

MathConfigWorkerSync::MathConfigWorkerSync(std::function<void(bool)> push, int intervalMs, QObject *parent)
    : QObject(parent), m_pushFunction(std::move(push))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MathConfigWorkerSync::push);
}

// The timer goes first, so a pending push is dropped rather than run with a destroyed function.
MathConfigWorkerSync::~MathConfigWorkerSync()
{
    m_timer.stop();
}

void MathConfigWorkerSync::pushToWorker()
{
    m_timer.stop();
    push();
}

void MathConfigWorkerSync::schedulePushToWorker()
{
    m_timer.start();
}

void MathConfigWorkerSync::push()
{
    if (m_pushFunction)
        m_pushFunction(false);
}
