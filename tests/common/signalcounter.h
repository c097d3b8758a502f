#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

// Counts a signal on the thread the counter is made on, for a signal that another thread sends,
// as a window's render thread sends frameSwapped. QSignalSpy records every signal on the thread
// that sends it, into a list that the test reads, and frees as the spy goes, on its own thread:
// a frame swapped while a wait ends writes into memory being freed. Here each signal reaches the
// counter as a call queued to its own thread, so no other thread touches it, and a call still
// queued as it goes is dropped with it. A signal sent on the counter's own thread is counted at
// once.
class SignalCounter : public QObject
{
public:
    template<class Sender, class Signal>
    SignalCounter(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, [this] {
            ++m_count;
            if (m_loop)
                m_loop->quit();
        });
    }

    qsizetype count() const { return m_count; }
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    void clear() { m_count = 0; }

    // Runs the event loop until the signal comes once more or `ms` have passed; whether it came.
    bool wait(int ms = 5000)
    {
        const qsizetype before = m_count;
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(std::max(ms, 1), &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_count > before;
    }

private:
    qsizetype m_count = 0;
    QPointer<QEventLoop> m_loop;
};
