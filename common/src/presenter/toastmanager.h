#pragma once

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

    // Registers the instance as the singleton "ToastManager" of module "Kavori" 1.0 for every QML engine.
    static void registerQmlSingleton();

signals:
    void toastRequested(const QString &message, int type, int durationMs);

private:
    ToastManager() = default;
    static QObject *qmlProvider(QQmlEngine *engine, QJSEngine *scriptEngine);
};
