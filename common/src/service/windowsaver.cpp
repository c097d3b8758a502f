#include "windowsaver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

WindowSaver::WindowSaver(const QString &group, QWindow *window, QObject *parent)
    : QObject(parent), m_group(group), m_window(window)
{
    if (!window)
        return;
    connect(window, &QWindow::xChanged, this, &WindowSaver::onXChanged);
    connect(window, &QWindow::yChanged, this, &WindowSaver::onYChanged);
    connect(window, &QWindow::widthChanged, this, &WindowSaver::onWidthChanged);
    connect(window, &QWindow::heightChanged, this, &WindowSaver::onHeightChanged);
    connect(window, &QWindow::windowStateChanged, this, &WindowSaver::onStateChanged);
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
    m_settings.setValue(m_group + QLatin1String("/state"), int(state));
}

void WindowSaver::writeNormal(const char *key, int value)
{
    // A maximised or full-screen geometry must not replace the one the window returns to.
    if (m_window && m_window->windowStates() == Qt::WindowNoState)
        m_settings.setValue(m_group + QLatin1String(key), value);
}

void restoreWindowGeometry(QWindow *window, const QString &group)
{
    if (!window)
        return;
    new WindowSaver(group, window, window);

    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    QSettings settings;
    const QPoint position(settings.value(group + QLatin1String("/x")).toInt(),
                          settings.value(group + QLatin1String("/y")).toInt());
    if (desktop.contains(position))
        window->setPosition(position);

    bool ok = false;
    const int width = settings.value(group + QLatin1String("/width")).toInt(&ok);
    if (ok)
        window->setWidth(qMin(width, desktop.width()));
    const int height = settings.value(group + QLatin1String("/height")).toInt(&ok);
    if (ok)
        window->setHeight(qMin(height, desktop.height()));

    window->setWindowStates(Qt::WindowStates(settings.value(group + QLatin1String("/state")).toInt()));
}
