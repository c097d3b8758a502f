// A log's channel corrections and notes: edits go to the log's aggregator, and the overlay is
// read back as one plain map for the GUI thread.

#include "logsdatamodel.h"

#include "logfileoverlay.h"
#include "loglapaggregator.h"

#include <cmath>

std::pair<QString, LogLapAggregator *> LogsDataModel::resolveLog(const QString &pathAndFilename) const
{
    const QString path = pathAndFilename.isEmpty() ? m_referenceFileID.first : absoluteLogPath(pathAndFilename);
    if (path.isEmpty())
        return {path, nullptr};
    return {path, m_openLogs.value(FileIdentifier(path, -1), nullptr)};
}

void LogsDataModel::setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale,
                                      double offset)
{
    // A NaN or infinite correction would turn every value of the channel into NaN, and be saved.
    if (channelId == 0 || !std::isfinite(scale) || !std::isfinite(offset))
        return;
    LogLapAggregator *log = resolveLog(pathAndFilename).second;
    if (!log)
        return;
    // In one transaction, so that the log's new previews and cursor values have gone out when the
    // edit returns, not with whatever operation flushes next.
    beginSignalAggregationTransaction();
    log->setChannelOverlay(KavoriId(channelId), scale, offset);
    endSignalAggregationTransaction();
}

void LogsDataModel::setLogNotes(const QString &pathAndFilename, const QString &notes)
{
    LogLapAggregator *log = resolveLog(pathAndFilename).second;
    if (!log)
        return;
    beginSignalAggregationTransaction();
    log->setLogNotes(notes);
    endSignalAggregationTransaction();
}

void LogsDataModel::requestChannelOverlaySnapshot(const QString &pathAndFilename)
{
    const auto [path, log] = resolveLog(pathAndFilename);
    const LogFileOverlay *overlay = log ? log->logOverlay() : nullptr;
    emit channelOverlaySnapshotReady(path, overlay ? overlaySnapshot(*overlay) : QVariantMap());
}

QVariantMap LogsDataModel::overlaySnapshot(const LogFileOverlay &overlay)
{
    QVariantMap channels;
    for (auto entry = overlay.channels.cbegin(); entry != overlay.channels.cend(); ++entry) {
        QVariantMap channel{{QStringLiteral("scale"), entry->scale}, {QStringLiteral("offset"), entry->offset}};
        if (!entry->name.isEmpty())
            channel.insert(QStringLiteral("name"), entry->name);
        channels.insert(QString::number(entry.key().raw()), channel);
    }
    return {{QStringLiteral("path"), overlay.overlayPath},
            {QStringLiteral("notes"), overlay.notes},
            {QStringLiteral("channels"), channels}};
}
