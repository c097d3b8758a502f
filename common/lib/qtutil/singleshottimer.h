#pragma once

#include <QObject>

#include <chrono>
#include <memory>

// A timer that runs out once after its interval and emits timeout(); starting it while it runs
// starts it again from now. Every throttle, debounce, delay and playback step takes one (or a
// factory of them), so a test can give it a timer that it fires by hand.
class SingleShotTimer : public QObject
{
    Q_OBJECT

public:
    explicit SingleShotTimer(QObject *parent = nullptr);

    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_interval; }

    // Starts, or restarts, with interval().
    void start();
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }

    // The default: a precise QTimer on the calling thread's event loop.
    static std::unique_ptr<SingleShotTimer> create();

signals:
    void timeout();

protected:
    // The implementation's side of start() and stop(); arm() may be called while armed.
    virtual void arm(std::chrono::milliseconds interval) = 0;
    virtual void disarm() = 0;
    // Called by the implementation when the armed interval has run out.
    void expire();

private:
    std::chrono::milliseconds m_interval{0};
    bool m_active = false;
};
