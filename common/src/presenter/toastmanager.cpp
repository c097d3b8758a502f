#include "toastmanager.h"

#include <QQmlEngine>

ToastManager &ToastManager::instance()
{
    static ToastManager manager;
    return manager;
}

void ToastManager::show(const QString &message, ToastManager::Type type, int durationMs)
{
    emit toastRequested(message, type, durationMs);
}

QObject *ToastManager::qmlProvider(QQmlEngine *, QJSEngine *)
{
    // Each window has its own engine; all of them share the one manager, which no engine may delete.
    ToastManager *manager = &instance();
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

void ToastManager::registerQmlSingleton()
{
    qmlRegisterSingletonType<ToastManager>("Kavori", 1, 0, "ToastManager", &ToastManager::qmlProvider);
}
