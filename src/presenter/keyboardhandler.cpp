/*
 * Turns a held key into repeated navigation calls on the presenters. A press stores the key and
 * starts a timer; each tick measures the time really elapsed and passes it to step, which runs a
 * small state machine (one immediate step, a pause, then accelerating motion) to get a
 * displacement. That displacement is offered to stepCursor first and goes to stepView only if the
 * cursor code does not claim the key. Releasing the key stops the timer and puts the state machine
 * back to its start.
 */
#include "keyboardhandler.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// Modifier presses must not replace the held key. Pressing Shift while Left is down only updates
// m_keyModifiers, and the same hold then changes from moving the cursor to panning.
bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift;
}

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// However fast the zoom repeats, one step never turns the view inside out.
constexpr double kSmallestZoomFactor = 0.1;

} // namespace

KeyboardHandler::KeyboardHandler(QObject *parent) : KeyboardTargets(parent)
{
    // 0.002 s becomes an interval of 2 ms. A coarse timer, Qt's default, may deviate from its
    // interval, hence the precise type.
    m_stepTimer.setInterval(int(scrollTickS * 1000));
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stepTimer, &QTimer::timeout, this, &KeyboardHandler::onStepTimer);
}

void KeyboardHandler::keyPressed(const Press &press)
{
    // Stored before any early return, because running steps read it and must also see changes that
    // arrive with modifier keys and repeats.
    m_keyModifiers = press.modifiers;

    // These two compare the key alone, so they work with any modifier held and on repeats.
    if (press.key == shortcutCode("toggleDistanceTime") && settingsPresenter())
        settingsPresenter()->setProperty("xAxisMode", settingsPresenter()->property("xAxisMode").toInt() == 0 ? 1 : 0);
    // A name missing from the map gives -1, which no Qt key code equals, so an unassigned shortcut
    // never fires.
    if (press.key == shortcutCode("toggleTrackMapMode") && settingsPresenter())
        settingsPresenter()->setProperty("zoomOnTrackOnly", !settingsPresenter()->property("zoomOnTrackOnly").toBool());

    // The system's auto-repeat is dropped here, since the step timer does the repeating at its own
    // pace.
    if (press.autoRepeat || isModifierKey(press.key))
        return;
    m_lastKeyDown = press.key;
    // Sent before the first step below, so the presenter knows of the gesture before anything
    // moves.
    if (isArrowKey(press.key))
        invokeNamed(logsDataPresenter(), "setNavigationGestureSustained", {true});
    m_keyDown = press.key;
    // With the timer already running, a second key simply takes over m_keyDown. The next step
    // notices the change and starts that key from Idle.
    if (!m_stepTimer.isActive()) {
        m_sinceLastStep.start();
        m_stepTimer.start();
        // Takes the first step at once instead of waiting for a tick. Zero time is enough, because
        // the Idle state uses a fixed displacement.
        step(0);
    }
}

void KeyboardHandler::keyReleased(const Press &press)
{
    m_keyModifiers = press.modifiers;
    // Only the latest key ends the hold: with Left down, then Right down, releasing Left changes
    // nothing and Right goes on.
    if (press.autoRepeat || isModifierKey(press.key) || press.key != m_lastKeyDown)
        return;
    m_keyDown = -1;
    m_stepTimer.stop();
    resetScrolling();
    if (isArrowKey(press.key))
        invokeNamed(logsDataPresenter(), "setNavigationGestureSustained", {false});
    // Both flushes follow the end of the gesture and run for any accepted release, not just for
    // arrow keys.
    invokeNamed(logsDataPresenter(), "flushPendingNavigation");
    invokeNamed(logsDataPresenter(), "flushPendingCursor");
}

void KeyboardHandler::onStepTimer()
{
    if (m_keyDown == -1) {
        m_stepTimer.stop();
        return;
    }
    // restart returns the milliseconds since the last call and begins anew, so a tick that comes
    // after 12 ms moves by 0.012 s of travel and speed does not depend on timer accuracy.
    step(double(m_sinceLastStep.restart()) / 1000.0);
}

void KeyboardHandler::resetScrolling()
{
    m_scrollVelocity = 0;
    m_scrollTimer = 0;
    m_scrollState = ScrollState::Idle;
    // Makes the next press count as a new key even when it is the same one.
    m_previousKeyDown = -1;
}

void KeyboardHandler::step(double dt)
{
    if (m_keyDown == -1)
        return;
    // After a stall of the GUI thread one step still moves by at most this much time.
    dt = std::clamp(dt, 0.0, maxScrollElapsedS);

    const bool newKey = m_keyDown != m_previousKeyDown;
    m_previousKeyDown = m_keyDown;
    m_scrollTimer += dt;
    if (newKey)
        m_scrollState = ScrollState::Idle;

    double d = 0;
    switch (m_scrollState) {
    case ScrollState::Idle:
        // The timer is zeroed here so that the pause is counted from this first movement.
        d = scrollInitialStep;
        m_scrollState = ScrollState::InitialDelay;
        m_scrollTimer = 0;
        break;
    case ScrollState::InitialDelay:
        // Until the pause is over d stays 0, and also on the step that ends it. If the setting is
        // absent it reads as 0 and the pause ends on the next step.
        if (m_scrollTimer >= setting("plotNavigationDebounce")) {
            m_scrollVelocity = setting("plotNavigationInitialSpeed");
            m_scrollState = ScrollState::Scrolling;
        }
        break;
    case ScrollState::Scrolling:
        // The distance uses the speed from before this step's acceleration. At a speed of 0.5, a
        // 0.002 s step gives 0.001.
        d = m_scrollVelocity * dt;
        m_scrollVelocity = std::min(m_scrollVelocity + setting("plotNavigationAcceleration") * dt,
                                    setting("plotNavigationFinalSpeed"));
        break;
    }

    if (stepCursor(d))
        return;
    stepView(d);
}

// Left and Right without Shift move the cursor by whole pixels' worth of x.
bool KeyboardHandler::stepCursor(double d)
{
    if ((m_keyDown != Qt::Key_Left && m_keyDown != Qt::Key_Right) || (m_keyModifiers & Qt::ShiftModifier))
        return false;
    // The negated test also catches NaN. Returning true keeps the key from falling through to
    // stepView.
    const double pixel = numberOf(logsDataPresenter(), "singlePixelXChangeApproximation");
    if (!(pixel > 0))
        return true;
    double stepSize = 0;
    // step has already advanced the state, so the tick that ends the pause moves one pixel here.
    // Later, a speed of 1.5 against an initial 0.5 moves three pixels per tick.
    if (m_scrollState == ScrollState::Scrolling) {
        const double initial = setting("plotNavigationInitialSpeed");
        stepSize = pixel * (initial > 0 ? std::max(1.0, m_scrollVelocity / initial) : 1.0);
    } else if (m_scrollState == ScrollState::InitialDelay && d > 0) {
        stepSize = pixel;
    } else {
        // The pause: nothing moves, but the key is still claimed.
        return true;
    }
    invokeNamed(logsDataPresenter(), "moveCursorByDataXDelta", {m_keyDown == Qt::Key_Left ? -stepSize : stepSize});
    return true;
}

void KeyboardHandler::stepView(double d)
{
    d *= scrollUnit;
    if (!(d > 0))
        return;
    QObject *logsData = logsDataPresenter();
    // Key and modifiers are merged into one int, the form in which the offset shortcuts are
    // compared below.
    const int code = m_keyDown | int(m_keyModifiers.toInt());
    const double width = numberOf(logsData, "navigationRightX") - numberOf(logsData, "navigationLeftX");
    const double scale = numberOf(logsData, "xAxisScaleFactor");
    // Without a usable scale an offset step would be infinite; leave offsets alone then.
    const bool offsetUsable = scale != 0 && std::isfinite(scale);
    // With a visible width of 5000 and a scale of 1000, the first step of 0.001 gives an offset of
    // 0.005.
    const double o = offsetUsable ? d * width / scale : 0;

    // The first step of 0.001 gives 0.02, hence a factor of 0.98 for Up and 1.02 for Down.
    double z = scrollToZoomConversion * d;
    // The offset was computed before this boost, so Control does not alter it; the "Fast"
    // shortcuts multiply it themselves.
    if (m_keyModifiers & Qt::ControlModifier) {
        d *= setting("plotNavigationScrollBoostFactor");
        z *= setting("plotNavigationZoomBoostFactor");
    }
    const bool shift = m_keyModifiers & Qt::ShiftModifier;
    const double cursor = numberOf(logsData, "cursorPosition");
    const double boost = setting("plotNavigationScrollBoostFactor");

    // Shifted Left and Right, and Up and Down with any modifiers, are handled before the shortcut
    // codes, so an offset shortcut on one of those combinations is not reached.
    if (shift && m_keyDown == Qt::Key_Left) {
        invokeNamed(logsData, "panVisibleWindowRelative", {-d});
    } else if (shift && m_keyDown == Qt::Key_Right) {
        invokeNamed(logsData, "panVisibleWindowRelative", {d});
    } else if (m_keyDown == Qt::Key_Up) {
        invokeNamed(logsData, "zoomVisibleWindowAboutDataX", {std::max(1 - z, kSmallestZoomFactor), cursor});
    } else if (m_keyDown == Qt::Key_Down) {
        invokeNamed(logsData, "zoomVisibleWindowAboutDataX", {1 + z, cursor});
    } else if (!offsetUsable || !logsData) {
        return;
    } else {
        // Read anew on each step, so a selection changed during the hold redirects the following
        // steps.
        const int section = logsData->property("selectedSection").toInt();
        double offset = 0;
        if (code == shortcutCode("increaseOffsetOfSelectedActiveSection"))
            offset = o;
        else if (code == shortcutCode("reduceOffsetOfSelectedActiveSection"))
            offset = -o;
        else if (code == shortcutCode("increaseOffsetOfSelectedActiveSectionFast"))
            offset = o * boost;
        else if (code == shortcutCode("reduceOffsetOfSelectedActiveSectionFast"))
            offset = -o * boost;
        else
            return;
        invokeNamed(logsSummaryPresenter(), "adjustOffsetOfIndexedSection", {section, offset});
    }
}
