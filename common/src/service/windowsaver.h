#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>

class QWindow;

// Writes a window's normal geometry and its state to the settings group at every change, so that the next
// run opens the window where the user left it.
class WindowSaver : public QObject
{
    Q_OBJECT

public:
    WindowSaver(const QString &group, QWindow *window, QObject *parent = nullptr);

public slots:
    void onXChanged(int x);
    void onYChanged(int y);
    void onWidthChanged(int w);
    void onHeightChanged(int h);
    void onStateChanged(Qt::WindowState state);

private:
    void writeNormal(const char *key, int value);

    QString m_group;
    QPointer<QWindow> m_window;
    QSettings m_settings;
};

// Attaches a saver to the window (as its child) and applies what the group holds, kept on the virtual desktop.
void restoreWindowGeometry(QWindow *window, const QString &group);
