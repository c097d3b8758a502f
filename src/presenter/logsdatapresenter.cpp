#include "logsdatapresenter.h"

#include "analysislogging.h"
#include "channellistmodelold.h"
#include "channelmanager.h"
#include "channelvaluelistmodel.h"
#include "filesystemmodel.h"
#include "settingspresenter.h"
#include "splittimestablemodel.h"
#include "toastmanager.h"
#include "trackdefinition.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStringListModel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kToastShortMs = 4000;
constexpr int kToastLongMs = 8000;
constexpr std::chrono::milliseconds kPlaybackInterval{25};
// How long an announcement of the window waits for the bars asked for it, when they are late.
constexpr std::chrono::milliseconds kViewportHold{100};
// Playback moves the cursor this many x units (log microseconds) per millisecond.
constexpr qint64 kPlaybackXPerMs = 1000;

const QStringList &logFileNameFilters()
{
    static const QStringList filters{QStringLiteral("*.klo"), QStringLiteral("*.klf"), QStringLiteral("*.cvl")};
    return filters;
}

// Equality of the set_ rule: exact, so a NaN always differs; a list that shares its storage with
// the held one is the same list without its elements being looked at.
template<typename T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}

template<typename T>
bool sameValue(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    if (a.isSharedWith(b))
        return true;
    // Element by element: Qt compares lists of plain numbers byte-wise, where a NaN would equal
    // itself and 0.0 would differ from -0.0.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const T &x, const T &y) { return x == y; });
}

// The model's reports and the presenter's receivers, connected in this order: where one signal
// has several receivers, they run in it.
constexpr OpenLogsWorker::Report kReports[] = {
    {"loadingProgressChanged", "onLoadingProgressChanged", Qt::QueuedConnection},
    {"loadingOrClosingChanged", "onLoadingOrClosingChanged", Qt::QueuedConnection},
    {"loadingOrClosingChanged", "onLoadingOrClosingRefresh", Qt::AutoConnection},
    {"circuitOrDragModeChanged", "onCircuitOrDragModeChanged", Qt::QueuedConnection},
    {"channelOverlaySnapshotReady", "onChannelOverlaySnapshotReady", Qt::QueuedConnection},
    {"overlaySaveFailed", "onOverlaySaveFailed", Qt::QueuedConnection},
    {"cursorMeasurementsUpdate", "cursorMeasurementsUpdated", Qt::QueuedConnection},
    {"mathCompileMessagesChanged", "onMathCompileMessagesChanged", Qt::QueuedConnection},
    {"sessionConstantsChanged", "onSessionConstantsChanged", Qt::QueuedConnection},
    {"exportProgress", "exportProgress", Qt::QueuedConnection},
    {"exportFinished", "exportFinished", Qt::QueuedConnection},
    {"referenceLapChanged", "onReferenceLapChanged", Qt::AutoConnection},
    {"logLoaded", "onLogLoaded", Qt::QueuedConnection},
    {"fileSummariesChanged", "onFileSummariesChanged", Qt::AutoConnection},
    {"noDistanceDataChanged", "onNoDistanceDataChanged", Qt::QueuedConnection},
    {"trackMapInformationChanged", "onTrackMapInformationChanged", Qt::QueuedConnection},
    {"logOpenChanged", "onLogOpenChanged", Qt::QueuedConnection},
    {"busyChanged", "onBusyChanged", Qt::QueuedConnection},
    {"coordinateSystemChanged", "onCoordinateSystemChanged", Qt::QueuedConnection},
    {"barsUpdated", "barsUpdated", Qt::QueuedConnection},
    {"previewsUpdated", "previewsUpdated", Qt::QueuedConnection},
    {"eventPointsChanged", "updateEventPoints", Qt::QueuedConnection},
    {"lapsBarsChanged", "updateLapsBars", Qt::QueuedConnection},
    {"allIdsChanged", "onAllIdsChanged", Qt::QueuedConnection},
    {"channelsWithAvailableDataInSelectedLogChanged", "onChannelsWithAvailableDataInSelectedLogChanged",
     Qt::QueuedConnection},
    {"channelsWithAvailableDataInAtLeastOneLogChanged", "onChannelsWithAvailableDataInAtLeastOneLogChanged",
     Qt::QueuedConnection},
    {"loggedChannelsChanged", "onLoggedChannelsChanged", Qt::QueuedConnection},
    {"userIdsChanged", "onUserIdsChanged", Qt::QueuedConnection},
    {"enumChannelsChanged", "onEnumChannelsChanged", Qt::AutoConnection},
    {"enumIntToTextChanged", "onEnumIntToTextChanged", Qt::AutoConnection},
    {"channelPropertiesChanged", "onChannelPropertiesChanged", Qt::QueuedConnection},
    {"unitsChanged", "onUnitsChanged", Qt::AutoConnection},
    {"carPathCoordinatesChanged", "onCarPathCoordinatesChanged", Qt::QueuedConnection},
    {"carPathTemporalCoordinateSystemChanged", "onCarPathTemporalCoordinateSystemChanged", Qt::QueuedConnection},
    {"raceMilestonesChanged", "onRaceMilestonesChanged", Qt::QueuedConnection},
    {"fileRaceMilestonesChanged", "onFileRaceMilestonesChanged", Qt::AutoConnection},
    {"lapMatrixBarsReady", "onLapMatrixBarsReady", Qt::AutoConnection},
    {"sectorGroupsChanged", "onSectorGroupsChanged", Qt::QueuedConnection},
    {"trackMapSelectionShortlistRevised", "onTrackMapSelectionShortlistRevised", Qt::QueuedConnection},
    {"fileSummariesChanged", "announceOpenFiles", Qt::QueuedConnection},
    {"fileOpenFailed", "onFileOpenFailed", Qt::QueuedConnection},
    {"fileOpenedIncomplete", "onFileOpenedIncomplete", Qt::QueuedConnection},
    {"coordinateSystemChanged", "warnAboutDistance", Qt::QueuedConnection},
};

} // namespace

LogsDataPresenter::LogsDataPresenter(SettingsPresenter *settings, QObject *model, Clock &clock, TimerFactory makeTimer)
    : QObject(nullptr), m_worker(model, "[LogsDataPresenter]"), m_clock(clock), m_makeTimer(std::move(makeTimer)),
      m_settingsPresenter(settings)
{
    const MonotonicDouble::Stamp stamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
    m_navigationLeftX = MonotonicDouble(0, stamp);
    m_navigationRightX = MonotonicDouble(0, stamp);
    m_navigationWidthX = MonotonicDouble(0, stamp);
    m_units = new QStringListModel(this);
    m_playbackTimer = this->makeTimer(kPlaybackInterval);

    m_worker.connectReports(this, kReports);
    m_worker.follow(this, &LogsDataPresenter::selectedSectionChanged, OpenLogsWorker::SelectedSection,
                    Qt::QueuedConnection);

    m_channelValues = new ChannelValueListModel(this, this);
    m_splitTimesTableModel = new SplitTimesTableModel(this, this);
    m_channelValueListModel = m_channelValues;
    emit channelValueListModelChanged(m_channelValueListModel);
    connect(&m_channelModsModel, &ChannelModsModel::channelOverlayEdited, this, &LogsDataPresenter::setChannelOverlay);
    connect(&m_channelModsModel, &ChannelModsModel::notesEdited, this, &LogsDataPresenter::setLogNotes);

    m_channelList = new ChannelListModelOLD(this, this);
    auto makeProxy = [this](const QString &filter) {
        auto *proxy = new QSortFilterProxyModel(this);
        proxy->setSourceModel(m_channelList);
        proxy->setSortRole(ChannelListModelOLD::PresentInLogRole);
        proxy->setFilterRole(ChannelListModelOLD::EventRole);
        proxy->setFilterFixedString(filter);
        proxy->sort(0, Qt::DescendingOrder);
        return proxy;
    };
    m_channelListModel = makeProxy(QStringLiteral("false"));
    emit channelListModelChanged(m_channelListModel);
    m_eventListModel = makeProxy(QStringLiteral("true"));
    emit eventListModelChanged(m_eventListModel);

    m_files = new FileSystemModel(this);
    m_filesFilter = new FileSystemModelFilter(this);
    m_filesFilter->setSourceModel(m_files);
    connect(this, &LogsDataPresenter::rootUrlChanged, this, [this](const QUrl &url) { applyRoot(url.toLocalFile()); });
    connect(m_files, &QFileSystemModel::rootPathChanged, this, &LogsDataPresenter::mapFileSystemRoot);
    // A root folder deleted while shown takes its rows, and its index, with it.
    connect(m_files, &QAbstractItemModel::rowsRemoved, this, &LogsDataPresenter::mapFileSystemRoot);
    connect(m_files, &QFileSystemModel::directoryLoaded, this, [this](const QString &) {
        // Folders load one after another, and each sort walks every listed folder: one sort
        // serves all the folders that finished loading in this turn of the event loop.
        if (m_settingsPresenter && !m_filesSortPending) {
            m_filesSortPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_filesSortPending = false;
                    m_filesFilter->sort(m_settingsPresenter->fileSortColumn(),
                                        m_settingsPresenter->fileSortAscending() ? Qt::AscendingOrder
                                                                                 : Qt::DescendingOrder);
                },
                Qt::QueuedConnection);
        }
        // The filter, which follows its source only when asked, loses the root's place while the
        // folders above it are listed: find it again once they are.
        mapFileSystemRoot();
    });
    m_fileSystemModel = m_filesFilter;
    emit fileSystemModelChanged(m_fileSystemModel);
    applyRoot(m_settingsPresenter ? m_settingsPresenter->rootPath() : QString());

    connect(this, &LogsDataPresenter::cursorPositionChanged, this, [this](LogXValue position) {
        if (m_cursorPositions.isEmpty())
            m_cursorPositions.append(position);
        else
            m_cursorPositions[0] = position;
        emit cursorPositionsChanged(m_cursorPositions);
    });
    connect(&m_sessionConstantsModel, &SessionConstantsModel::overrideChanged, this,
            [this](KavoriId::Raw channelId, double value, bool isOverride) {
                if (isOverride)
                    m_worker.setConstantOverride(channelId, value);
                else
                    m_worker.clearConstantOverride(channelId);
            });
    connect(&m_sessionConstantsModel, &SessionConstantsModel::allOverridesCleared, this,
            [this] { m_worker.clearAllConstantOverrides(); });
    connect(this, &LogsDataPresenter::channelPropsChanged, this, &LogsDataPresenter::refreshExportChannels);
    if (m_settingsPresenter) {
        m_worker.follow(m_settingsPresenter, &SettingsPresenter::circuitSpeedChannelIdChanged,
                        OpenLogsWorker::CircuitSpeedChannel, Qt::QueuedConnection);
        m_worker.follow(m_settingsPresenter, &SettingsPresenter::dragSpeedChannelIdChanged,
                        OpenLogsWorker::DragSpeedChannel, Qt::QueuedConnection);
        m_worker.follow(m_settingsPresenter, &SettingsPresenter::dragEventTriggerChannelIdChanged,
                        OpenLogsWorker::DragEventTriggerChannelId, Qt::QueuedConnection);
        m_worker.follow(m_settingsPresenter, &SettingsPresenter::xAxisModeChanged, OpenLogsWorker::XAxisMode,
                        Qt::AutoConnection);
    }
    m_worker.follow(this, &LogsDataPresenter::normalFidelityIdsChanged, OpenLogsWorker::NormalFidelityIds,
                    Qt::QueuedConnection);
    m_worker.follow(this, &LogsDataPresenter::fullFidelityIdsChanged, OpenLogsWorker::FullFidelityIds,
                    Qt::QueuedConnection);
    m_worker.follow(this, &LogsDataPresenter::measuredIdsChanged, OpenLogsWorker::MeasuredIds, Qt::QueuedConnection);
    m_worker.requestEnumChannels();

    m_worker.provideUnitsUpdate();
    m_worker.follow(this, &LogsDataPresenter::trackMapShortListIndexChanged, OpenLogsWorker::TrackMapShortListIndex,
                    Qt::AutoConnection);
    connect(this, &LogsDataPresenter::playingLogChanged, this, [this](bool playing) {
        if (playing)
            m_playbackTimer->start();
        else
            m_playbackTimer->stop();
        m_playbackLastTickMs = nowMs();
    });

    m_navigationFlushTimer = this->makeTimer(std::chrono::milliseconds(80));
    m_navigationGestureTimer = this->makeTimer(std::chrono::milliseconds(300));
    m_viewportSignalTimer = this->makeTimer(std::chrono::milliseconds(0));
    m_cursorFlushTimer = this->makeTimer(std::chrono::milliseconds(80));
    m_cursorSignalTimer = this->makeTimer(std::chrono::milliseconds(0));
    m_viewportHoldTimer = this->makeTimer(kViewportHold);
    connect(m_viewportSignalTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::announceViewport);
    connect(m_viewportHoldTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::announceViewport);
    connect(m_navigationFlushTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::navigationFlushTimeout);
    connect(m_navigationGestureTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::navigationGestureTick);
    connect(m_cursorSignalTimer.get(), &SingleShotTimer::timeout, this,
            [this] { emit cursorPositionChanged(m_cursorPosition); });
    connect(m_cursorFlushTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::cursorFlushTimeout);
    connect(m_playbackTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::playbackTick);

}

LogsDataPresenter::~LogsDataPresenter() = default;

void LogsDataPresenter::registerTypes()
{
    static const bool registered = [] {
        // The lap matrix requester's id travels with the queued request and its answer.
        qRegisterMetaType<quintptr>("quintptr");
        QMetaType::registerConverter<int, KavoriId>([](int v) { return KavoriId(static_cast<KavoriId::Raw>(v)); });
        QMetaType::registerConverter<uint, KavoriId>([](uint v) { return KavoriId(static_cast<KavoriId::Raw>(v)); });
        QMetaType::registerConverter<double, KavoriId>(
            [](double v) { return KavoriId(static_cast<KavoriId::Raw>(static_cast<qint64>(v))); });
        return true;
    }();
    Q_UNUSED(registered);
}

// ---- wiring ----------------------------------------------------------------------------------

std::unique_ptr<SingleShotTimer> LogsDataPresenter::makeTimer(std::chrono::milliseconds interval)
{
    std::unique_ptr<SingleShotTimer> timer = m_makeTimer();
    timer->setInterval(interval);
    return timer;
}

qint64 LogsDataPresenter::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now().time_since_epoch()).count();
}

bool LogsDataPresenter::claimThrottledSend(qint64 &lastSendMs, qint64 intervalMs) const
{
    const qint64 now = nowMs();
    if (lastSendMs > 0 && now - lastSendMs < intervalMs)
        return false;
    lastSendMs = now;
    return true;
}

// ---- setters ---------------------------------------------------------------------------------

template<typename T, typename Signal>
bool LogsDataPresenter::store(T &field, const T &value, Signal changed)
{
    if (sameValue(field, value))
        return false;
    field = value;
    emit(this->*changed)(field);
    return true;
}

bool LogsDataPresenter::storeNavigation(MonotonicDouble &field, MonotonicDouble::Value value,
                                        void (LogsDataPresenter::*changed)(double))
{
    const MonotonicDouble::Stamp stamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
    if (field.set(value, stamp))
        emit(this->*changed)(field.value());
    return false;
}

bool LogsDataPresenter::updateNavigationIfNewer(MonotonicDouble &field, const MonotonicDouble &value,
                                                void (LogsDataPresenter::*changed)(double))
{
    if (!field.updateIfNewer(value))
        return false;
    emit(this->*changed)(field.value());
    return true;
}

bool LogsDataPresenter::update_if_newer_navigationLeftX(const MonotonicDouble &value)
{
    return updateNavigationIfNewer(m_navigationLeftX, value, &LogsDataPresenter::navigationLeftXChanged);
}
bool LogsDataPresenter::set_navigationLeftX(MonotonicDouble::Value value)
{
    return storeNavigation(m_navigationLeftX, value, &LogsDataPresenter::navigationLeftXChanged);
}
bool LogsDataPresenter::update_if_newer_navigationRightX(const MonotonicDouble &value)
{
    return updateNavigationIfNewer(m_navigationRightX, value, &LogsDataPresenter::navigationRightXChanged);
}
bool LogsDataPresenter::set_navigationRightX(MonotonicDouble::Value value)
{
    return storeNavigation(m_navigationRightX, value, &LogsDataPresenter::navigationRightXChanged);
}
bool LogsDataPresenter::update_if_newer_navigationWidthX(const MonotonicDouble &value)
{
    return updateNavigationIfNewer(m_navigationWidthX, value, &LogsDataPresenter::navigationWidthXChanged);
}
bool LogsDataPresenter::set_navigationWidthX(MonotonicDouble::Value value)
{
    return storeNavigation(m_navigationWidthX, value, &LogsDataPresenter::navigationWidthXChanged);
}

bool LogsDataPresenter::set_selectedSection(int v)
{
    return store(m_selectedSection, v, &LogsDataPresenter::selectedSectionChanged);
}
bool LogsDataPresenter::set_trackMapShortList(const QStringList &v)
{
    return store(m_trackMapShortList, v, &LogsDataPresenter::trackMapShortListChanged);
}
bool LogsDataPresenter::set_trackMapShortListIndex(int v)
{
    return store(m_trackMapShortListIndex, v, &LogsDataPresenter::trackMapShortListIndexChanged);
}
bool LogsDataPresenter::set_trackMapInformation(const TrackMapInformation &v)
{
    return store(m_trackMapInformation, v, &LogsDataPresenter::trackMapInformationChanged);
}
bool LogsDataPresenter::set_normalFidelityIds(const QList<KavoriId> &v)
{
    return store(m_normalFidelityIds, v, &LogsDataPresenter::normalFidelityIdsChanged);
}
bool LogsDataPresenter::set_fullFidelityIds(const QList<KavoriId> &v)
{
    return store(m_fullFidelityIds, v, &LogsDataPresenter::fullFidelityIdsChanged);
}
bool LogsDataPresenter::set_measuredIds(const QList<KavoriId> &v)
{
    return store(m_measuredIds, v, &LogsDataPresenter::measuredIdsChanged);
}
void LogsDataPresenter::measureChannels(const QList<KavoriId::Raw> &channels)
{
    QList<KavoriId> ids;
    ids.reserve(channels.size());
    for (KavoriId::Raw raw : channels)
        ids.append(KavoriId(raw));
    // Ascending, so that a scroll that shows the same rows asks for nothing new.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    set_measuredIds(ids);
}
bool LogsDataPresenter::set_eventIds(const QList<KavoriId> &v)
{
    return store(m_eventIds, v, &LogsDataPresenter::eventIdsChanged);
}
bool LogsDataPresenter::set_playingLog(bool v)
{
    return store(m_playingLog, v, &LogsDataPresenter::playingLogChanged);
}
bool LogsDataPresenter::set_rootUrl(const QUrl &v)
{
    return store(m_rootUrl, v, &LogsDataPresenter::rootUrlChanged);
}
bool LogsDataPresenter::set_loadingProgress(float v)
{
    return store(m_loadingProgress, v, &LogsDataPresenter::loadingProgressChanged);
}
bool LogsDataPresenter::set_noDistanceData(bool v)
{
    return store(m_noDistanceData, v, &LogsDataPresenter::noDistanceDataChanged);
}
bool LogsDataPresenter::set_referenceFileID(const FileIdentifier &v)
{
    return store(m_referenceFileID, v, &LogsDataPresenter::referenceFileIDChanged);
}
bool LogsDataPresenter::set_referenceLapID(const LapIdentifier &v)
{
    return store(m_referenceLapID, v, &LogsDataPresenter::referenceLapIDChanged);
}
bool LogsDataPresenter::set_cursorPosition(LogXValue v)
{
    return store(m_cursorPosition, v, &LogsDataPresenter::cursorPositionChanged);
}
bool LogsDataPresenter::set_cursorPositions(const QList<LogXValue> &v)
{
    return store(m_cursorPositions, v, &LogsDataPresenter::cursorPositionsChanged);
}
bool LogsDataPresenter::set_selectedLapMarkers(const LapIDToInt &v)
{
    return store(m_selectedLapMarkers, v, &LogsDataPresenter::selectedLapMarkersChanged);
}
bool LogsDataPresenter::set_fileSystemRootIndex(const QPersistentModelIndex &v)
{
    return store(m_fileSystemRootIndex, v, &LogsDataPresenter::fileSystemRootIndexChanged);
}
bool LogsDataPresenter::set_logOpen(bool v)
{
    return store(m_logOpen, v, &LogsDataPresenter::logOpenChanged);
}
bool LogsDataPresenter::set_referenceFileName(const QString &v)
{
    return store(m_referenceFileName, v, &LogsDataPresenter::referenceFileNameChanged);
}
bool LogsDataPresenter::set_firstOverlayFileName(const QString &v)
{
    return store(m_firstOverlayFileName, v, &LogsDataPresenter::firstOverlayFileNameChanged);
}
bool LogsDataPresenter::set_secondOverlayFileName(const QString &v)
{
    return store(m_secondOverlayFileName, v, &LogsDataPresenter::secondOverlayFileNameChanged);
}
bool LogsDataPresenter::set_referenceSectorName(const QString &v)
{
    return store(m_referenceSectorName, v, &LogsDataPresenter::referenceSectorNameChanged);
}
bool LogsDataPresenter::set_firstOverlaySectorName(const QString &v)
{
    return store(m_firstOverlaySectorName, v, &LogsDataPresenter::firstOverlaySectorNameChanged);
}
bool LogsDataPresenter::set_secondOverlaySectorName(const QString &v)
{
    return store(m_secondOverlaySectorName, v, &LogsDataPresenter::secondOverlaySectorNameChanged);
}
bool LogsDataPresenter::set_sectionCount(int v)
{
    return store(m_sectionCount, v, &LogsDataPresenter::sectionCountChanged);
}
bool LogsDataPresenter::set_loadingOrClosing(bool v)
{
    return store(m_loadingOrClosing, v, &LogsDataPresenter::loadingOrClosingChanged);
}
bool LogsDataPresenter::set_allIds(const QList<KavoriId::Raw> &v)
{
    return store(m_allIds, v, &LogsDataPresenter::allIdsChanged);
}
bool LogsDataPresenter::set_channelsWithAvailableDataInSelectedLog(const QList<KavoriId::Raw> &v)
{
    return store(m_channelsWithAvailableDataInSelectedLog, v,
                 &LogsDataPresenter::channelsWithAvailableDataInSelectedLogChanged);
}
bool LogsDataPresenter::set_loggedChannels(const QList<KavoriId::Raw> &v)
{
    return store(m_loggedChannels, v, &LogsDataPresenter::loggedChannelsChanged);
}
bool LogsDataPresenter::set_channelsWithAvailableDataInAtLeastOneLog(const QList<KavoriId::Raw> &v)
{
    return store(m_channelsWithAvailableDataInAtLeastOneLog, v,
                 &LogsDataPresenter::channelsWithAvailableDataInAtLeastOneLogChanged);
}
bool LogsDataPresenter::set_userIds(const QList<KavoriId::Raw> &v)
{
    return store(m_userIds, v, &LogsDataPresenter::userIdsChanged);
}
bool LogsDataPresenter::set_enumChannels(const QSet<KavoriId> &v)
{
    return store(m_enumChannels, v, &LogsDataPresenter::enumChannelsChanged);
}
bool LogsDataPresenter::set_enumIntToText(const EnumIntToText &v)
{
    return store(m_enumIntToText, v, &LogsDataPresenter::enumIntToTextChanged);
}
bool LogsDataPresenter::set_channelProperties(const ChannelIdToProperties &v)
{
    return store(m_channelProperties, v, &LogsDataPresenter::channelPropertiesChanged);
}
bool LogsDataPresenter::set_channelProps(const QVariantMap &v)
{
    return store(m_channelProps, v, &LogsDataPresenter::channelPropsChanged);
}
bool LogsDataPresenter::set_xAxisScaleFactor(double v)
{
    return store(m_xAxisScaleFactor, v, &LogsDataPresenter::xAxisScaleFactorChanged);
}
bool LogsDataPresenter::set_xAxisMode(XAxis::XAxisMode v)
{
    return store(m_xAxisMode, v, &LogsDataPresenter::xAxisModeChanged);
}
bool LogsDataPresenter::set_isDistanceMode(bool v)
{
    return store(m_isDistanceMode, v, &LogsDataPresenter::isDistanceModeChanged);
}
bool LogsDataPresenter::set_sectorGroups(const QList<SectorGroup> &v)
{
    return store(m_sectorGroups, v, &LogsDataPresenter::sectorGroupsChanged);
}
bool LogsDataPresenter::set_raceMilestones(const QList<RaceMilestoneInformation> &v)
{
    return store(m_raceMilestones, v, &LogsDataPresenter::raceMilestonesChanged);
}
bool LogsDataPresenter::set_rootFolderExists(bool v)
{
    return store(m_rootFolderExists, v, &LogsDataPresenter::rootFolderExistsChanged);
}
bool LogsDataPresenter::set_rootPath(const QString &v)
{
    return store(m_rootPath, v, &LogsDataPresenter::rootPathChanged);
}
bool LogsDataPresenter::set_busy(bool v)
{
    return store(m_busy, v, &LogsDataPresenter::busyChanged);
}
bool LogsDataPresenter::set_circuitOrDragMode(CircuitOrDrag::CircuitOrDragMode v)
{
    return store(m_circuitOrDragMode, v, &LogsDataPresenter::circuitOrDragModeChanged);
}
bool LogsDataPresenter::set_mathCompileMessages(const QVariantMap &v)
{
    return store(m_mathCompileMessages, v, &LogsDataPresenter::mathCompileMessagesChanged);
}

// ---- opening and closing -----------------------------------------------------------------------

void LogsDataPresenter::openFile(const QString &filename)
{
    const QUrl url(filename, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : filename;
    set_loadingOrClosing(true);
    m_worker.openFile(path);
}

void LogsDataPresenter::closeFile()
{
    m_normalFidelityBars.clear();
    m_worker.closeAll();
}

// ---- reports: loading, open state -------------------------------------------------------------

void LogsDataPresenter::onLoadingProgressChanged(float v)
{
    set_loadingProgress(v);
}
void LogsDataPresenter::onLoadingOrClosingChanged(bool v)
{
    set_loadingOrClosing(v);
}
void LogsDataPresenter::onLoadingOrClosingRefresh(bool)
{
    refreshSelectedSection();
}
void LogsDataPresenter::onLogOpenChanged(bool v)
{
    // The model says nothing of the laps of logs it closed: with none open there are none, and the
    // views built from them (split times, lap matrix, histograms, scatter, gauges) empty. They
    // are dropped before the views hear of the close, so none of them reads the closed log again.
    bool barsHeld = false;
    if (!v) {
        m_fileRaceMilestones.clear();
        m_sectionLapIds.clear();
        m_pendingLapBars.clear();
        barsHeld = !m_lapNormalFidelityBars.isEmpty() || !m_lapFullFidelityBars.isEmpty();
        m_lapNormalFidelityBars.clear();
        m_lapFullFidelityBars.clear();
    }
    set_logOpen(v);
    if (v)
        return;
    // Playback has nothing left to run across.
    set_playingLog(false);
    set_raceMilestones({});
    if (barsHeld) {
        emit normalFidelityBarsChanged(-1);
        emit fullFidelityBarsChanged(-1);
    }
    // The gauges read the cursor's values of the sections, which are gone.
    m_allCursorMeasurements.clear();
    emit cursorMeasurementsChanged();
}
void LogsDataPresenter::onBusyChanged(bool v)
{
    set_busy(v);
}
void LogsDataPresenter::onNoDistanceDataChanged(bool v)
{
    set_noDistanceData(v);
}
void LogsDataPresenter::onCircuitOrDragModeChanged(CircuitOrDrag::CircuitOrDragMode v)
{
    set_circuitOrDragMode(v);
}
void LogsDataPresenter::onMathCompileMessagesChanged(const QVariantMap &v)
{
    set_mathCompileMessages(v);
}

void LogsDataPresenter::onFileOpenFailed(const QString &message)
{
    ToastManager::instance().show(message, ToastManager::Error, kToastLongMs);
}

void LogsDataPresenter::onFileOpenedIncomplete(const QString &message)
{
    ToastManager::instance().show(message, ToastManager::Warning, kToastLongMs);
}

// The edit stays in force for this session; only keeping it for the next one failed.
void LogsDataPresenter::onOverlaySaveFailed(const QString &pathAndFileName, const QString &error)
{
    ToastManager::instance().show(
        tr("The changes to %1 could not be saved: %2").arg(QFileInfo(pathAndFileName).fileName(), error),
        ToastManager::Warning, kToastLongMs);
}

// ---- reports: open files, reference lap and sections -------------------------------------------

void LogsDataPresenter::onReferenceLapChanged(const FileIdentifier &referenceFileID,
                                              const LapIdentifier &referenceLapID)
{
    set_referenceFileID(referenceFileID);
    set_referenceLapID(referenceLapID);
}

void LogsDataPresenter::onFileSummariesChanged(const QList<LogFileSummary> &fileSummaries,
                                               const LapIDToInt &selectedLapMarkers, const QSet<LapIdentifier> &)
{
    m_sectionLapIds.clear();
    for (auto it = selectedLapMarkers.cbegin(); it != selectedLapMarkers.cend(); ++it)
        m_sectionLapIds.insert(it.value(), it.key());
    set_selectedLapMarkers(selectedLapMarkers);

    int count = 0;
    bool referenceUnseen = true;
    bool firstUnseen = true;
    bool secondUnseen = true;
    for (const LogFileSummary &summary : fileSummaries) {
        for (const LapSummary &lap : summary.laps) {
            if (lap.reference) {
                set_referenceFileName(summary.fileName);
                set_referenceSectorName(lap.name);
                referenceUnseen = false;
            } else if (lap.overlayIndex == 1) {
                set_firstOverlayFileName(summary.fileName);
                set_firstOverlaySectorName(lap.name);
                firstUnseen = false;
            } else if (lap.overlayIndex == 2) {
                set_secondOverlayFileName(summary.fileName);
                set_secondOverlaySectorName(lap.name);
                secondUnseen = false;
            } else {
                continue;
            }
            ++count;
        }
    }
    if (referenceUnseen) {
        set_referenceFileName(QString());
        set_referenceSectorName(QString());
    }
    if (firstUnseen) {
        set_firstOverlayFileName(QString());
        set_firstOverlaySectorName(QString());
    }
    if (secondUnseen) {
        set_secondOverlayFileName(QString());
        set_secondOverlaySectorName(QString());
    }
    set_sectionCount(count);
}

void LogsDataPresenter::announceOpenFiles(const QList<LogFileSummary> &fileSummaries, const LapIDToInt &,
                                          const QSet<LapIdentifier> &)
{
    // Keyed by path, so two logs of one name in two folders are both announced; walked in list
    // order so the toasts come in the order the logs are listed.
    QSet<QString> paths;
    for (const LogFileSummary &summary : fileSummaries) {
        if (paths.contains(summary.pathAndFileName))
            continue;
        paths.insert(summary.pathAndFileName);
        if (m_announcedOpenFiles.contains(summary.pathAndFileName))
            continue;
        ToastManager::instance().show(tr("Opened: %1").arg(summary.fileName), ToastManager::Success, kToastShortMs);
        m_distanceWarningActive = false;
    }
    m_announcedOpenFiles = paths;
}

// ---- reports: coordinate system -----------------------------------------------------------------

void LogsDataPresenter::onLogLoaded(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                    LogXValue visibleRightX, const QList<LogXValue> &cursorPositions, LogXValue,
                                    LogXValue)
{
    m_leftXBoundary = leftXBoundary;
    m_rightXBoundary = rightXBoundary;
    applyVisibleWindow(visibleLeftX, visibleRightX);
    if (!cursorPositions.isEmpty())
        set_cursorPosition(cursorPositions.first());
    set_cursorPositions(cursorPositions);
    emit previewBarsChanged();
}

void LogsDataPresenter::onCoordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary,
                                                  LogXValue visibleLeftX, LogXValue visibleRightX,
                                                  const QList<LogXValue> &cursorPositions, double xAxisScaleFactor,
                                                  const QString &xAxisTitle, XAxis::XAxisMode xAxisMode, LogXValue)
{
    m_leftXBoundary = leftXBoundary;
    m_rightXBoundary = rightXBoundary;
    set_xAxisScaleFactor(xAxisScaleFactor);
    m_xAxisTitle = xAxisTitle;
    if (!cursorPositions.isEmpty())
        set_cursorPosition(cursorPositions.first());
    set_cursorPositions(cursorPositions);
    set_xAxisMode(xAxisMode);
    updateVisibleWindowExportable();
    set_isDistanceMode(xAxisMode == XAxis::Distance);
    // Playback steps in time units; in any other mode it would jump the cursor by metres.
    if (xAxisMode != XAxis::Time)
        set_playingLog(false);
    m_requestedIntervalLeftX = AnalysisTypes::kNaN;
    m_requestedIntervalRightX = AnalysisTypes::kNaN;
    // Reports held for the old coordinates are shown now, before the new window replaces theirs.
    if (!m_pendingLapBars.isEmpty()) {
        if (m_lapBarsTimer)
            m_lapBarsTimer->stop();
        applyPendingLapBars();
    }
    if (!std::isnan(visibleLeftX) && !std::isnan(visibleRightX)) {
        applyVisibleWindow(visibleLeftX, visibleRightX);
        emit visibleAreaChanged(visibleLeftX, visibleRightX, visibleRightX - visibleLeftX);
    }
    m_xValuePerPixel = AnalysisTypes::kNaN;
    if (!m_lapNormalFidelityBars.isEmpty()) {
        emit normalFidelityBarsChanged(-1);
        emit fullFidelityBarsChanged(-1);
    }
    emit previewBarsChanged();
}

void LogsDataPresenter::warnAboutDistance(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue, LogXValue,
                                          const QList<LogXValue> &, double, const QString &, XAxis::XAxisMode xAxisMode,
                                          LogXValue)
{
    const bool holds = xAxisMode == XAxis::Distance
        && (std::isnan(rightXBoundary) || rightXBoundary - leftXBoundary < 1.0);
    if (holds && !m_distanceWarningActive)
        ToastManager::instance().show(
            tr("Distance mode: speed channel has no data in this log. Check the speed channel setting in Settings."),
            ToastManager::Error, kToastLongMs);
    m_distanceWarningActive = holds;
}

// ---- reports: channels ------------------------------------------------------------------------

void LogsDataPresenter::onAllIdsChanged(const QList<KavoriId> &ids)
{
    set_allIds(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onChannelsWithAvailableDataInSelectedLogChanged(const QList<KavoriId> &ids)
{
    set_channelsWithAvailableDataInSelectedLog(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onChannelsWithAvailableDataInAtLeastOneLogChanged(const QList<KavoriId> &ids)
{
    set_channelsWithAvailableDataInAtLeastOneLog(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onLoggedChannelsChanged(const QList<KavoriId> &ids)
{
    set_loggedChannels(KavoriId::toRawList(ids));
    refreshExportChannels();
}
void LogsDataPresenter::onUserIdsChanged(const QList<KavoriId> &ids)
{
    set_userIds(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onEnumChannelsChanged(const QSet<KavoriId> &v)
{
    set_enumChannels(v);
}
void LogsDataPresenter::onEnumIntToTextChanged(const EnumIntToText &v)
{
    set_enumIntToText(v);
}

void LogsDataPresenter::onChannelPropertiesChanged(const ChannelIdToProperties &channelProperties)
{
    set_channelProperties(channelProperties);
    QVariantMap props;
    for (auto it = channelProperties.cbegin(); it != channelProperties.cend(); ++it) {
        props.insert(QString::number(it.key().raw()),
                     QVariantMap{
                         {QStringLiteral("name"), it->name},
                         {QStringLiteral("units"), it->units},
                         {QStringLiteral("variableName"), it->variableName},
                         {QStringLiteral("decPlaces"), it->decPlaces},
                     });
    }
    set_channelProps(props);
}

void LogsDataPresenter::onUnitsChanged(const QStringList &units)
{
    m_units->setStringList(units);
}

// ---- reports: race, car path, lap matrix -------------------------------------------------------

void LogsDataPresenter::onRaceMilestonesChanged(const QList<RaceMilestoneInformation> &v)
{
    set_raceMilestones(v);
}
void LogsDataPresenter::onSectorGroupsChanged(const QList<SectorGroup> &v)
{
    set_sectorGroups(v);
}

void LogsDataPresenter::onTrackMapInformationChanged(const TrackMapInformation &trackMapInformation)
{
    m_trackMapInformation = trackMapInformation;
    emit trackMapInformationChanged(m_trackMapInformation);
    if (!trackMapInformation.name.isEmpty() && trackMapInformation.name != m_announcedTrackName)
        ToastManager::instance().show(tr("Track map: %1").arg(trackMapInformation.name), ToastManager::Info,
                                      kToastShortMs);
    // Forgotten when no track is reported, so a track that comes back is announced again.
    m_announcedTrackName = trackMapInformation.name;
}

void LogsDataPresenter::onTrackMapSelectionShortlistRevised(const QList<TrackFileSummaryInformation> &trackMapShortList,
                                                            int trackMapShortListIndex)
{
    QStringList names;
    names.reserve(trackMapShortList.size());
    for (const TrackFileSummaryInformation &track : trackMapShortList)
        names.append(track.name);
    set_trackMapShortList(names);
    set_trackMapShortListIndex(trackMapShortListIndex);
}

void LogsDataPresenter::onFileRaceMilestonesChanged(const FileIdentifier &fileId,
                                                    const QList<RaceMilestoneInformation> &milestones)
{
    qDebug() << "[LogsDataPresenter] fileRaceMilestonesChanged: file=" << fileId.first
             << "milestones=" << milestones.size();
    const auto known = m_fileRaceMilestones.constFind(fileId.first);
    if (known != m_fileRaceMilestones.cend() && *known == milestones)
        return;
    m_fileRaceMilestones.insert(fileId.first, milestones);
    emit fileRaceMilestonesChanged(fileId.first);
}

void LogsDataPresenter::onCarPathCoordinatesChanged(const LapIDToCarPathTemporalCoordinates &temporal,
                                                    const LapIDToCarPathSpatialCoordinates &spatial)
{
    m_carPathTemporalCoordinates = temporal;
    m_carPathSpatialCoordinates = spatial;
    emit carPathCoordinatesChanged();
}

void LogsDataPresenter::onCarPathTemporalCoordinateSystemChanged(const LapIDToCarPathTemporalCoordinates &temporal)
{
    m_carPathTemporalCoordinates = temporal;
    emit carPathTemporalCoordinateSystemChanged();
}

void LogsDataPresenter::onLapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                             const QList<QList<Bars>> &bars, int generation, quintptr requesterId)
{
    qDebug() << "[LogsDataPresenter] forwarding lapMatrixBarsReady gen=" << generation;
    emit lapMatrixBarsReady(channels, lapIds, bars, generation, requesterId);
}

// ---- reports: session constants and channel modifications -------------------------------------

void LogsDataPresenter::onSessionConstantsChanged(const QVariantMap &constants, const QVariantMap &overrides)
{
    QHash<KavoriId::Raw, QString> names;
    QHash<KavoriId::Raw, QString> units;
    QHash<KavoriId::Raw, double> overrideValues;
    auto collect = [&](KavoriId::Raw id) {
        if (names.contains(id))
            return;
        const ChannelProperties properties = m_channelProperties.value(KavoriId(id));
        names.insert(id, properties.name.isEmpty() ? QStringLiteral("Channel %1").arg(id) : properties.name);
        units.insert(id, properties.units);
    };
    auto parse = [](const QString &key, bool *ok) { return static_cast<KavoriId::Raw>(key.toUInt(ok, 10)); };
    for (auto it = constants.cbegin(); it != constants.cend(); ++it) {
        bool ok = false;
        const KavoriId::Raw id = parse(it.key(), &ok);
        if (ok)
            collect(id);
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        bool ok = false;
        const KavoriId::Raw id = parse(it.key(), &ok);
        if (!ok)
            continue;
        overrideValues.insert(id, it.value().toDouble());
        collect(id);
    }
    m_sessionConstantsModel.setSessionConstants(constants, names, units, overrideValues);
}

QList<KavoriId::Raw> LogsDataPresenter::channelModsIds() const
{
    return m_channelsWithAvailableDataInSelectedLog.isEmpty() ? m_channelsWithAvailableDataInAtLeastOneLog
                                                              : m_channelsWithAvailableDataInSelectedLog;
}

void LogsDataPresenter::onChannelOverlaySnapshotReady(const QString &pathAndFilename, const QVariantMap &snapshot)
{
    if (!m_channelModsPath.isEmpty()) {
        const QString asked = QFileInfo(m_channelModsPath).absoluteFilePath();
        const QString answered = QFileInfo(pathAndFilename).absoluteFilePath();
        if (!asked.isEmpty() && !answered.isEmpty() && asked != answered && m_channelModsPath != pathAndFilename)
            return;
    }
    m_channelModsModel.applyOverlaySnapshot(
        pathAndFilename, snapshot.value(QStringLiteral("path")).toString(), channelModsIds(), m_channelProps,
        snapshot.value(QStringLiteral("channels")).toMap(), snapshot.value(QStringLiteral("notes")).toString());
}

// ---- the file browser -------------------------------------------------------------------------

void LogsDataPresenter::applyRoot(const QString &path)
{
    m_files->setNameFilterDisables(false);
    m_files->setNameFilters(logFileNameFilters());
    m_files->setRootPath(path);
    if (m_settingsPresenter)
        m_settingsPresenter->set_rootPath(path);
    set_rootPath(path);
    // The base model keeps its old root when the new one is not there, and says nothing.
    mapFileSystemRoot();
}

void LogsDataPresenter::mapFileSystemRoot()
{
    const bool exists = !m_rootPath.isEmpty() && QFileInfo(m_rootPath).isDir();
    set_rootFolderExists(exists);
    set_fileSystemRootIndex(exists ? QPersistentModelIndex(m_filesFilter->mapFromSource(m_files->index(m_rootPath, 0)))
                                   : QPersistentModelIndex());
}

// ---- playback ---------------------------------------------------------------------------------

void LogsDataPresenter::playbackTick()
{
    const qint64 now = nowMs();
    const LogXValue x = m_cursorPosition + static_cast<double>((now - m_playbackLastTickMs) * kPlaybackXPerMs);
    if (x < navigationRightX())
        moveCursor(x);
    else if (m_playingLog)
        set_playingLog(false);
    m_playbackLastTickMs = now;
    if (m_playingLog)
        m_playbackTimer->start();
}

// ---- tracks, channel modifications, notes, mode -----------------------------------------------

void LogsDataPresenter::importTrackFile(const QUrl &filename)
{
    // Where the user's track definitions live; the track services list the same folder.
    const QString folder = writableTracksFolder();
    const QString source = filename.isLocalFile() ? filename.toLocalFile() : QString();
    const QString destination = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    const QString shown = source.isEmpty() ? filename.toDisplayString() : QFileInfo(source).fileName();
    // Read first, as the track list will: a file it refuses would be copied and then never listed.
    QString reason;
    if (!source.isEmpty() && !loadTrackDefinition(source, &reason).valid) {
        qCWarning(lcPresenterLogData).noquote() << "Track file refused:" << source << "-" << reason;
        ToastManager::instance().show(tr("Could not import track file %1: %2").arg(shown, reason), ToastManager::Error,
                                      kToastLongMs);
    } else {
        // A first import finds no folder yet; the copy alone would fail there.
        QDir().mkpath(folder);
        if (source.isEmpty() || !QFile::copy(source, destination)) {
            qCWarning(lcPresenterLogData) << "Failed to copy track file to" << destination;
            ToastManager::instance().show(tr("Could not import track file %1").arg(shown), ToastManager::Error,
                                          kToastLongMs);
        }
    }
    m_worker.refreshAvailableTracks();
}

void LogsDataPresenter::openChannelMods(const QString &pathAndFilename)
{
    m_channelModsPath = pathAndFilename;
    m_channelModsModel.setLogChannels(pathAndFilename, channelModsIds(), m_channelProps);
    m_worker.requestChannelOverlaySnapshot(pathAndFilename);
}

void LogsDataPresenter::setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale,
                                          double offset)
{
    m_worker.setChannelOverlay(pathAndFilename, channelId, scale, offset);
}

void LogsDataPresenter::setLogNotes(const QString &pathAndFilename, const QString &notes)
{
    m_worker.setLogNotes(pathAndFilename, notes);
}

void LogsDataPresenter::switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode)
{
    m_worker.switchCircuitOrDragMode(circuitOrDragMode);
}

// ---- channel display helpers ------------------------------------------------------------------

bool LogsDataPresenter::isEnumChannel(KavoriId id) const
{
    return m_enumChannels.contains(id);
}

QString LogsDataPresenter::enumChannelValue(KavoriId id, int value) const
{
    return m_enumIntToText.value(id).value(value);
}

double LogsDataPresenter::convertFromPreferred(KavoriId::Raw channelId, double preferredValue, int forceUnitsId) const
{
    if (!channelManager || forceUnitsId <= 0)
        return preferredValue;
    return channelManager->convertFromPreferred(channelId, preferredValue, forceUnitsId);
}

double LogsDataPresenter::convertToDisplayUnit(KavoriId::Raw channelId, double value) const
{
    const std::optional<ConversionFactors> factors = channelManager ? channelManager->displayUnitConversion(channelId)
                                                                    : std::nullopt;
    return factors ? factors->convert(value) : value;
}

QString LogsDataPresenter::unitsForDisplay(KavoriId::Raw channelId, int forceUnitsId) const
{
    return channelManager ? channelManager->unitsForDisplay(channelId, forceUnitsId) : QString();
}

int LogsDataPresenter::decPlacesForDisplay(KavoriId::Raw channelId, int forceUnitsId) const
{
    return channelManager ? channelManager->decPlacesForDisplay(channelId, forceUnitsId) : 0;
}

int LogsDataPresenter::getDecimalPlacesForChannelID(KavoriId::Raw channelID) const
{
    return m_channelProperties.value(KavoriId(channelID)).decPlaces;
}

QVariantList LogsDataPresenter::cursorChannelValuesBySection(KavoriId channelId) const
{
    const auto channel = m_allCursorMeasurements.constFind(channelId);
    if (channel == m_allCursorMeasurements.cend() || m_sectionLapIds.isEmpty())
        return {};
    const int last = m_sectionLapIds.lastKey();
    if (last < 0)
        return {};
    QVariantList values(last + 1, QVariant(AnalysisTypes::kNaN));
    for (auto lap = channel->cbegin(); lap != channel->cend(); ++lap) {
        const auto marker = m_selectedLapMarkers.constFind(lap.key());
        if (lap->isEmpty() || marker == m_selectedLapMarkers.cend() || *marker < 0 || *marker > last)
            continue;
        values[*marker] = lap->first();
    }
    return values;
}

double LogsDataPresenter::cursorDeltaValue(KavoriId channelId) const
{
    return m_dualCursorMode ? m_secondaryCursorValues.value(channelId, 0.0) : 0.0;
}

// ---- cursors ------------------------------------------------------------------------------------

void LogsDataPresenter::queueCursorPosition(int cursorIndex, LogXValue x)
{
    m_worker.setNewCursorPosition(cursorIndex, x);
}

void LogsDataPresenter::storeCursorPosition(LogXValue x, bool deferSignal, bool silent)
{
    if (x == m_cursorPosition)
        return;
    m_cursorPosition = x;
    if (!m_cursorPositions.isEmpty())
        m_cursorPositions[0] = x;
    if (!silent)
        announceCursorPosition(deferSignal);
}

void LogsDataPresenter::announceCursorPosition(bool deferred)
{
    if (deferred) {
        m_cursorSignalTimer->start();
        return;
    }
    m_cursorSignalTimer->stop();
    emit cursorPositionChanged(m_cursorPosition);
}

void LogsDataPresenter::placeCursor(LogXValue x, bool deferSignal)
{
    const bool panned = x < navigationLeftX() || x > navigationRightX();
    if (panned)
        panVisibleWindow(x - m_cursorPosition);
    storeCursorPosition(x, deferSignal, panned);
}

void LogsDataPresenter::requestCursorMove(int cursorIndex, LogXValue x)
{
    if (std::isnan(x)) {
        queueCursorPosition(cursorIndex, x);
        return;
    }
    m_pendingCursorIndex = cursorIndex;
    m_pendingCursorPosition = x;
    m_cursorPending = true;
    m_cursorFlushTimer->start();
    pushPendingCursorIfDue();
}

void LogsDataPresenter::pushPendingCursorIfDue()
{
    if (m_cursorPending && claimThrottledSend(m_lastCursorPushMs, 50))
        pushPendingCursor();
}

void LogsDataPresenter::pushPendingCursor()
{
    queueCursorPosition(m_pendingCursorIndex, m_pendingCursorPosition);
    m_cursorPending = false;
}

void LogsDataPresenter::flushPendingCursor()
{
    m_cursorFlushTimer->stop();
    m_lastCursorPushMs = 0;
    if (m_cursorPending)
        pushPendingCursor();
    announceCursorPosition(false);
}

void LogsDataPresenter::cursorFlushTimeout()
{
    flushPendingCursor();
}

void LogsDataPresenter::moveCursor(double newPosition)
{
    if (!std::isnan(newPosition)) {
        storeCursorPosition(newPosition, false, false);
        // A drag sends every position at once; a report of an older one must not pull it back.
        m_cursorFlushTimer->start();
    }
    queueCursorPosition(0, newPosition);
}

void LogsDataPresenter::moveCursorByDataXDelta(double delta)
{
    const LogXValue x = m_cursorPosition + delta;
    placeCursor(x, true);
    requestCursorMove(0, x);
}

void LogsDataPresenter::moveCursorAbsolutePanOnExtremeties(double moveFraction)
{
    placeCursor(moveFraction, false);
    requestCursorMove(0, moveFraction);
}

void LogsDataPresenter::moveCursorRelativePanOnExtremeties(double moveFraction)
{
    moveCursorAbsolutePanOnExtremeties(m_cursorPosition + (navigationRightX() - navigationLeftX()) * moveFraction);
}

void LogsDataPresenter::moveCursorPixelLeft()
{
    if (!std::isnan(m_xValuePerPixel))
        moveCursorAbsolutePanOnExtremeties(m_cursorPosition - m_xValuePerPixel);
}

void LogsDataPresenter::moveCursorPixelRight()
{
    if (!std::isnan(m_xValuePerPixel))
        moveCursorAbsolutePanOnExtremeties(m_cursorPosition + m_xValuePerPixel);
}

void LogsDataPresenter::moveCursorToPreviousDataPoint()
{
    if (!m_referenceCursorsInformation.isEmpty())
        moveCursorAbsolutePanOnExtremeties(m_referenceCursorsInformation.first().previousSampleX);
}

void LogsDataPresenter::moveCursorToNextDataPoint()
{
    if (!m_referenceCursorsInformation.isEmpty())
        moveCursorAbsolutePanOnExtremeties(m_referenceCursorsInformation.first().nextSampleX);
}

void LogsDataPresenter::moveSecondaryCursorToPrimary()
{
    if (!m_dualCursorMode)
        return;
    queueCursorPosition(1, m_cursorPositions.isEmpty() ? m_cursorPosition : m_cursorPositions.first());
}

void LogsDataPresenter::swapPrimaryAndSecondaryCursors()
{
    if (m_dualCursorMode)
        m_worker.swapCursorWithPrimary(1);
}

void LogsDataPresenter::toggleDualCursorMode()
{
    if (!m_dualCursorMode) {
        // Before the first report after a reference lap opens the list may be shorter.
        if (m_cursorPositions.size() < 2)
            m_cursorPositions = {m_cursorPosition, m_cursorPosition};
        else
            m_cursorPositions[1] = m_cursorPositions[0];
        queueCursorPosition(1, m_cursorPositions[0]);
    }
    m_dualCursorMode = !m_dualCursorMode;
    emit dualCursorModeChanged(m_dualCursorMode);
}

void LogsDataPresenter::cursorMeasurementsUpdated(
    const QList<CursorInformation> &referenceCursorsInformation,
    const ChannelIDToLapIDToMultipleCursorsLogYValues &allCursorMeasurements)
{
    // A local move still being throttled: the report may describe an older position.
    const bool moving = m_cursorFlushTimer->isActive();
    if (referenceCursorsInformation.size() >= 2)
        m_secondaryCursorValues = referenceCursorsInformation.at(1).differences;
    if (!referenceCursorsInformation.isEmpty()) {
        const CursorInformation &primary = referenceCursorsInformation.first();
        store(m_cursorPositionLapTime, primary.lapElapsedTime, &LogsDataPresenter::cursorPositionLapTimeChanged);
        store(m_cursorPositionLapDistance, primary.lapElapsedDistance,
              &LogsDataPresenter::cursorPositionLapDistanceChanged);
        store(m_cursorPositionLapName, primary.lapLabel, &LogsDataPresenter::cursorPositionLapNameChanged);
        store(m_cursorPositionSectorTime, primary.sectorElapsedTime,
              &LogsDataPresenter::cursorPositionSectorTimeChanged);
        store(m_cursorPositionSectorDistance, primary.sectorElapsedDistance,
              &LogsDataPresenter::cursorPositionSectorDistanceChanged);
        store(m_cursorPositionSectorName, primary.sectorLabel, &LogsDataPresenter::cursorPositionSectorNameChanged);
        store(m_cursorPositionSessionTime, primary.offsetTime, &LogsDataPresenter::cursorPositionSessionTimeChanged);
        store(m_cursorPositionSessionDistance, primary.offsetDistance,
              &LogsDataPresenter::cursorPositionSessionDistanceChanged);
        if (!moving) {
            QList<LogXValue> positions;
            positions.reserve(referenceCursorsInformation.size());
            for (const CursorInformation &cursor : referenceCursorsInformation)
                positions.append(cursor.position);
            m_cursorPositions = positions;
            if (primary.positionsSwapped) {
                m_cursorPosition = m_cursorPositions.first();
                emit cursorPositionChanged(m_cursorPosition);
            }
        }
    }
    m_allCursorMeasurements = allCursorMeasurements;
    m_referenceCursorsInformation = referenceCursorsInformation;
    updateVisibleWindowExportable();
    emit cursorMeasurementsChanged();
    if (!moving)
        emit cursorPositionsChanged(m_cursorPositions);
}

QString LogsDataPresenter::formatCursorNumber(KavoriId::Raw channelID, double value, int forceUnitsId) const
{
    int decimals = 0;
    if (forceUnitsId <= 0) {
        decimals = getDecimalPlacesForChannelID(channelID);
    } else {
        if (!std::isnan(value))
            value = convertFromPreferred(channelID, value, forceUnitsId);
        decimals = decPlacesForDisplay(channelID, forceUnitsId);
    }
    return QString::number(value, 'f', decimals);
}

QString LogsDataPresenter::formattedCursorChannelValue(KavoriId::Raw channelID, LapType lapType, int forceUnitsId) const
{
    const KavoriId id(channelID);
    const auto channel = m_allCursorMeasurements.constFind(id);
    if (channel == m_allCursorMeasurements.cend())
        return {};
    const QList<double> *values = nullptr;
    for (auto lap = channel->cbegin(); lap != channel->cend(); ++lap) {
        if (lap->isEmpty())
            continue;
        const auto marker = m_selectedLapMarkers.constFind(lap.key());
        if (marker != m_selectedLapMarkers.cend() && *marker == lapType) {
            values = &lap.value();
            break;
        }
    }
    if (!values)
        return QStringLiteral("N/A");
    const double value = values->first();
    if (isEnumChannel(id)) {
        // Casting a NaN or a value beyond int to int is undefined: such a value names no text.
        const double whole = std::trunc(value);
        if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
            return {};
        return enumChannelValue(id, static_cast<int>(whole));
    }
    return formatCursorNumber(channelID, value, forceUnitsId);
}

QString LogsDataPresenter::formattedCursorDeltaValue(KavoriId::Raw channelID, int forceUnitsId) const
{
    return formatCursorNumber(channelID, cursorDeltaValue(KavoriId(channelID)), forceUnitsId);
}

double LogsDataPresenter::cursorChannelValueForRef(int channelId) const
{
    const QVariantList values = cursorChannelValuesBySection(KavoriId(static_cast<KavoriId::Raw>(channelId)));
    return values.isEmpty() ? AnalysisTypes::kNaN : values.first().toDouble();
}

// ---- export -------------------------------------------------------------------------------------

void LogsDataPresenter::updateVisibleWindowExportable()
{
    bool exportable = m_xAxisMode == XAxis::Time && !m_referenceCursorsInformation.isEmpty();
    if (exportable) {
        const CursorInformation &primary = m_referenceCursorsInformation.first();
        exportable = std::isfinite(primary.position - primary.logTime);
    }
    store(m_visibleWindowExportable, exportable, &LogsDataPresenter::visibleWindowExportableChanged);
}

void LogsDataPresenter::refreshExportChannels()
{
    m_exportChannelModel.setChannels(m_loggedChannels, m_channelProps);
}

void LogsDataPresenter::exportLog(const QString &path, int format, bool wholeLog, const QList<KavoriId::Raw> &channels)
{
    if (path.isEmpty())
        return;
    const QUrl url(path, QUrl::TolerantMode);
    const QString file = url.isLocalFile() ? url.toLocalFile() : path;
    // The model takes reference-log time stamps. NaN for both ends asks it for the whole log; the
    // visible window is in x units, which become time stamps only in time mode, by the reference
    // cursor's own offset between its x and its time in the log.
    double start = AnalysisTypes::kNaN;
    double end = AnalysisTypes::kNaN;
    if (!wholeLog) {
        if (!m_visibleWindowExportable) {
            emit exportFinished(false, tr("The visible window can be exported in time mode only."));
            return;
        }
        const CursorInformation &primary = m_referenceCursorsInformation.first();
        const double offset = primary.position - primary.logTime;
        start = navigationLeftX() - offset;
        end = navigationRightX() - offset;
    }
    QList<KavoriId> ids;
    ids.reserve(channels.size());
    for (KavoriId::Raw raw : channels)
        ids.append(KavoriId(raw));
    m_worker.exportReferenceLog(format, start, end, ids, file);
}

// ---- visible window and navigation --------------------------------------------------------------

MonotonicDouble::Stamp LogsDataPresenter::steadyStamp() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
}

std::pair<LogXValue, LogXValue> LogsDataPresenter::clampVisibleWindow(LogXValue left, LogXValue right) const
{
    if (std::isnan(left))
        left = m_leftXBoundary;
    if (std::isnan(right))
        right = m_rightXBoundary;
    const double minimumWidth = m_xAxisScaleFactor * 0.0125;
    double width = right - left;
    if (minimumWidth > width) {
        left = (left + right) * 0.5 - minimumWidth * 0.5;
        right = left + minimumWidth;
        width = minimumWidth;
    }
    if (m_leftXBoundary > left) {
        left = m_leftXBoundary;
        right = m_leftXBoundary + width;
    }
    if (right > m_rightXBoundary) {
        right = m_rightXBoundary;
        // A window wider than the range shows the whole range, wherever it started.
        left = std::max(m_rightXBoundary - width, m_leftXBoundary);
    }
    return {left, right};
}

void LogsDataPresenter::publishVisibleWindow(LogXValue left, LogXValue right)
{
    set_navigationLeftX(left);
    set_navigationRightX(right);
    set_navigationWidthX(right - left);
    m_viewportLeftX = left;
    m_viewportRightX = right;
    m_viewportSignalTimer->start();
}

void LogsDataPresenter::requestVisibleWindow(LogXValue leftX, LogXValue rightX)
{
    const auto [left, right] = clampVisibleWindow(leftX, rightX);
    publishVisibleWindow(left, right);
    m_pendingNavigationLeftX = left;
    m_pendingNavigationRightX = right;
    m_navigationPending = true;
    m_navigationFlushTimer->start();
    navigationGesturePush();
}

void LogsDataPresenter::navigationGesturePush()
{
    if (!m_navigationGestureTimer->isActive() || !m_navigationPending
        || !claimThrottledSend(m_lastNavigationPushMs, 300))
        return;
    sendDataRequest();
    m_navigationPending = false;
    m_navigationFlushTimer->start();
}

void LogsDataPresenter::navigationGestureTick()
{
    // The timer is single-shot; while the gesture lasts it ticks every interval.
    m_navigationGestureTimer->start();
    navigationGesturePush();
}

void LogsDataPresenter::sendDataRequest()
{
    m_requestedIntervalLeftX = m_pendingNavigationLeftX;
    m_requestedIntervalRightX = m_pendingNavigationRightX;
    m_worker.selectDataInterval(m_pendingNavigationLeftX, m_pendingNavigationRightX, 1000u);
    // The window not yet announced waits for the bars just asked for: announced now, it would
    // start a frame of the old bars that the new ones make stale, and theirs would wait behind it.
    if (m_viewportSignalTimer->isActive()) {
        m_viewportSignalTimer->stop();
        m_viewportHoldTimer->start();
    }
}

void LogsDataPresenter::announceViewport()
{
    m_viewportSignalTimer->stop();
    m_viewportHoldTimer->stop();
    emit navigationViewportChanged(m_viewportLeftX, m_viewportRightX, m_viewportRightX - m_viewportLeftX);
}

void LogsDataPresenter::announceHeldViewport()
{
    if (m_viewportHoldTimer->isActive())
        announceViewport();
}

void LogsDataPresenter::applyVisibleWindow(LogXValue leftX, LogXValue rightX)
{
    m_navigationFlushTimer->stop();
    m_requestedIntervalLeftX = AnalysisTypes::kNaN;
    m_requestedIntervalRightX = AnalysisTypes::kNaN;
    publishVisibleWindow(leftX, rightX);
}

void LogsDataPresenter::applyStampedVisibleWindow(const MonotonicDouble &leftX, const MonotonicDouble &rightX)
{
    if (m_navigationFlushTimer->isActive())
        return;
    bool changed = update_if_newer_navigationLeftX(leftX);
    changed = update_if_newer_navigationRightX(rightX) || changed;
    changed = update_if_newer_navigationWidthX(MonotonicDouble(rightX.value() - leftX.value(), leftX.stamp()))
        || changed;
    if (!changed)
        return;
    m_viewportLeftX = m_navigationLeftX.value();
    m_viewportRightX = m_navigationRightX.value();
    m_viewportSignalTimer->start();
}

void LogsDataPresenter::setVisibleWindowLeftAndRight(LogXValue leftX, LogXValue rightX)
{
    requestVisibleWindow(leftX, rightX);
}

void LogsDataPresenter::setVisibleWindow(LogXValue centreX, LogXValue width)
{
    requestVisibleWindow(centreX - width * 0.5, centreX + width * 0.5);
}

void LogsDataPresenter::setVisibleWindowCentre(LogXValue centreX)
{
    const double half = (navigationRightX() - navigationLeftX()) * 0.5;
    requestVisibleWindow(centreX - half, centreX + half);
}

void LogsDataPresenter::panVisibleWindow(LogXValue distance)
{
    requestVisibleWindow(navigationLeftX() + distance, navigationRightX() + distance);
}

void LogsDataPresenter::panVisibleWindowRelative(double fractionOfVisible)
{
    const double d = (navigationRightX() - navigationLeftX()) * fractionOfVisible;
    requestVisibleWindow(navigationLeftX() + d, navigationRightX() + d);
}

void LogsDataPresenter::zoomVisibleWindow(double factor)
{
    setVisibleWindow((navigationLeftX() + navigationRightX()) * 0.5, (navigationRightX() - navigationLeftX()) * factor);
}

void LogsDataPresenter::zoomVisibleWindowAboutDataX(double factor, double dataX)
{
    if (std::isnan(dataX) || !(factor > 0))
        return;
    const double l = navigationLeftX();
    const double r = navigationRightX();
    // Before a log opens both ends are 0: the pivot's share of the width would be NaN.
    if (!std::isfinite(r - l) || r - l <= 0)
        return;
    const double pivot = (l <= dataX && dataX <= r) ? dataX : (l + r) * 0.5;
    const double width = (r - l) * factor;
    const double left = pivot - (pivot - l) / (r - l) * width;
    const double right = left + width;
    if (left >= right)
        return;
    const auto [clampedLeft, clampedRight] = clampVisibleWindow(left, right);
    requestVisibleWindow(clampedLeft, clampedRight);
}

void LogsDataPresenter::flushPendingNavigation()
{
    m_navigationFlushTimer->stop();
    if (!m_navigationPending)
        return;
    sendDataRequest();
    m_navigationPending = false;
}

void LogsDataPresenter::setNavigationGestureSustained(bool sustained)
{
    m_lastNavigationPushMs = 0;
    if (!sustained)
        m_navigationGestureTimer->stop();
    else if (!m_navigationGestureTimer->isActive())
        m_navigationGestureTimer->start();
}

void LogsDataPresenter::navigationFlushTimeout()
{
    flushPendingNavigation();
    purgeStalePendingLapBars();
    if (!m_pendingLapBars.isEmpty())
        scheduleLapBars();
}

bool LogsDataPresenter::navigationSettling() const
{
    return m_navigationFlushTimer->isActive() && !m_navigationGestureTimer->isActive();
}

void LogsDataPresenter::reportXValuePerPixel(LogXValue xPerPixel)
{
    if (std::isnan(xPerPixel) || xPerPixel <= 0)
        return;
    if (std::isnan(m_xValuePerPixel) || m_xValuePerPixel > xPerPixel)
        m_xValuePerPixel = xPerPixel;
    if (!sameValue(m_singlePixelXChangeApproximation, m_xValuePerPixel)) {
        m_singlePixelXChangeApproximation = m_xValuePerPixel;
        emit singlePixelXChangeApproximationChanged(m_singlePixelXChangeApproximation);
    }
}

void LogsDataPresenter::reportPlotDataAreaWidth(double px)
{
    if (std::isnan(px) || px <= 0 || px <= m_plotDataAreaWidthPx)
        return;
    m_plotDataAreaWidthPx = px;
    const int quantity = std::clamp(static_cast<int>(std::ceil(px / 128.0)) * 128, 512, 4096);
    if (quantity == m_linePlotBarsQuantity)
        return;
    m_linePlotBarsQuantity = quantity;
    m_worker.set_linePlotBarsQuantity(quantity);
}

void LogsDataPresenter::refreshAllPlotData()
{
    zoomVisibleWindow(1.0);
}

// ---- sections, laps, drag-race events, live offset preview -------------------------------------

bool LogsDataPresenter::sectionIsBeingDisplayed(int sectionIndex) const
{
    return m_sectionLapIds.contains(sectionIndex);
}

LapIdentifier LogsDataPresenter::lapIdOfSection(int sectionIndex) const
{
    return m_sectionLapIds.value(sectionIndex, LapIdentifier{QString(), 0});
}

void LogsDataPresenter::refreshSelectedSection()
{
    if (m_sectionLapIds.isEmpty() || m_sectionLapIds.contains(m_selectedSection))
        return;
    set_selectedSection(0);
}

void LogsDataPresenter::selectNextSection()
{
    if (m_sectionLapIds.isEmpty())
        return;
    for (auto it = m_sectionLapIds.keyBegin(); it != m_sectionLapIds.keyEnd(); ++it) {
        if (*it > m_selectedSection) {
            set_selectedSection(*it);
            return;
        }
    }
    set_selectedSection(0);
}

void LogsDataPresenter::selectPreviousSection()
{
    if (m_sectionLapIds.isEmpty())
        return;
    const QList<int> keys = m_sectionLapIds.keys();
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        if (*it < m_selectedSection) {
            set_selectedSection(*it);
            return;
        }
    }
    set_selectedSection(keys.last());
}

void LogsDataPresenter::selectSection(int section)
{
    if (m_sectionLapIds.contains(section))
        set_selectedSection(section);
}

LapIdentifier LogsDataPresenter::selectedSectionLap() const
{
    return lapIdOfSection(m_selectedSection);
}

void LogsDataPresenter::generateDragRaceEventsAtCursor()
{
    m_worker.generateDragRaceEventsAtCursor(selectedSectionLap());
}

void LogsDataPresenter::generateDragRaceEventsFromTriggerChannel()
{
    m_worker.generateDragRaceEventsFromTriggerChannel(selectedSectionLap());
}

void LogsDataPresenter::clearDragRaceEventsFromSelectedSection()
{
    m_worker.clearDragRaceEventsFromSelectedSection(selectedSectionLap());
}

void LogsDataPresenter::beginLiveOffsetPreview(int section)
{
    m_liveOffsetPreviewSection = section;
    m_liveOffsetPreviewDataDelta = 0;
    m_liveOffsetPreviewScrolls = section == 0;
    emit liveOffsetPreviewChanged(section);
}

void LogsDataPresenter::updateLiveOffsetPreviewDataDelta(double dataDelta)
{
    // A delta that is not a number would poison the sum and reach the model at the commit.
    if (m_liveOffsetPreviewSection < 0 || dataDelta == 0 || !std::isfinite(dataDelta))
        return;
    m_liveOffsetPreviewDataDelta += dataDelta;
    emit liveOffsetPreviewChanged(m_liveOffsetPreviewSection);
}

double LogsDataPresenter::liveOffsetPreviewFor(int section) const
{
    return section >= 0 && section == m_liveOffsetPreviewSection ? m_liveOffsetPreviewDataDelta : 0.0;
}

void LogsDataPresenter::resetLiveOffsetPreview()
{
    if (m_liveOffsetPreviewSection < 0) {
        m_liveOffsetPreviewDataDelta = 0;
        return;
    }
    const int section = m_liveOffsetPreviewSection;
    m_liveOffsetPreviewSection = -1;
    m_liveOffsetPreviewDataDelta = 0;
    m_liveOffsetPreviewScrolls = false;
    emit liveOffsetPreviewChanged(section);
}

void LogsDataPresenter::cancelLiveOffsetPreview()
{
    resetLiveOffsetPreview();
}

void LogsDataPresenter::commitLiveOffsetPreview()
{
    if (m_liveOffsetPreviewSection < 0)
        return;
    if (m_liveOffsetPreviewDataDelta == 0 || !m_sectionLapIds.contains(m_liveOffsetPreviewSection)) {
        resetLiveOffsetPreview();
        return;
    }
    const bool scrolls = m_liveOffsetPreviewScrolls;
    const double dataDelta = m_liveOffsetPreviewDataDelta;
    const double scale = (m_xAxisScaleFactor == 0 || std::isnan(m_xAxisScaleFactor)) ? 1.0 : m_xAxisScaleFactor;
    const double modelDelta = dataDelta / scale;
    const LapIdentifier lap = m_sectionLapIds.value(m_liveOffsetPreviewSection);
    shiftCachedLapData(lap, dataDelta);
    m_liveOffsetPreviewSection = -1;
    m_liveOffsetPreviewDataDelta = 0;
    m_liveOffsetPreviewScrolls = false;
    // The model answers the offset change with one report of this lap, shifted as the held data
    // already are: that report is skipped so the lap is not drawn twice over.
    m_lapsBarsUpdateToSkip = lap;
    m_eventPointsUpdateToSkip = lap;
    m_skipLapsBarsUpdate = true;
    m_skipEventPointsUpdate = true;
    if (scrolls)
        m_worker.changeLapOffsetByDeltaAndScroll(lap, modelDelta);
    else
        m_worker.changeLapOffsetByDelta(lap, modelDelta);
}

namespace {

void shiftBars(ChannelIDToSharedBars &channels, double dataDelta)
{
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        if (!*it)
            continue;
        if (it->use_count() > 1)
            *it = std::make_shared<Bars>(**it);
        for (LogBar &bar : **it)
            bar.moveBy(dataDelta);
    }
}

} // namespace

void LogsDataPresenter::shiftCachedLapData(const LapIdentifier &lapId, double dataDelta)
{
    if (dataDelta == 0)
        return;
    if (auto it = m_lapNormalFidelityBars.find(lapId); it != m_lapNormalFidelityBars.end())
        shiftBars(*it, dataDelta);
    if (auto it = m_lapFullFidelityBars.find(lapId); it != m_lapFullFidelityBars.end())
        shiftBars(*it, dataDelta);
    if (auto it = m_lapEventPoints.find(lapId); it != m_lapEventPoints.end()) {
        for (EventPoint &point : *it)
            point.x += dataDelta;
    }
}

// ---- plot data store ---------------------------------------------------------------------------

bool LogsDataPresenter::windowMatchesRequest(LogXValue leftX, LogXValue rightX) const
{
    if (std::isnan(leftX) || std::isnan(rightX) || std::isnan(m_requestedIntervalLeftX)
        || std::isnan(m_requestedIntervalRightX))
        return true;
    const double tolerance = std::max(1.0, std::abs(m_requestedIntervalRightX - m_requestedIntervalLeftX)) * 1e-9
        + 0.001;
    return std::abs(leftX - m_requestedIntervalLeftX) <= tolerance
        && std::abs(rightX - m_requestedIntervalRightX) <= tolerance;
}

void LogsDataPresenter::updateLapsBars(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                                       const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary,
                                       LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                                       const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated)
{
    PendingLapBars &entry = m_pendingLapBars[lapId];
    entry.normalEmpty = normalFidelityBars.isEmpty();
    entry.normalFidelityBars = normalFidelityBars;
    if (fullFidelityUpdated || entry.normalEmpty) {
        entry.fullFidelityUpdated = true;
        entry.fullFidelityBars = fullFidelityBars;
    }
    if (!std::isnan(leftX) && !std::isnan(rightX)) {
        entry.leftX = leftX;
        entry.rightX = rightX;
        entry.cursorPositions = cursorPositions;
        entry.windowValid = true;
    }
    if (!std::isnan(leftXBoundary))
        m_pendingLeftXBoundary = leftXBoundary;
    if (!std::isnan(rightXBoundary))
        m_pendingRightXBoundary = rightXBoundary;
    if (!navigationSettling())
        scheduleLapBars();
}

void LogsDataPresenter::scheduleLapBars()
{
    if (!m_lapBarsTimer) {
        m_lapBarsTimer = makeTimer(std::chrono::milliseconds(0));
        connect(m_lapBarsTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::applyPendingLapBars);
    }
    m_lapBarsTimer->start();
}

void LogsDataPresenter::adoptCursorPositions(const QList<LogXValue> &cursorPositions)
{
    // A local cursor move waits in the cursor throttle: the report's older cursors would pull the
    // cursor back mid-drag.
    if (cursorPositions.isEmpty() || (m_cursorFlushTimer && m_cursorFlushTimer->isActive()))
        return;
    set_cursorPosition(cursorPositions.first());
    set_cursorPositions(cursorPositions);
}

void LogsDataPresenter::applyPendingLapBars()
{
    if (m_pendingLapBars.isEmpty() || navigationSettling())
        return;

    bool windowChosen = false;
    bool staleDropped = false;
    LogXValue leftX = AnalysisTypes::kNaN;
    LogXValue rightX = AnalysisTypes::kNaN;
    QList<LogXValue> cursors;
    for (auto it = m_pendingLapBars.cbegin(); it != m_pendingLapBars.cend(); ++it) {
        if (!it->windowValid)
            continue;
        const bool reference = m_selectedLapMarkers.value(it.key(), -1) == 0;
        if (reference) {
            leftX = it->leftX;
            rightX = it->rightX;
            cursors = it->cursorPositions;
            windowChosen = true;
            break;
        }
        if (!windowChosen) {
            leftX = it->leftX;
            rightX = it->rightX;
            windowChosen = true;
        }
    }
    if (windowChosen && !windowMatchesRequest(leftX, rightX)) {
        // The bars belong to a window already left; a lap's removal does not, and still holds.
        m_pendingLapBars.removeIf([](const auto &entry) { return !entry.value().normalEmpty; });
        if (m_pendingLapBars.isEmpty())
            return;
        windowChosen = false;
        staleDropped = true;
    }

    bool normalChanged = false;
    bool fullChanged = false;
    for (auto it = m_pendingLapBars.cbegin(); it != m_pendingLapBars.cend(); ++it) {
        if (m_skipLapsBarsUpdate && !it->normalEmpty && it.key() == m_lapsBarsUpdateToSkip) {
            m_lapsBarsUpdateToSkip = LapIdentifier{QString(), 0};
            m_skipLapsBarsUpdate = false;
            continue;
        }
        normalChanged = true;
        if (it->normalEmpty) {
            m_lapNormalFidelityBars.remove(it.key());
            m_lapFullFidelityBars.remove(it.key());
            fullChanged = true;
            continue;
        }
        m_lapNormalFidelityBars.insert(it.key(), it->normalFidelityBars);
        if (it->fullFidelityUpdated) {
            if (it->fullFidelityBars.isEmpty())
                m_lapFullFidelityBars.remove(it.key());
            else
                m_lapFullFidelityBars.insert(it.key(), it->fullFidelityBars);
            fullChanged = true;
        }
    }
    m_pendingLapBars.clear();
    if (!normalChanged && !windowChosen)
        return;

    // Boundaries that came with a dropped window wait for the reports of the current one.
    if (!staleDropped && !std::isnan(m_pendingLeftXBoundary)) {
        m_leftXBoundary = m_pendingLeftXBoundary;
        m_pendingLeftXBoundary = AnalysisTypes::kNaN;
    }
    if (!staleDropped && !std::isnan(m_pendingRightXBoundary)) {
        m_rightXBoundary = m_pendingRightXBoundary;
        m_pendingRightXBoundary = AnalysisTypes::kNaN;
    }
    if (windowChosen && !m_navigationFlushTimer->isActive()) {
        const MonotonicDouble::Stamp stamp = steadyStamp();
        applyStampedVisibleWindow(MonotonicDouble(leftX, stamp), MonotonicDouble(rightX, stamp));
        adoptCursorPositions(cursors);
    }
    m_xValuePerPixel = AnalysisTypes::kNaN;
    if (windowChosen)
        emit visibleAreaChanged(leftX, rightX, rightX - leftX);
    if (normalChanged) {
        announceHeldViewport();
        emit normalFidelityBarsChanged(-1);
        if (fullChanged)
            emit fullFidelityBarsChanged(-1);
    }
}

void LogsDataPresenter::purgeStalePendingLapBars()
{
    for (auto it = m_pendingLapBars.begin(); it != m_pendingLapBars.end();) {
        if (!it->windowValid || windowMatchesRequest(it->leftX, it->rightX)) {
            ++it;
        } else if (it->normalEmpty) {
            // A removal outlives its window: keep it, without the stale window.
            it->windowValid = false;
            it->cursorPositions.clear();
            ++it;
        } else {
            it = m_pendingLapBars.erase(it);
        }
    }
    if (m_pendingLapBars.isEmpty() && m_lapBarsTimer && m_lapBarsTimer->isActive())
        m_lapBarsTimer->stop();
}

void LogsDataPresenter::barsUpdated(const ChannelIDToLapIDBars &normalFidelityBars,
                                    const ChannelIDToLapIDBars &fullFidelityBars, LogXValue leftXBoundary,
                                    LogXValue rightXBoundary, const MonotonicDouble &leftX,
                                    const MonotonicDouble &rightX, const QList<LogXValue> &cursorPositions)
{
    if (!windowMatchesRequest(leftX.value(), rightX.value()))
        return;
    m_normalFidelityBars = normalFidelityBars;
    m_fullFidelityBars = fullFidelityBars;
    if (!std::isnan(leftXBoundary))
        m_leftXBoundary = leftXBoundary;
    if (!std::isnan(rightXBoundary))
        m_rightXBoundary = rightXBoundary;
    if (navigationSettling())
        return;
    if (!m_navigationFlushTimer->isActive()) {
        applyStampedVisibleWindow(leftX, rightX);
        if (!(m_cursorFlushTimer && m_cursorFlushTimer->isActive())) {
            if (!cursorPositions.isEmpty())
                set_cursorPosition(cursorPositions.first());
            set_cursorPositions(cursorPositions);
        }
    }
    m_xValuePerPixel = AnalysisTypes::kNaN;
    announceHeldViewport();
    emit normalFidelityBarsChanged(-1);
    emit visibleAreaChanged(leftX.value(), rightX.value(), rightX.value() - leftX.value());
}

void LogsDataPresenter::previewsUpdated(const ChannelIDToLapIDBars &previews)
{
    m_previewBars = previews;
    emit previewBarsChanged();
}

void LogsDataPresenter::updateEventPoints(const LapIdentifier &lapId, const QList<EventPoint> &eventPoints,
                                          const ChannelIdToProperties &eventProperties)
{
    if (m_skipEventPointsUpdate && !eventPoints.isEmpty() && lapId == m_eventPointsUpdateToSkip) {
        m_eventPointsUpdateToSkip = LapIdentifier{QString(), 0};
        m_skipEventPointsUpdate = false;
        return;
    }
    if (eventPoints.isEmpty()) {
        m_lapEventPoints.remove(lapId);
        m_lapEventProperties.remove(lapId);
    } else {
        m_lapEventPoints.insert(lapId, eventPoints);
        m_lapEventProperties.insert(lapId, eventProperties);
    }
    const auto marker = m_selectedLapMarkers.constFind(lapId);
    if (marker != m_selectedLapMarkers.cend())
        emit eventPointsChanged(*marker);
}

// ---- plot accessors ----------------------------------------------------------------------------

namespace {

const Bars *sharedBarsOf(const QMap<LapIdentifier, ChannelIDToSharedBars> &laps, KavoriId channel,
                         const LapIdentifier &lap, const Bars *empty)
{
    const auto lapIt = laps.constFind(lap);
    if (lapIt == laps.cend())
        return empty;
    const auto channelIt = lapIt->constFind(channel);
    if (channelIt == lapIt->cend() || !*channelIt)
        return empty;
    return channelIt->get();
}

const CarPathCoordinate kNaNCarPathPoint{AnalysisTypes::kNaN, AnalysisTypes::kNaN, AnalysisTypes::kNaN,
                                         AnalysisTypes::kNaN};

CarPathCoordinate interpolateCarPath(const QList<double> &xs, const QList<CarPathCoordinate> &points, double x)
{
    const qsizetype count = std::min(xs.size(), points.size());
    if (count == 0)
        return kNaNCarPathPoint;
    const auto upper = std::upper_bound(xs.cbegin(), xs.cbegin() + count, x);
    if (upper == xs.cbegin() + count)
        return kNaNCarPathPoint;
    const qsizetype b = upper - xs.cbegin();
    if (b == 0)
        return points.first();
    const qsizetype a = b - 1;
    const CarPathCoordinate &pa = points.at(a);
    const CarPathCoordinate &pb = points.at(b);
    const double span = xs.at(b) - xs.at(a);
    const double t = span == 0 ? 0.0 : (x - xs.at(a)) / span;
    auto lerp = [t](double u, double v) { return u + (v - u) * t; };
    double ha = pa.heading;
    double hb = pb.heading;
    // Headings wrap: 350 and 10 are 20 degrees apart, so the way between them passes 0.
    if (std::abs(ha - hb) > 180) {
        if (ha < hb)
            ha += 360;
        else
            hb += 360;
    }
    return {lerp(pa.latitude, pb.latitude), lerp(pa.longitude, pb.longitude), lerp(pa.altitude, pb.altitude),
            std::fmod(lerp(ha, hb), 360.0)};
}

} // namespace

const Bars *LogsDataPresenter::barsForFileAndChannel(KavoriId channel, const LapIdentifier &lap) const
{
    return sharedBarsOf(m_lapNormalFidelityBars, channel, lap, &m_emptyBars);
}

const Bars *LogsDataPresenter::valueForFileAndChannel(KavoriId channel, const LapIdentifier &lap) const
{
    return sharedBarsOf(m_lapFullFidelityBars, channel, lap, &m_emptyBars);
}

const Bars *LogsDataPresenter::barsForSectionAndChannel(KavoriId channel, int section) const
{
    const auto lap = m_sectionLapIds.constFind(section);
    if (lap == m_sectionLapIds.cend())
        return &m_emptyBars;
    return sharedBarsOf(m_lapNormalFidelityBars, channel, *lap, &m_emptyBars);
}

QList<KavoriId> LogsDataPresenter::previewChannelIds() const
{
    return m_previewBars.keys();
}

QMap<LapIdentifier, SharedBars> LogsDataPresenter::previewBarsForChannel(KavoriId channel) const
{
    return m_previewBars.value(channel);
}

QList<EventPoint> LogsDataPresenter::eventPointsForSection(int section) const
{
    const auto lap = m_sectionLapIds.constFind(section);
    return lap == m_sectionLapIds.cend() ? QList<EventPoint>() : m_lapEventPoints.value(*lap);
}

ChannelIdToProperties LogsDataPresenter::eventPropertiesForSection(int section) const
{
    const auto lap = m_sectionLapIds.constFind(section);
    return lap == m_sectionLapIds.cend() ? ChannelIdToProperties() : m_lapEventProperties.value(*lap);
}

QList<CarPathCoordinate> LogsDataPresenter::referenceLapCarPath() const
{
    return m_carPathSpatialCoordinates.value(m_referenceLapID);
}

std::span<const CarPathCoordinate> LogsDataPresenter::visibleCarPathForSection(int section) const
{
    LapIdentifier lap = m_referenceLapID;
    if (section != 0) {
        const auto it = m_sectionLapIds.constFind(section);
        if (it == m_sectionLapIds.cend())
            return {};
        lap = *it;
    }
    const auto xsIt = m_carPathTemporalCoordinates.constFind(lap);
    const auto pointsIt = m_carPathSpatialCoordinates.constFind(lap);
    if (xsIt == m_carPathTemporalCoordinates.cend() || pointsIt == m_carPathSpatialCoordinates.cend() || xsIt->isEmpty()
        || pointsIt->isEmpty())
        return {};
    const QList<double> &xs = *xsIt;
    const QList<CarPathCoordinate> &points = *pointsIt;
    const qsizetype count = points.size();
    const double left = navigationLeftX();
    const double right = navigationRightX();
    if (std::isnan(left) || std::isnan(right) || !(left < right))
        return {points.constData(), static_cast<std::size_t>(count)};
    const auto firstAbove = std::upper_bound(xs.cbegin(), xs.cend(), left);
    qsizetype first = firstAbove == xs.cend() ? 0 : firstAbove - xs.cbegin();
    if (first > 0)
        --first;
    const auto lastAbove = std::upper_bound(xs.cbegin(), xs.cend(), right);
    const qsizetype last = lastAbove == xs.cend() ? xs.size() - 1 : lastAbove - xs.cbegin();
    if (first < 0 || last < 0 || first >= count)
        return {};
    const qsizetype end = std::min(count, last + 1);
    if (first >= end)
        return {};
    return {points.constData() + first, static_cast<std::size_t>(end - first)};
}

QList<QList<CarPathCoordinate>> LogsDataPresenter::carPathCoordinatesAtCursors() const
{
    QList<QList<CarPathCoordinate>> rows;
    for (int section = 0; section < 3; ++section) {
        QList<CarPathCoordinate> row;
        const auto lap = m_sectionLapIds.constFind(section);
        if (lap == m_sectionLapIds.cend() || m_cursorPositions.isEmpty()) {
            row.append(kNaNCarPathPoint);
        } else {
            const QList<double> xs = m_carPathTemporalCoordinates.value(*lap);
            const QList<CarPathCoordinate> points = m_carPathSpatialCoordinates.value(*lap);
            for (LogXValue x : m_cursorPositions)
                row.append(interpolateCarPath(xs, points, x));
        }
        rows.append(row);
    }
    return rows;
}

QList<RaceMilestoneInformation> LogsDataPresenter::raceMilestonesForFile(const QString &pathAndFilename) const
{
    return m_fileRaceMilestones.value(pathAndFilename);
}

void LogsDataPresenter::requestLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                             int generation, quintptr requesterId)
{
    if (channels.isEmpty() || lapIds.isEmpty())
        return;
    m_worker.computeLapMatrixBars(channels, lapIds, generation, requesterId);
}
