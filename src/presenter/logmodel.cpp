/*
 * Fills a log's row from a summary and later updates it in place while the number of laps stays
 * the same, or rebuilds the lap rows when it differs.
 */
#include "logmodel.h"

#include <memory>

LogModel::LogModel() = default;

LogModel::LogModel(const LogFileSummary &summary) : m_name(summary.fileName), m_pathAndFilename(summary.pathAndFileName)
{
    appendLaps(summary.laps);
}

void LogModel::appendLaps(const QList<LapSummary> &laps)
{
    for (const LapSummary &lap : laps)
        m_laps.append(std::make_unique<LapModel>(lap));
}

bool LogModel::updateFrom(const LogFileSummary &summary, const QSet<LapIdentifier> &invisibleLaps)
{
    // Tells of the log's own texts only. Laps changed in place are announced through rowChanged
    // and leave it false.
    bool changed = false;
    if (summary.fileName != m_name) {
        m_name = summary.fileName;
        changed = true;
    }
    // The path must be current before the laps are compared, as the lookup of hidden laps uses it.
    if (summary.pathAndFileName != m_pathAndFilename) {
        m_pathAndFilename = summary.pathAndFileName;
        changed = true;
    }

    if (m_laps.rowCount() == summary.laps.size()) {
        for (int i = 0; i < summary.laps.size(); ++i) {
            // Looked up by row position, not by the lap's own number.
            const bool visible = !invisibleLaps.contains(LapIdentifier(m_pathAndFilename, i));
            if (m_laps.rowAt(i)->updateFrom(summary.laps[i], visible))
                m_laps.rowChanged(i);
        }
        return changed;
    }

    if (m_laps.rowCount() > 0)
        m_laps.clear();
    appendLaps(summary.laps);
    return true;
}
