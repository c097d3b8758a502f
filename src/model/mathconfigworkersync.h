#pragma once

#include "singleshottimer.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace google::protobuf {
class Message;
}

// Decides when the maths and table configuration goes from the GUI thread to the worker: every
// change restarts one single-shot timer and the push happens when it runs out, so a burst of
// edits costs one recompilation. The user interface can also push at once.
class MathConfigWorkerSync : public QObject
{
    Q_OBJECT

public:
    MathConfigWorkerSync(std::function<void(bool)> push, std::chrono::milliseconds interval,
                         std::unique_ptr<SingleShotTimer> timer = SingleShotTimer::create(), QObject *parent = nullptr);
    ~MathConfigWorkerSync() override;

public slots:
    void pushToWorker();
    void schedulePushToWorker();

private:
    void push();

    std::function<void(bool)> m_pushFunction;
    std::unique_ptr<SingleShotTimer> m_timer;
};

// The hand-over the sync object's function makes: serialises the maths and table parts of the
// client configuration (each its empty message when unset) and invokes
// `applySyntheticConfigs(QByteArray, QByteArray)` of the open logs model on its thread, queued,
// or blocking queued during start-up. Nothing is sent for a message of another type. True when
// the invocation was made.
bool pushClientMathConfigToWorker(const google::protobuf::Message *clientConfig, QObject *logsDataModel, bool blocking);
