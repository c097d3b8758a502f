#pragma once

#include "keyboardtargets.h"

#include <QElapsedTimer>
#include <QTimer>

// Press-and-hold navigation of the plots: cursor stepping, panning, zooming and nudging the
// selected section's offset, each repeating faster while the key stays down; and the two
// shortcuts that act whatever modifiers are held.
class KeyboardHandler : public KeyboardTargets
{
    Q_OBJECT

public:
    enum class ScrollState {
        Idle,
        InitialDelay,
        Scrolling
    };

    static constexpr double scrollTickS = 0.002;
    static constexpr double maxScrollElapsedS = 0.033;
    static constexpr double scrollInitialStep = 0.001;
    static constexpr double scrollUnit = 1.0;
    static constexpr double scrollToZoomConversion = 0.02 / scrollInitialStep;

    explicit KeyboardHandler(QObject *parent = nullptr);

    void keyPressed(const Press &press);
    void keyReleased(const Press &press);
    void keyPressEvent(const QKeyEvent &event) { keyPressed(pressOf(event)); }
    void keyReleaseEvent(const QKeyEvent &event) { keyReleased(pressOf(event)); }
    // QML key events.
    Q_INVOKABLE void keyPressed(QObject *event) { keyPressed(pressOf(event)); }
    Q_INVOKABLE void keyReleased(QObject *event) { keyReleased(pressOf(event)); }

    // One step of the navigation with the elapsed time in seconds (the step timer's work).
    void step(double elapsedSeconds);

    int keyDown() const { return m_keyDown; }
    ScrollState scrollState() const { return m_scrollState; }
    double scrollVelocity() const { return m_scrollVelocity; }
    bool stepTimerActive() const { return m_stepTimer.isActive(); }

private:
    void onStepTimer();
    void resetScrolling();
    double setting(const char *name) const { return numberOf(settingsPresenter(), name); }
    bool stepCursor(double displacement);
    void stepView(double displacement);

    int m_keyDown = -1;
    Qt::KeyboardModifiers m_keyModifiers;
    int m_previousKeyDown = -1;
    int m_lastKeyDown = 0;
    ScrollState m_scrollState = ScrollState::Idle;
    double m_scrollVelocity = 0;
    double m_scrollTimer = 0;
    QTimer m_stepTimer;
    QElapsedTimer m_sinceLastStep;
};
