// Opening the log: the whole-file model opens it, and the first reports go out.

#include "loglapaggregator.h"
#include "loglapaggregator_p.h"

#include "logdatamodel.h"

#include <QUrl>

// ---- opening ----------------------------------------------------------------------------------

void LogLapAggregator::openFile()
{
    openFile(m_referenceModel, m_filePath);
}

void LogLapAggregator::openFile(LogDataModel *model, const QString &path)
{
    if (!model)
        return;
    QString localPath = path;
    const QUrl url(path, QUrl::TolerantMode);
    if (url.isLocalFile())
        localPath = url.toLocalFile();
    // The whole open runs inside this emission.
    timed("LogLapAggregator::openFile: openLogFile total took", [&] { emit model->openLogFile(localPath); });
    timed("LogLapAggregator::openFile: post-open sends took", [&] {
        sendLogLoaded();
        sendCoordinateSystem();
        sendCarPathCoordinates();
        sendCarPathTemporalCoordinates();
        sendTrackInformation();
        sendSectorGroupsAndMilestones();
    });
}
