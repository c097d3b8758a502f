/*
 * Carries the GUI side's channel and configuration state to the worker's registry and open logs
 * model. Registry calls go by slot name through queueOnWorker, model calls through the
 * OpenLogsWorker member, which is given the same refusal logger. Start-up pushes everything once
 * in a fixed order; afterwards unit and decimal-place signals start a debounce timer that pushes a
 * fresh snapshot.
 */
#include "workersync.h"

#include "channelmanager.h"
#include "logchanneldatabasesnapshot.h"
#include "logchannelregistry.h"
#include "mathconfigworkersync.h"
#include "settingspresenter.h"

#include "messages_pellaris.pb.h"

#include <QByteArray>
#include <QDebug>
#include <QMetaObject>

namespace {

QByteArray serialized(const google::protobuf::MessageLite &message)
{
    const std::string bytes = message.SerializeAsString();
    // The size is passed explicitly because serialized data may contain zero bytes, and QByteArray
    // copies them, so the result outlives the local string.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void logRefusal(const QObject *receiver, const char *method)
{
    qCritical().noquote() << "The worker refused"
                          << QString::fromLatin1(receiver->metaObject()->className()) + QStringLiteral("::")
            + QString::fromLatin1(method);
}

} // namespace

bool queueOnWorker(QObject *receiver, const char *method, QGenericArgument a0, QGenericArgument a1)
{
    if (!receiver)
        return false;
    // The queued call copies its arguments, so callers may pass temporaries; true means the call
    // was posted, not that the slot has run.
    if (QMetaObject::invokeMethod(receiver, method, Qt::QueuedConnection, a0, a1))
        return true;
    logRefusal(receiver, method);
    return false;
}

WorkerSync::WorkerSync(ChannelManager *channels, QObject *registry, QObject *logsDataModel, ConfigSource clientConfig,
                       std::unique_ptr<SingleShotTimer> timer)
    : m_channels(channels), m_registry(registry), m_model(logsDataModel, "[WorkerSync]", logRefusal),
      m_clientConfig(std::move(clientConfig)), m_unitTimer(std::move(timer))
{
    m_unitTimer->setInterval(kUnitPreferenceDebounce);
    connect(m_unitTimer.get(), &SingleShotTimer::timeout, this, &WorkerSync::pushUnitPreferenceSnapshot);
    // A burst of unit or decimal-place changes (a preference reload touches every channel) costs
    // one snapshot after the last of them; low-pass and export changes do not reach the worker.
    if (m_channels) {
        connect(m_channels, &ChannelManagerCommon::channelUnitsChanged, m_unitTimer.get(),
                [timer = m_unitTimer.get()] { timer->start(); });
        connect(m_channels, &ChannelManagerCommon::channelDecimalPlacesChanged, m_unitTimer.get(),
                [timer = m_unitTimer.get()] { timer->start(); });
    }
}

WorkerSync::~WorkerSync()
{
    // Drops a pending debounce while every member still exists; its snapshot is not pushed.
    m_unitTimer->stop();
}

void WorkerSync::pushStartupState(const api::Channels &userChannels, const SettingsPresenter &settings)
{
    if (!LogChannelRegistry::onlyFileChannels() && m_channels) {
        const LogChannelDatabaseSnapshot snapshot = m_channels->channelDatabaseSnapshot();
        // Channels of the snapshot the manager does not hold yet become its own before the worker
        // hears of them, so both sides name the same channels.
        m_channels->addChannelsFromDatabaseProperties(snapshot.channelProperties);
        queueOnWorker(m_registry, "applyChannelDatabaseSnapshot", Q_ARG(LogChannelDatabaseSnapshot, snapshot));
    }
    pushUserChannelsSnapshot(userChannels);
    // Queued behind the channels and maths, so the worker has handled those before it handles a
    // switch.
    m_model.switchCircuitSpeedChannel(settings.circuitSpeedChannelId());
    m_model.switchDragSpeedChannel(settings.dragSpeedChannelId());
    m_model.switchDragEventTriggerChannel(settings.dragEventTriggerChannelId());
    m_model.switchXAxisMode(settings.xAxisMode());
}

void WorkerSync::pushUnitPreferenceSnapshot()
{
    if (LogChannelRegistry::onlyFileChannels() || !m_channels)
        return;
    queueOnWorker(m_registry, "applyUnitPreferenceSnapshot",
                  Q_ARG(LogChannelDatabaseSnapshot, m_channels->channelDatabaseSnapshot()));
    // Queued behind the snapshot, so the recomputation sees the new units.
    m_model.recomputeAfterUnitPreferencesChanged();
}

void WorkerSync::pushUserChannelsSnapshot(const api::Channels &userChannels)
{
    queueOnWorker(m_registry, "applyUserChannelsSnapshot", Q_ARG(QByteArray, serialized(userChannels)));
    pushClientMathConfigToWorker();
}

void WorkerSync::pushClientMathConfigToWorker()
{
    // The local shared pointer keeps the message alive while the free function uses the raw one;
    // an empty source gives null. The leading :: is needed because this member hides the free
    // function of the same name.
    const std::shared_ptr<google::protobuf::Message> config = m_clientConfig ? m_clientConfig() : nullptr;
    ::pushClientMathConfigToWorker(config.get(), m_model.model(), false);
}

void WorkerSync::onUserChannelsChanged(const std::shared_ptr<api::Channels> &userChannels)
{
    if (userChannels)
        pushUserChannelsSnapshot(*userChannels);
}

void WorkerSync::scheduleMathPushFor(const std::shared_ptr<google::protobuf::Message> &message,
                                     MathConfigWorkerSync *debouncer)
{
    // The cast only tests the message's kind, and a null message fails it too; the content is not
    // handed to the debouncer.
    if (debouncer && std::dynamic_pointer_cast<api::PellarisClientConfig>(message))
        debouncer->schedulePushToWorker();
}
