#include "toastmanager.h"

#include "savefailurenotices.h"

#include <QQmlEngine>

#include <utility>

namespace {
constexpr qsizetype kMaxWaiting = 10;
}

ToastManager::ToastManager()
{
    connect(&SaveFailureNotices::instance(), &SaveFailureNotices::noticeRaised, this,
            [this](const QString &message) { show(message, Error, 10000); });
}

ToastManager &ToastManager::instance()
{
    static ToastManager manager;
    return manager;
}

void ToastManager::show(const QString &message, ToastManager::Type type, int durationMs)
{
    // Counted, not asked: a signal once connected reads as connected after its listeners went.
    if (receivers(SIGNAL(toastRequested(QString, int, int))) == 0) {
        if (m_waiting.size() < kMaxWaiting)
            m_waiting.append({message, int(type), durationMs});
        return;
    }
    emit toastRequested(message, type, durationMs);
}

void ToastManager::showWaiting()
{
    for (const Toast &toast : std::exchange(m_waiting, {}))
        emit toastRequested(toast.message, toast.type, toast.durationMs);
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
    instance(); // listening from the start, so that nothing raised before a window shows is lost
    qmlRegisterSingletonType<ToastManager>("Kavori", 1, 0, "ToastManager", &ToastManager::qmlProvider);
}
