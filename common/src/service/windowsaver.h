#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class QWindow;
class SingleShotTimer;

// Keeps a window's normal geometry and its state in the settings group, so that the next run opens
// the window where the user left it. A move or resize changes the geometry many times a second:
// the changes are written together once the timer runs out after the last, and what is left when
// the saver goes (with its window) is written then.
class WindowSaver : public QObject
{
    Q_OBJECT

public:
    WindowSaver(const QString &group, QWindow *window, std::unique_ptr<SingleShotTimer> saveTimer,
                QObject *parent = nullptr);
    ~WindowSaver() override;

    // Writes what changed since the last save.
    void save();

public slots:
    void onXChanged(int x);
    void onYChanged(int y);
    void onWidthChanged(int w);
    void onHeightChanged(int h);
    void onStateChanged(Qt::WindowState state);

private:
    void writeNormal(const char *key, int value);
    void keep(const QString &key, int value);

    QString m_group;
    QPointer<QWindow> m_window;
    std::unique_ptr<SingleShotTimer> m_saveTimer;
    QVariantMap m_pending;
};

// Attaches a saver to the window (as its child) and applies what the group holds, kept on the
// virtual desktop. Without a timer, one of a few hundred milliseconds.
void restoreWindowGeometry(QWindow *window, const QString &group, std::unique_ptr<SingleShotTimer> saveTimer = nullptr);
