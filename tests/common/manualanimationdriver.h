#pragma once

// Animation time that moves only when the test moves it, for what Qt Quick animates: transitions,
// fades, slides. Installed, it stands in for the wall clock of every animation in the process.
//
//     ManualAnimationDriver driver;
//     driver.install();
//     driver.advanceBy(16);   // one frame: the animations move on, then the events they left run
//     driver.uninstall();

#include <QAnimationDriver>
#include <QCoreApplication>

class ManualAnimationDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_elapsed; }
    // One frame later: the animations are moved on, then what the event loop holds for them runs.
    void advanceBy(int ms)
    {
        m_elapsed += ms;
        advance();
        QCoreApplication::processEvents();
    }

private:
    qint64 m_elapsed = 0;
};
