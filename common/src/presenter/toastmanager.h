#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

// The one process-wide way to show a short notification; every window's toast overlay listens to it.
class ToastManager : public QObject
{
    Q_OBJECT

public:
    enum Type {
        Success = 0,
        Warning = 1,
        Error = 2,
        Info = 3
    };
    Q_ENUM(Type)

    static ToastManager &instance();

    Q_INVOKABLE void show(const QString &message, ToastManager::Type type = Info, int durationMs = 6000);
    // Toasts raised while no window listened (at start-up, before the first window shows), for the
    // window that listens now.
    Q_INVOKABLE void showWaiting();

    // Registers the instance as the singleton "ToastManager" of module "Kavori" 1.0 for every QML engine.
    static void registerQmlSingleton();

signals:
    void toastRequested(const QString &message, int type, int durationMs);

private:
    struct Toast
    {
        QString message;
        int type = Info;
        int durationMs = 0;
    };

    ToastManager();
    static QObject *qmlProvider(QQmlEngine *engine, QJSEngine *scriptEngine);

    QList<Toast> m_waiting; // the first few only: nothing may grow without a window to see it
};
