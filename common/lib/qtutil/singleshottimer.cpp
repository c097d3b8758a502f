#include "singleshottimer.h"

#include <QTimer>

namespace {

class QtSingleShotTimer final : public SingleShotTimer
{
public:
    QtSingleShotTimer()
    {
        // A child, so that moving the timer to another thread moves the QTimer with it.
        m_timer.setParent(this);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { expire(); });
    }

protected:
    void arm(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void disarm() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

SingleShotTimer::SingleShotTimer(QObject *parent) : QObject(parent) { }

void SingleShotTimer::setInterval(std::chrono::milliseconds interval)
{
    m_interval = interval;
}

void SingleShotTimer::start()
{
    m_active = true;
    arm(m_interval);
}

void SingleShotTimer::start(std::chrono::milliseconds interval)
{
    setInterval(interval);
    start();
}

void SingleShotTimer::stop()
{
    m_active = false;
    disarm();
}

void SingleShotTimer::expire()
{
    if (!m_active)
        return;
    m_active = false;
    emit timeout();
}

std::unique_ptr<SingleShotTimer> SingleShotTimer::create()
{
    return std::make_unique<QtSingleShotTimer>();
}
