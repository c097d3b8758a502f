#pragma once

#include "openlogsworker.h"
#include "singleshottimer.h"

#include <QGenericArgument>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ChannelManager;
class MathConfigWorkerSync;
class QThread;
class SettingsPresenter;

namespace api {
class Channels;
}
namespace google::protobuf {
class Message;
}

// Posts one call of `method` to `receiver` on its own thread, by name. Absent receivers (null)
// are skipped and give false; a call the meta-object refuses (no such slot, unregistered
// argument type) is reported as critical with the slot's name and gives false.
bool queueOnWorker(QObject *receiver, const char *method, QGenericArgument a0 = QGenericArgument(nullptr),
                   QGenericArgument a1 = QGenericArgument(nullptr));

// Copies the GUI thread's channel and configuration state to the worker's log channel registry
// and open logs model. Every call is queued: the two receivers share the worker's queue, so the
// state pushed first is applied first, and the GUI thread never waits while the worker is busy
// with an open.
class WorkerSync : public QObject
{
    Q_OBJECT

public:
    using ConfigSource = std::function<std::shared_ptr<google::protobuf::Message>()>;

    // `clientConfig` gives the current client configuration at the moment of each maths push.
    // `timer` is the unit-preference debounce; its interval is set here.
    WorkerSync(ChannelManager *channels, QObject *registry, QObject *logsDataModel, ConfigSource clientConfig,
               std::unique_ptr<SingleShotTimer> timer = SingleShotTimer::create());
    ~WorkerSync() override;

    static constexpr std::chrono::milliseconds kUnitPreferenceDebounce{50};

    // The start-up hand-over: database snapshot (unless only file channels are wanted), user
    // channels, maths and tables, then the three channel switches and the x-axis mode.
    void pushStartupState(const api::Channels &userChannels, const SettingsPresenter &settings);

    void pushUnitPreferenceSnapshot();
    void pushUserChannelsSnapshot(const api::Channels &userChannels);
    void pushClientMathConfigToWorker();

    // The configuration presenter's reactions: a null user channel message or a configuration of
    // another kind pushes nothing.
    void onUserChannelsChanged(const std::shared_ptr<api::Channels> &userChannels);
    // Asks `debouncer` for a push when the message is the client configuration.
    static void scheduleMathPushFor(const std::shared_ptr<google::protobuf::Message> &message,
                                    MathConfigWorkerSync *debouncer);

    SingleShotTimer *unitPreferenceTimer() const { return m_unitTimer.get(); }

private:
    ChannelManager *m_channels;
    QObject *m_registry;
    OpenLogsWorker m_model;
    ConfigSource m_clientConfig;
    std::unique_ptr<SingleShotTimer> m_unitTimer;
};
