// The maths and tables configuration, the constant overrides and the reference log's channels.

#include "logsdatamodel.h"

#include "logdatamodel.h"
#include "logfile.h"
#include "logfileoverlay.h"
#include "loglapaggregator.h"
#include "pellarismathsevaluator.h"

#include <QDebug>

#include <cmath>

// Channel ids cross to QML as unsigned decimal text keys.
static QString channelKey(KavoriId id)
{
    return QString::number(id.raw(), 10);
}

void LogsDataModel::applySyntheticConfigs(const QByteArray &serializedMath, const QByteArray &serializedTables)
{
    if (!m_mathsEvaluator) {
        qWarning() << "[PellarisMaths] applySyntheticConfigs: no evaluator";
        return;
    }
    const qsizetype openLogCount = m_openLogs.size();

    // Tables first: a maths expression may read a table output, and the maths part publishes the
    // synthetic channels with the tables already in place.
    bool tablesChanged = false;
    if (!serializedTables.isNull()) {
        qInfo() << "[PellarisTables] applyTableConfig:" << serializedTables.size() << "bytes," << openLogCount
                << "open log(s)";
        tablesChanged = m_mathsEvaluator->setTableConfig(serializedTables);
    }

    bool mathsChanged = false;
    if (!serializedMath.isNull()) {
        qInfo() << "[PellarisMaths] applyMathConfig:" << serializedMath.size() << "bytes," << openLogCount
                << "open log(s)";
        mathsChanged = m_mathsEvaluator->setMathConfig(serializedMath);
        // Also when nothing changed: the editor shows the messages of the configuration in force.
        QVariantMap compileMessages;
        const QMap<KavoriId::Raw, QString> messages = m_mathsEvaluator->compileMessages();
        for (auto it = messages.cbegin(); it != messages.cend(); ++it)
            compileMessages.insert(channelKey(KavoriId(it.key())), it.value());
        emit mathCompileMessagesChanged(compileMessages);
    }

    if (!mathsChanged && !tablesChanged) {
        qInfo() << "[PellarisMaths] applySyntheticConfigs: configs unchanged, skip recompute";
        return;
    }
    const bool mathsDirty = !m_mathsEvaluator->dirtyMathOutputIds().isEmpty();
    const bool tablesDirty = !m_mathsEvaluator->dirtyTableOutputIds().isEmpty();
    if (tablesDirty) {
        // A maths output may read a changed table without its own definition changing.
        m_mathsEvaluator->markAllOutputsDirty();
        informMathChannelsRequireRecomputation();
    } else if (mathsDirty) {
        informMathChannelsRequireRecomputation();
    } else {
        qInfo() << "[PellarisMaths] applySyntheticConfigs: no dirty outputs, skip recompute";
    }
}

void LogsDataModel::applyMathConfig(const QByteArray &serializedMath)
{
    applySyntheticConfigs(serializedMath, QByteArray());
}

void LogsDataModel::applyTableConfig(const QByteArray &serializedTables)
{
    applySyntheticConfigs(QByteArray(), serializedTables);
}

void LogsDataModel::informMathChannelsRequireRecomputation()
{
    forEachOpenLog([](LogLapAggregator *log) { log->informMathChannelsRequireRecomputation(); }, true);
}

// The override lives with the reference log and, at the same time, in the evaluator, which
// applies it to every log's expressions. Each log is asked to recompute even when nothing
// changed: a log decides for itself whether its outputs are current.
void LogsDataModel::setConstantOverride(KavoriId::Raw channelId, double value)
{
    if (channelId == 0)
        return;
    // The reference log's side file refuses such a value; taken by the evaluator alone, it would
    // drive every log's expressions from an override that is kept nowhere.
    if (!std::isfinite(value)) {
        qWarning() << "setConstantOverride: not a finite value, ignored";
        return;
    }
    if (LogLapAggregator *reference = m_openLogs.value(m_referenceFileID, nullptr))
        reference->setConstantOverride(KavoriId(channelId), value);
    if (m_mathsEvaluator)
        m_mathsEvaluator->setConstantOverride(KavoriId(channelId), value);
    informMathChannelsRequireRecomputation();
}

void LogsDataModel::clearConstantOverride(KavoriId::Raw channelId)
{
    if (channelId == 0)
        return;
    if (LogLapAggregator *reference = m_openLogs.value(m_referenceFileID, nullptr))
        reference->clearConstantOverride(KavoriId(channelId));
    if (m_mathsEvaluator)
        m_mathsEvaluator->clearConstantOverride(KavoriId(channelId));
    informMathChannelsRequireRecomputation();
}

void LogsDataModel::clearAllConstantOverrides()
{
    if (LogLapAggregator *reference = m_openLogs.value(m_referenceFileID, nullptr))
        reference->clearAllConstantOverrides();
    if (m_mathsEvaluator)
        m_mathsEvaluator->clearAllConstantOverrides();
    informMathChannelsRequireRecomputation();
}

// The evaluator's overrides always mirror the reference log's: another log's overrides wait in
// its side file until it becomes the reference.
void LogsDataModel::refreshReferenceLogChannels()
{
    const LogLapAggregator *reference = m_openLogs.value(m_referenceFileID, nullptr);
    const LogFile *file = reference ? reference->referenceLogFile() : nullptr;
    if (!file) {
        if (m_mathsEvaluator)
            m_mathsEvaluator->clearAllConstantOverrides();
        emit loggedChannelsChanged({});
        emit sessionConstantsChanged({}, {});
        return;
    }

    emit loggedChannelsChanged(loggedChannelsOf(*file));
    QVariantMap constants;
    const ChannelConstants &fileConstants = file->constants();
    for (auto it = fileConstants.cbegin(); it != fileConstants.cend(); ++it)
        constants.insert(channelKey(it.key()), it.value());
    QVariantMap overrides;
    QMap<KavoriId, double> overrideMap;
    if (const LogFileOverlay *overlay = reference->logOverlay()) {
        for (auto it = overlay->constants.cbegin(); it != overlay->constants.cend(); ++it) {
            overrides.insert(channelKey(it.key()), it->value);
            overrideMap.insert(it.key(), it->value);
        }
    }
    if (m_mathsEvaluator)
        m_mathsEvaluator->setConstantOverrides(overrideMap);
    informMathChannelsRequireRecomputation();
    emit sessionConstantsChanged(constants, overrides);
}
