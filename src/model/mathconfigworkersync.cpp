/*
 * Sends the maths and table configuration to the open logs model, either at once or after a delay.
 * The sync object owns the timer and a push function; both routes end in push(), which calls that
 * function. The free function below turns the client configuration into two byte arrays and hands
 * them to OpenLogsWorker, which calls the model's slot.
 */
#include "mathconfigworkersync.h"

#include "analysislogging.h"
#include "openlogsworker.h"
#include "pellarismathsevaluator.h"

#include "messages_pellaris.pb.h"

#include <QByteArray>
#include <QDebug>

MathConfigWorkerSync::MathConfigWorkerSync(std::function<void(bool)> push, std::chrono::milliseconds interval,
                                           std::unique_ptr<SingleShotTimer> timer, QObject *parent)
    : QObject(parent), m_pushFunction(std::move(push)), m_timer(std::move(timer))
{
    m_timer->setInterval(interval);
    connect(m_timer.get(), &SingleShotTimer::timeout, this, &MathConfigWorkerSync::push);
}

// The timer goes first, so a pending push is dropped rather than run with a destroyed function.
MathConfigWorkerSync::~MathConfigWorkerSync()
{
    m_timer->stop();
}

void MathConfigWorkerSync::pushToWorker()
{
    // Drops a push that is still scheduled, which would otherwise repeat this one when the timer
    // runs out.
    m_timer->stop();
    push();
}

void MathConfigWorkerSync::schedulePushToWorker()
{
    m_timer->start();
}

void MathConfigWorkerSync::push()
{
    // Calling an empty std::function would throw, so without a push function nothing happens.
    if (m_pushFunction)
        m_pushFunction(false);
}

namespace {

QByteArray serialized(const google::protobuf::MessageLite &message)
{
    const std::string bytes = message.SerializeAsString();
    // The length is passed because serialised messages can contain zero bytes, at which a plain C
    // string would end.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

bool pushClientMathConfigToWorker(const google::protobuf::Message *clientConfig, QObject *logsDataModel, bool blocking)
{
    // A null configuration also casts to null, so it takes the same way out as a message of
    // another type.
    const auto *config = dynamic_cast<const api::PellarisClientConfig *>(clientConfig);
    if (!config) {
        qCWarning(lcMaths) << "pushClientMathConfigToWorker: client config typemismatch";
        return false;
    }
    const api::Math &math = config->math();
    qCInfo(lcMaths) << "pushClientMathConfigToWorker:" << math.groups_size() << "group(s),"
                     << mathExpressionCount(math) << "expression(s)," << config->tablechannels().tablechannels_size()
                     << "table(s)";
    if (!logsDataModel) {
        qCWarning(lcMaths) << "pushClientMathConfigToWorker: no open logs model";
        return false;
    }
    // True says that the call was made, not that the model accepted the configuration. A blocking
    // call must come from a thread other than the model's, or it deadlocks.
    return OpenLogsWorker(logsDataModel, "pushClientMathConfigToWorker:")
        .applySyntheticConfigs(serialized(math), serialized(config->tablechannels()), blocking);
}
