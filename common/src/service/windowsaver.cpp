/*
 * Gathers changes of a window's geometry and state and writes them to the settings in one save.
 * The window's signals lead to keep(), which stores the newest value under its key and starts the
 * timer; the timeout, a direct call or the destructor then runs save(). restoreWindowGeometry()
 * attaches the saver before it applies the stored values, so what it sets passes through the same
 * slots.
 */
#include "windowsaver.h"

#include "settingsfile.h"
#include "singleshottimer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

using namespace std::chrono_literals;

namespace {
constexpr auto kSaveDelay = 400ms;
}

// saveTimer must not be null, as it is used before the window is looked at. Without a window the
// saver has nothing connected and nothing to write.
WindowSaver::WindowSaver(const QString &group, QWindow *window, std::unique_ptr<SingleShotTimer> saveTimer,
                         QObject *parent)
    : QObject(parent), m_group(group), m_window(window), m_saveTimer(std::move(saveTimer))
{
    m_saveTimer->setInterval(kSaveDelay);
    connect(m_saveTimer.get(), &SingleShotTimer::timeout, this, &WindowSaver::save);
    if (!window)
        return;
    connect(window, &QWindow::xChanged, this, &WindowSaver::onXChanged);
    connect(window, &QWindow::yChanged, this, &WindowSaver::onYChanged);
    connect(window, &QWindow::widthChanged, this, &WindowSaver::onWidthChanged);
    connect(window, &QWindow::heightChanged, this, &WindowSaver::onHeightChanged);
    connect(window, &QWindow::windowStateChanged, this, &WindowSaver::onStateChanged);
}

WindowSaver::~WindowSaver()
{
    // save() needs only the pending values, not the window, which as the parent may already be in
    // its own destruction here.
    save();
}

void WindowSaver::save()
{
    // A direct call or the destructor can come while the timer still runs; the values are written
    // now, so its timeout has nothing left to do.
    m_saveTimer->stop();
    if (m_pending.isEmpty())
        return;
    const QVariantMap pending = std::exchange(m_pending, {});
    // Refused, the geometry is kept for the next change's save, which writes it with its own.
    if (!SettingsFile::instance().save([&](QSettings &settings) {
            for (auto it = pending.cbegin(); it != pending.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }))
        m_pending.insert(pending);
}

void WindowSaver::keep(const QString &key, int value)
{
    // One entry for each key: a drag through x = 10, 11 and 12 leaves only 12 to write.
    m_pending.insert(key, value);
    m_saveTimer->start();
}

void WindowSaver::onXChanged(int x)
{
    writeNormal("/x", x);
}

void WindowSaver::onYChanged(int y)
{
    writeNormal("/y", y);
}

void WindowSaver::onWidthChanged(int w)
{
    writeNormal("/width", w);
}

void WindowSaver::onHeightChanged(int h)
{
    writeNormal("/height", h);
}

void WindowSaver::onStateChanged(Qt::WindowState state)
{
    // Goes past the check in writeNormal(), because a maximised or full-screen state is itself
    // what has to be remembered.
    keep(m_group + QLatin1String("/state"), int(state));
}

void WindowSaver::writeNormal(const char *key, int value)
{
    // A maximised or full-screen geometry must not replace the one the window returns to.
    if (m_window && m_window->windowStates() == Qt::WindowNoState)
        keep(m_group + QLatin1String(key), value);
}

void restoreWindowGeometry(QWindow *window, const QString &group, std::unique_ptr<SingleShotTimer> saveTimer)
{
    if (!window)
        return;
    if (!saveTimer)
        saveTimer = SingleShotTimer::create();
    // The window owns the saver as its child, so no pointer is kept here.
    new WindowSaver(group, window, std::move(saveTimer), window);

    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Spans all screens of the virtual desktop, so a position on a second monitor counts. If that
    // monitor is gone, the position lies outside and the window is not moved.
    const QRect desktop = screen->virtualGeometry();
    QSettings settings;
    const QPoint position(settings.value(group + QLatin1String("/x")).toInt(),
                          settings.value(group + QLatin1String("/y")).toInt());
    if (desktop.contains(position))
        window->setPosition(position);

    // ok is false for a missing or non-numeric entry, and the window then keeps its own size. A
    // stored width of 2560 on a desktop 1920 wide becomes 1920.
    bool ok = false;
    const int width = settings.value(group + QLatin1String("/width")).toInt(&ok);
    if (ok)
        window->setWidth(qMin(width, desktop.width()));
    const int height = settings.value(group + QLatin1String("/height")).toInt(&ok);
    if (ok)
        window->setHeight(qMin(height, desktop.height()));

    // Applied last, so that position and size are set as the normal geometry before the window is
    // maximised. A missing entry reads as 0, which is Qt::WindowNoState.
    window->setWindowStates(Qt::WindowStates(settings.value(group + QLatin1String("/state")).toInt()));
}
