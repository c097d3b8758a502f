#include "clientsetuppackpresenter.h"

#include "configurationpresenter.h"
#include "localfilepaths.h"
#include "messages_pellaris.pb.h"
#include "setuppack.h"
#include "toastmanager.h"

ClientSetupPackPresenter::ClientSetupPackPresenter(ConfigurationPresenter *presenter, QObject *parent)
    : QObject(parent), m_presenter(presenter)
{
}

QString ClientSetupPackPresenter::exportSetupPack(const QString &urlOrPath)
{
    const auto current = m_presenter ? m_presenter->clientConfiguration() : nullptr;
    if (!current)
        return tr("No configuration loaded");
    const QString path = localPathFromUrlString(urlOrPath);
    if (path.isEmpty())
        return tr("Invalid path");
    api::PellarisClientConfig pack;
    QString error;
    if (!buildSetupPack(current.get(), &pack, &error))
        return error.isEmpty() ? tr("Failed to build setup pack") : error;
    error.clear();
    if (!writeSetupPack(path, &pack, &error))
        return error.isEmpty() ? tr("Failed to export setup pack") : error;
    ToastManager::instance().show(tr("Setup pack exported"), ToastManager::Success, 6000);
    return {};
}

QString ClientSetupPackPresenter::importSetupPack(const QVariant &urlOrPathOrList)
{
    const auto current = m_presenter ? m_presenter->clientConfiguration() : nullptr;
    if (!current)
        return tr("No configuration loaded");
    const QStringList paths = localFilesFromVariant(urlOrPathOrList);
    if (paths.isEmpty())
        return tr("Invalid path");
    api::PellarisClientConfig pack;
    for (const QString &path : paths) {
        QString error;
        if (!readSetupPack(path, &pack, &error))
            return error.isEmpty() ? tr("Failed to import %1").arg(path) : error;
    }
    QString error;
    const auto applied = applySetupPack(current.get(), &pack, &error);
    if (!applied)
        return error.isEmpty() ? tr("Failed to apply setup pack") : error;
    m_presenter->setBinaryClientConfiguration(applied);
    ToastManager::instance().show(tr("Setup pack imported"), ToastManager::Success, 6000);
    return {};
}
