#include "clientconfigurationkeeper.h"

#include "channelmanager.h"
#include "clientconfigurationfile.h"
#include "configurationpresenter.h"
#include "mathconfigworkersync.h"
#include "savefailurenotices.h"
#include "toastmanager.h"

#include "messages_pellaris.pb.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

ClientConfigurationKeeper::ClientConfigurationKeeper(ConfigurationPresenter *presenter, const QString &path,
                                                     QObject *parent)
    : QObject(parent), m_presenter(presenter), m_path(path)
{ }

ClientConfigurationKeeper::~ClientConfigurationKeeper()
{
    flush();
}

void ClientConfigurationKeeper::loadAndMount()
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    const QFileInfo file(m_path);
    if (file.exists() && !loadClientConfiguration(m_path, config)) {
        const QString keptAs = keepDamagedFileAside();
        m_savingEnabled = !keptAs.isEmpty();
        const QString text = m_savingEnabled
            ? tr("The client configuration could not be read and was kept as %1. The program starts with an empty "
                 "configuration.")
                  .arg(QDir::toNativeSeparators(keptAs))
            : tr("The client configuration in %1 could not be read, nor kept aside. Changes made now will not be "
                 "saved.")
                  .arg(QDir::toNativeSeparators(m_path));
        // Start-up reads the file before any window exists; the toast waits for the event loop,
        // by which time the windows are there to show it.
        QMetaObject::invokeMethod(
            this, [text] { ToastManager::instance().show(text, ToastManager::Error); }, Qt::QueuedConnection);
    }
    if (m_presenter)
        m_presenter->setBinaryClientConfiguration(config);
}

QString ClientConfigurationKeeper::keepDamagedFileAside()
{
    const QString base = m_path + QStringLiteral(".damaged");
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // QDir::rename never replaces an existing file, so an earlier damaged file stays.
    if (!QDir().rename(m_path, target)) {
        qWarning() << "Failed to keep the damaged client configuration aside:" << m_path << "as" << target;
        return {};
    }
    qWarning() << "The client configuration did not read; kept as" << target;
    return target;
}

void ClientConfigurationKeeper::connectPresenter(MathConfigWorkerSync *mathSync, ChannelManager *channelManager,
                                                 std::function<void(const api::Channels &)> pushUserChannels)
{
    if (!m_presenter)
        return;
    m_mathSync = mathSync;
    // The channel manager holds the new user channels before the worker is sent them.
    if (channelManager)
        connect(m_presenter, &ConfigurationPresenter::userChannelsChanged, channelManager,
                &ChannelManager::setUserChannelsFromProtobuf);
    if (pushUserChannels)
        connect(m_presenter, &ConfigurationPresenter::userChannelsChanged, m_presenter,
                [push = std::move(pushUserChannels)](std::shared_ptr<api::Channels> channels) {
                    if (channels)
                        push(*channels);
                });
    connect(m_presenter, &ConfigurationPresenter::configChanged, this,
            &ClientConfigurationKeeper::saveClientConfigAndSchedulePush);
}

void ClientConfigurationKeeper::saveClientConfigAndSchedulePush(std::shared_ptr<google::protobuf::Message> message)
{
    if (!std::dynamic_pointer_cast<api::PellarisClientConfig>(message))
        return;
    // The signal's message is a private copy; the newest one is what the next write takes, so
    // a burst of edits in one turn (a group undo) writes once.
    m_pending = std::move(message);
    if (!m_saveQueued) {
        m_saveQueued = true;
        QMetaObject::invokeMethod(this, &ClientConfigurationKeeper::flush, Qt::QueuedConnection);
    }
    if (m_mathSync)
        m_mathSync->schedulePushToWorker();
}

bool ClientConfigurationKeeper::flush()
{
    m_saveQueued = false;
    if (!m_pending)
        return true;
    // The client root's own message, when there is one: a device configuration of the same type
    // announces itself the same way and must never replace the user's file.
    std::shared_ptr<google::protobuf::Message> config = std::exchange(m_pending, nullptr);
    if (m_presenter && m_presenter->clientConfiguration())
        config = m_presenter->clientConfiguration();
    if (!m_savingEnabled) {
        emit saved(false);
        return false;
    }
    QString reason;
    const bool ok = saveClientConfiguration(m_path, config, &reason);
    if (ok) {
        SaveFailureNotices::instance().saved(SaveFailureNotices::ClientConfiguration);
    } else {
        // Still the newest: the next flush, at the latest the one at the end, writes it again.
        m_pending = config;
        SaveFailureNotices::instance().report(SaveFailureNotices::ClientConfiguration, m_path, reason);
    }
    emit saved(ok);
    return ok;
}
