// The reference log, or a time window of it, written to CSV or to the native log format.

#include "logsdatamodel.h"

#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logexport.h"
#include "logfile.h"
#include "loglapaggregator.h"

#include <algorithm>
#include <cmath>

namespace {

// exportReferenceLog compares against this one value; a format number other than this is written
// as CSV.
constexpr int kKalogFormat = 1;
constexpr int kMostDecimals = 12;

} // namespace

// Each way out emits exportFinished exactly once, so a caller can wait for that signal whether the
// export ran or was refused.
void LogsDataModel::exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                                       const QString &path)
{
    const LogLapAggregator *log = m_openLogs.value(m_referenceFileID, nullptr);
    if (!log) {
        emit exportFinished(false, tr("No reference log is open to export."));
        return;
    }
    const LogDataModel *model = log->referenceModel();
    LogFile *file = model ? model->logFile() : nullptr;
    if (!file || !file->hasData()) {
        emit exportFinished(false, tr("The reference log is not ready to export."));
        return;
    }

    // Written so that a NaN end asks for the whole log as well.
    if (!(startUs < endUs)) {
        // An empty or reversed window lands here too: 5 to 5 fails the test, and the whole log is
        // written.
        startUs = double(file->startTime());
        endUs = double(file->endTime());
    }

    QList<ExportColumn> columns;
    columns.reserve(channels.size());
    for (const KavoriId id : channels) {
        // Without a registry the column keeps its channel id, with empty name and units and 0
        // decimals.
        ExportColumn column{id, {}, {}, 0};
        if (m_logChannelRegistry) {
            column.name = m_logChannelRegistry->name(id.raw());
            column.units = m_logChannelRegistry->units(id.raw());
            // Clamped before the narrowing cast: 15 becomes 12 and -1 becomes 0, where an
            // unclamped -1 would wrap to 255.
            column.decimals = quint8(std::clamp(m_logChannelRegistry->decPlaces(id.raw()), 0, kMostDecimals));
        }
        columns.append(column);
    }

    const ExportProgress progress = [this](float fraction) { emit exportProgress(fraction); };
    const QString error = format == kKalogFormat ? exportLogToKalog(file, columns, startUs, endUs, path, progress)
                                                 : exportLogToCsv(file, columns, startUs, endUs, path, progress);
    // The export functions report by text: an empty string is success, otherwise it is the message
    // shown.
    emit exportFinished(error.isEmpty(), error);
}
