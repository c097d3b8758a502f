#include "loglapaggregator.h"

#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"

LogLapAggregator::LogLapAggregator(QObject *parent, const QString &pathAndFilename, LogChannelRegistry *channelRegistry,
                                   PellarisMathsEvaluator *mathsEvaluator, XAxis::XAxisMode xAxisMode,
                                   KavoriId::Raw speedChannelId, KavoriId::Raw dragEventTriggerChannelId,
                                   LogXValue leftX, LogXValue rightX)
    : QObject(parent), m_filePath(pathAndFilename), m_channelRegistry(channelRegistry), m_mathsEvaluator(mathsEvaluator)
{
    Q_UNUSED(xAxisMode);
    Q_UNUSED(speedChannelId);
    Q_UNUSED(dragEventTriggerChannelId);
    Q_UNUSED(leftX);
    Q_UNUSED(rightX);
}

LogLapAggregator::~LogLapAggregator() = default;

QSet<LapIdentifier> LogLapAggregator::lapIdentifiers() const
{
    return {};
}
QList<KavoriId> LogLapAggregator::lapChannelsWithLogMessages(const LapIdentifier &) const
{
    return {};
}
QList<LogBar> LogLapAggregator::lapFullFidelityBars(KavoriId, double, double) const
{
    return {};
}
LogXValue LogLapAggregator::lapsLeftXBoundary() const
{
    return kLargest;
}
LogXValue LogLapAggregator::lapsRightXBoundary() const
{
    return kLowest;
}
double LogLapAggregator::referenceStartTime() const
{
    return kNaN;
}
double LogLapAggregator::referenceEndTime() const
{
    return kNaN;
}
LogFile *LogLapAggregator::referenceLogFile() const
{
    return nullptr;
}

void LogLapAggregator::openFile() { }
void LogLapAggregator::openFile(LogDataModel *, const QString &) { }
void LogLapAggregator::updateLapsAndOffsets(const QList<LapAndOffset> &, int, const LapIDToInt &) { }
void LogLapAggregator::addOrUpdateLapAndOffset(int, double, bool) { }
LogDataModel *LogLapAggregator::setUpLapModel(int, LogDataModel *model)
{
    return model;
}
void LogLapAggregator::removeLap(int) { }
void LogLapAggregator::pickReferenceModel() { }
void LogLapAggregator::connectReferenceSummary() { }
void LogLapAggregator::adoptReferenceSummary(const LogFileSummary &) { }
LogLapAggregator::Interval LogLapAggregator::lapInterval(int) const
{
    return {kNaN, kNaN};
}

void LogLapAggregator::refreshSectionIntervals() { }
void LogLapAggregator::sendPreviews() { }
void LogLapAggregator::sendCursorMeasurements() { }
void LogLapAggregator::sendCoordinateSystem() { }
void LogLapAggregator::sendCarPathCoordinates() { }
void LogLapAggregator::sendCarPathTemporalCoordinates() { }
void LogLapAggregator::sendSectorGroupsAndMilestones() { }
void LogLapAggregator::sendTrackInformation() { }
void LogLapAggregator::sendLogLoaded() { }
void LogLapAggregator::updateBusy() { }
void LogLapAggregator::updateNoDistanceData() { }
const LogFileOverlay *LogLapAggregator::logOverlay() const
{
    return nullptr;
}

bool LogLapAggregator::set_normalFidelityIds(const QList<KavoriId> &)
{
    return false;
}
bool LogLapAggregator::set_fullFidelityIds(const QList<KavoriId> &)
{
    return false;
}
bool LogLapAggregator::set_xAxisMode(XAxis::XAxisMode)
{
    return false;
}
bool LogLapAggregator::set_speedChannelId(KavoriId::Raw)
{
    return false;
}
bool LogLapAggregator::set_dragEventTriggerChannelId(KavoriId::Raw)
{
    return false;
}
bool LogLapAggregator::set_linePlotBarsQuantity(int)
{
    return false;
}

void LogLapAggregator::selectDataInterval(LogXValue, LogXValue, uint) { }
void LogLapAggregator::swapCursorWithPrimary(int) { }
void LogLapAggregator::setNewCursorPosition(int, LogXValue) { }
void LogLapAggregator::initialiseXAxisMode(int) { }
void LogLapAggregator::switchXAxisMode(XAxis::XAxisMode) { }
void LogLapAggregator::switchSpeedChannel(KavoriId::Raw) { }
void LogLapAggregator::switchDragEventTriggerChannel(KavoriId::Raw) { }
void LogLapAggregator::pickFinalTrackMapFromTrackMapShortList(int) { }
void LogLapAggregator::channelsRefreshedFromFile() { }
void LogLapAggregator::recomputeAfterUnitPreferencesChanged() { }
void LogLapAggregator::informMathChannelsRequireRecomputation() { }
void LogLapAggregator::refreshAvailableTracks() { }
void LogLapAggregator::updateReferenceDistanceToTime(const QList<DistanceTimePair> &, const QList<int> &) { }
void LogLapAggregator::updateSelectedLapMarkers(const LapIDToInt &) { }
void LogLapAggregator::generateDragRaceEventsAtCursor(const LapIdentifier &) { }
LogXValue LogLapAggregator::generateDragRaceEventsFromTriggerChannel(const LapIdentifier &)
{
    return kNaN;
}
void LogLapAggregator::clearDragRaceEventsFromSelectedSection(const LapIdentifier &) { }
bool LogLapAggregator::setChannelOverlay(KavoriId, double, double)
{
    return false;
}
bool LogLapAggregator::setLogNotes(const QString &)
{
    return false;
}
bool LogLapAggregator::setConstantOverride(KavoriId, double)
{
    return false;
}
bool LogLapAggregator::clearConstantOverride(KavoriId)
{
    return false;
}
bool LogLapAggregator::clearAllConstantOverrides()
{
    return false;
}

LogDataModel *LogLapAggregator::createModel()
{
    return nullptr;
}
void LogLapAggregator::connectForwardedFailures(LogDataModel *) { }
void LogLapAggregator::disposeOfModel(LogDataModel *) { }
LogDataModel *LogLapAggregator::referenceLapModel() const
{
    return nullptr;
}
void LogLapAggregator::setLapOffsetBounds(LogFileSummary &) const { }
void LogLapAggregator::copyReferenceOverlayToOthers() { }
void LogLapAggregator::runFullChain() { }
