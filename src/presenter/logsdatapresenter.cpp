#include "logsdatapresenter.h"

#include "analysislogging.h"
#include "channellistmodelold.h"
#include "channelmanager.h"
#include "channelvaluelistmodel.h"
#include "filesystemmodel.h"
#include "settingspresenter.h"
#include "toastmanager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStringListModel>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kToastShortMs = 4000;
constexpr int kToastLongMs = 8000;
constexpr std::chrono::milliseconds kPlaybackInterval{25};
// Playback moves the cursor this many x units (log microseconds) per millisecond.
constexpr qint64 kPlaybackXPerMs = 1000;

const QStringList &logFileNameFilters()
{
    static const QStringList filters{QStringLiteral("*.klo"), QStringLiteral("*.klf"), QStringLiteral("*.cvl")};
    return filters;
}

// Equality of the set_ rule: exact, so a NaN always differs; a list that shares its storage with
// the held one is the same list without its elements being looked at.
template <typename T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}

template <typename T>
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

QMetaMethod findMethod(const QMetaObject *meta, const char *name, QMetaMethod::MethodType type)
{
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == type && method.name() == name)
            return method;
    }
    return {};
}

QMetaMethod findReceiver(const QMetaObject *meta, const char *name)
{
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == name
            && (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Signal))
            return method;
    }
    return {};
}

} // namespace

LogsDataPresenter::LogsDataPresenter(SettingsPresenter *settings, QObject *model, Clock &clock,
                                     TimerFactory makeTimer)
    : QObject(nullptr),
      m_logsDataModel(model),
      m_clock(clock),
      m_makeTimer(std::move(makeTimer)),
      m_settingsPresenter(settings)
{
    const MonotonicDouble::Stamp stamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
    m_navigationLeftX = MonotonicDouble(0, stamp);
    m_navigationRightX = MonotonicDouble(0, stamp);
    m_navigationWidthX = MonotonicDouble(0, stamp);
    m_units = new QStringListModel(this);
    m_playbackTimer = this->makeTimer(kPlaybackInterval);

    connectReport("loadingProgressChanged", "onLoadingProgressChanged", Qt::QueuedConnection);
    connectReport("loadingOrClosingChanged", "onLoadingOrClosingChanged", Qt::QueuedConnection);
    connectReport("loadingOrClosingChanged", "onLoadingOrClosingRefresh", Qt::AutoConnection);
    connectToModel(this, "selectedSectionChanged", "set_selectedSection", Qt::QueuedConnection);
    connectReport("circuitOrDragModeChanged", "onCircuitOrDragModeChanged", Qt::QueuedConnection);

    m_channelValues = new ChannelValueListModel(this, this);
    m_channelValueListModel = m_channelValues;
    emit channelValueListModelChanged(m_channelValueListModel);
    connect(&m_channelModsModel, &ChannelModsModel::channelOverlayEdited, this, &LogsDataPresenter::setChannelOverlay);
    connect(&m_channelModsModel, &ChannelModsModel::notesEdited, this, &LogsDataPresenter::setLogNotes);
    connectReport("channelOverlaySnapshotReady", "onChannelOverlaySnapshotReady", Qt::QueuedConnection);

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
    auto mapRoot = [this](const QString &path) {
        set_fileSystemRootIndex(QPersistentModelIndex(m_filesFilter->mapFromSource(m_files->index(path, 0))));
    };
    connect(m_files, &QFileSystemModel::rootPathChanged, this, mapRoot);
    connect(m_files, &QFileSystemModel::directoryLoaded, this, [this, mapRoot](const QString &) {
        if (m_settingsPresenter)
            m_filesFilter->sort(m_settingsPresenter->fileSortColumn(),
                                m_settingsPresenter->fileSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The filter, which follows its source only when asked, loses the root's place while the
        // folders above it are listed: find it again once they are.
        mapRoot(m_files->rootPath());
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
    connectReport("cursorMeasurementsUpdate", "cursorMeasurementsUpdated", Qt::QueuedConnection);
    connectReport("mathCompileMessagesChanged", "onMathCompileMessagesChanged", Qt::QueuedConnection);
    connectReport("sessionConstantsChanged", "onSessionConstantsChanged", Qt::QueuedConnection);
    connect(&m_sessionConstantsModel, &SessionConstantsModel::overrideChanged, this,
            [this](KavoriId::Raw channelId, double value, bool isOverride) {
                if (isOverride)
                    callModel("setConstantOverride", Q_ARG(KavoriId::Raw, channelId), Q_ARG(double, value));
                else
                    callModel("clearConstantOverride", Q_ARG(KavoriId::Raw, channelId));
            });
    connect(&m_sessionConstantsModel, &SessionConstantsModel::allOverridesCleared, this,
            [this] { callModel("clearAllConstantOverrides"); });
    connectReport("exportProgress", "exportProgress", Qt::QueuedConnection);
    connectReport("exportFinished", "exportFinished", Qt::QueuedConnection);
    connectReport("referenceLapChanged", "onReferenceLapChanged", Qt::AutoConnection);
    connectReport("logLoaded", "onLogLoaded", Qt::QueuedConnection);
    connectReport("fileSummariesChanged", "onFileSummariesChanged", Qt::AutoConnection);
    if (m_settingsPresenter) {
        connectToModel(m_settingsPresenter, "circuitSpeedChannelIdChanged", "switchCircuitSpeedChannel",
                       Qt::QueuedConnection);
        connectToModel(m_settingsPresenter, "dragSpeedChannelIdChanged", "switchDragSpeedChannel",
                       Qt::QueuedConnection);
        connectToModel(m_settingsPresenter, "dragEventTriggerChannelIdChanged", "set_dragEventTriggerChannelId",
                       Qt::QueuedConnection);
        connectToModel(m_settingsPresenter, "xAxisModeChanged", "set_xAxisMode", Qt::AutoConnection);
    }
    connectReport("noDistanceDataChanged", "onNoDistanceDataChanged", Qt::QueuedConnection);
    // The track map reports arrive with the track value types.
    connectReport("logOpenChanged", "onLogOpenChanged", Qt::QueuedConnection);
    connectReport("busyChanged", "onBusyChanged", Qt::QueuedConnection);
    connectReport("coordinateSystemChanged", "onCoordinateSystemChanged", Qt::QueuedConnection);
    connectReport("barsUpdated", "barsUpdated", Qt::QueuedConnection);
    connectReport("previewsUpdated", "previewsUpdated", Qt::QueuedConnection);
    connectReport("eventPointsChanged", "updateEventPoints", Qt::QueuedConnection);
    connectReport("lapsBarsChanged", "updateLapsBars", Qt::QueuedConnection);
    connectReport("allIdsChanged", "onAllIdsChanged", Qt::QueuedConnection);
    connectReport("channelsWithAvailableDataInSelectedLogChanged", "onChannelsWithAvailableDataInSelectedLogChanged",
                  Qt::QueuedConnection);
    connectReport("channelsWithAvailableDataInAtLeastOneLogChanged",
                  "onChannelsWithAvailableDataInAtLeastOneLogChanged", Qt::QueuedConnection);
    connectReport("loggedChannelsChanged", "onLoggedChannelsChanged", Qt::QueuedConnection);
    connectReport("userIdsChanged", "onUserIdsChanged", Qt::QueuedConnection);
    connectToModel(this, "normalFidelityIdsChanged", "set_normalFidelityIds", Qt::QueuedConnection);
    connectToModel(this, "fullFidelityIdsChanged", "set_fullFidelityIds", Qt::QueuedConnection);
    connectReport("enumChannelsChanged", "onEnumChannelsChanged", Qt::AutoConnection);
    connectReport("enumIntToTextChanged", "onEnumIntToTextChanged", Qt::AutoConnection);
    connectReport("channelPropertiesChanged", "onChannelPropertiesChanged", Qt::QueuedConnection);
    callModel("requestEnumChannels");

    connectReport("unitsChanged", "onUnitsChanged", Qt::AutoConnection);
    callModel("provideUnitsUpdate");
    connectToModel(this, "trackMapShortListIndexChanged", "pickFinalTrackMapFromTrackMapShortList",
                   Qt::AutoConnection);
    connectReport("carPathCoordinatesChanged", "onCarPathCoordinatesChanged", Qt::QueuedConnection);
    connectReport("carPathTemporalCoordinateSystemChanged", "onCarPathTemporalCoordinateSystemChanged",
                  Qt::QueuedConnection);
    connect(this, &LogsDataPresenter::playingLogChanged, this, [this](bool playing) {
        if (playing)
            m_playbackTimer->start();
        else
            m_playbackTimer->stop();
        m_playbackLastTickMs = nowMs();
    });
    connectReport("raceMilestonesChanged", "onRaceMilestonesChanged", Qt::QueuedConnection);
    connectReport("fileRaceMilestonesChanged", "onFileRaceMilestonesChanged", Qt::AutoConnection);
    connectReport("lapMatrixBarsReady", "onLapMatrixBarsReady", Qt::AutoConnection);
    connectReport("sectorGroupsChanged", "onSectorGroupsChanged", Qt::QueuedConnection);

    m_navigationFlushTimer = this->makeTimer(std::chrono::milliseconds(80));
    m_navigationGestureTimer = this->makeTimer(std::chrono::milliseconds(300));
    m_viewportSignalTimer = this->makeTimer(std::chrono::milliseconds(0));
    m_cursorFlushTimer = this->makeTimer(std::chrono::milliseconds(80));
    m_cursorSignalTimer = this->makeTimer(std::chrono::milliseconds(0));
    connect(m_viewportSignalTimer.get(), &SingleShotTimer::timeout, this, [this] {
        emit navigationViewportChanged(m_viewportLeftX, m_viewportRightX, m_viewportRightX - m_viewportLeftX);
    });
    connect(m_cursorSignalTimer.get(), &SingleShotTimer::timeout, this,
            [this] { emit cursorPositionChanged(m_cursorPosition); });
    connect(m_playbackTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::playbackTick);

    connectReport("fileSummariesChanged", "announceOpenFiles", Qt::QueuedConnection);
    connectReport("fileOpenFailed", "onFileOpenFailed", Qt::QueuedConnection);
    connectReport("coordinateSystemChanged", "warnAboutDistance", Qt::QueuedConnection);
}

LogsDataPresenter::~LogsDataPresenter() = default;

void LogsDataPresenter::registerTypes()
{
    static const bool registered = [] {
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

bool LogsDataPresenter::callModel(const char *slot, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
                                  QGenericArgument a3)
{
    if (!m_logsDataModel)
        return false;
    const bool queued = QMetaObject::invokeMethod(m_logsDataModel, slot, Qt::QueuedConnection, a0, a1, a2, a3);
    if (!queued)
        qCritical().noquote() << "[LogsDataPresenter] the open logs model refused the call" << slot;
    return queued;
}

void LogsDataPresenter::connectReport(const char *signal, const char *receiver, Qt::ConnectionType type)
{
    if (!m_logsDataModel)
        return;
    const QMetaMethod from = findMethod(m_logsDataModel->metaObject(), signal, QMetaMethod::Signal);
    const QMetaMethod to = findReceiver(metaObject(), receiver);
    if (!from.isValid()) {
        qCritical().noquote() << "[LogsDataPresenter] the open logs model has no signal" << signal;
        return;
    }
    Q_ASSERT(to.isValid());
    if (!connect(m_logsDataModel, from, this, to, type))
        qCritical().noquote() << "[LogsDataPresenter] could not connect" << from.methodSignature() << "to"
                              << to.methodSignature();
}

void LogsDataPresenter::connectToModel(QObject *sender, const char *signal, const char *slot, Qt::ConnectionType type)
{
    if (!m_logsDataModel)
        return;
    const QMetaMethod from = findMethod(sender->metaObject(), signal, QMetaMethod::Signal);
    const QMetaMethod to = findMethod(m_logsDataModel->metaObject(), slot, QMetaMethod::Slot);
    Q_ASSERT(from.isValid());
    if (!to.isValid()) {
        qCritical().noquote() << "[LogsDataPresenter] the open logs model has no slot" << slot;
        return;
    }
    if (!connect(sender, from, m_logsDataModel, to, type))
        qCritical().noquote() << "[LogsDataPresenter] could not connect" << from.methodSignature() << "to"
                              << to.methodSignature();
}

// ---- setters ---------------------------------------------------------------------------------

template <typename T, typename Signal>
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

bool LogsDataPresenter::set_selectedSection(int v) { return store(m_selectedSection, v, &LogsDataPresenter::selectedSectionChanged); }
bool LogsDataPresenter::set_trackMapShortList(const QStringList &v) { return store(m_trackMapShortList, v, &LogsDataPresenter::trackMapShortListChanged); }
bool LogsDataPresenter::set_trackMapShortListIndex(int v) { return store(m_trackMapShortListIndex, v, &LogsDataPresenter::trackMapShortListIndexChanged); }
bool LogsDataPresenter::set_normalFidelityIds(const QList<KavoriId> &v) { return store(m_normalFidelityIds, v, &LogsDataPresenter::normalFidelityIdsChanged); }
bool LogsDataPresenter::set_fullFidelityIds(const QList<KavoriId> &v) { return store(m_fullFidelityIds, v, &LogsDataPresenter::fullFidelityIdsChanged); }
bool LogsDataPresenter::set_eventIds(const QList<KavoriId> &v) { return store(m_eventIds, v, &LogsDataPresenter::eventIdsChanged); }
bool LogsDataPresenter::set_playingLog(bool v) { return store(m_playingLog, v, &LogsDataPresenter::playingLogChanged); }
bool LogsDataPresenter::set_rootUrl(const QUrl &v) { return store(m_rootUrl, v, &LogsDataPresenter::rootUrlChanged); }
bool LogsDataPresenter::set_loadingProgress(float v) { return store(m_loadingProgress, v, &LogsDataPresenter::loadingProgressChanged); }
bool LogsDataPresenter::set_noDistanceData(bool v) { return store(m_noDistanceData, v, &LogsDataPresenter::noDistanceDataChanged); }
bool LogsDataPresenter::set_referenceFileID(const FileIdentifier &v) { return store(m_referenceFileID, v, &LogsDataPresenter::referenceFileIDChanged); }
bool LogsDataPresenter::set_referenceLapID(const LapIdentifier &v) { return store(m_referenceLapID, v, &LogsDataPresenter::referenceLapIDChanged); }
bool LogsDataPresenter::set_cursorPosition(LogXValue v) { return store(m_cursorPosition, v, &LogsDataPresenter::cursorPositionChanged); }
bool LogsDataPresenter::set_cursorPositions(const QList<LogXValue> &v) { return store(m_cursorPositions, v, &LogsDataPresenter::cursorPositionsChanged); }
bool LogsDataPresenter::set_selectedLapMarkers(const LapIDToInt &v) { return store(m_selectedLapMarkers, v, &LogsDataPresenter::selectedLapMarkersChanged); }
bool LogsDataPresenter::set_fileSystemRootIndex(const QPersistentModelIndex &v) { return store(m_fileSystemRootIndex, v, &LogsDataPresenter::fileSystemRootIndexChanged); }
bool LogsDataPresenter::set_logOpen(bool v) { return store(m_logOpen, v, &LogsDataPresenter::logOpenChanged); }
bool LogsDataPresenter::set_referenceFileName(const QString &v) { return store(m_referenceFileName, v, &LogsDataPresenter::referenceFileNameChanged); }
bool LogsDataPresenter::set_firstOverlayFileName(const QString &v) { return store(m_firstOverlayFileName, v, &LogsDataPresenter::firstOverlayFileNameChanged); }
bool LogsDataPresenter::set_secondOverlayFileName(const QString &v) { return store(m_secondOverlayFileName, v, &LogsDataPresenter::secondOverlayFileNameChanged); }
bool LogsDataPresenter::set_referenceSectorName(const QString &v) { return store(m_referenceSectorName, v, &LogsDataPresenter::referenceSectorNameChanged); }
bool LogsDataPresenter::set_firstOverlaySectorName(const QString &v) { return store(m_firstOverlaySectorName, v, &LogsDataPresenter::firstOverlaySectorNameChanged); }
bool LogsDataPresenter::set_secondOverlaySectorName(const QString &v) { return store(m_secondOverlaySectorName, v, &LogsDataPresenter::secondOverlaySectorNameChanged); }
bool LogsDataPresenter::set_sectionCount(int v) { return store(m_sectionCount, v, &LogsDataPresenter::sectionCountChanged); }
bool LogsDataPresenter::set_loadingOrClosing(bool v) { return store(m_loadingOrClosing, v, &LogsDataPresenter::loadingOrClosingChanged); }
bool LogsDataPresenter::set_allIds(const QList<KavoriId::Raw> &v) { return store(m_allIds, v, &LogsDataPresenter::allIdsChanged); }
bool LogsDataPresenter::set_channelsWithAvailableDataInSelectedLog(const QList<KavoriId::Raw> &v) { return store(m_channelsWithAvailableDataInSelectedLog, v, &LogsDataPresenter::channelsWithAvailableDataInSelectedLogChanged); }
bool LogsDataPresenter::set_loggedChannels(const QList<KavoriId::Raw> &v) { return store(m_loggedChannels, v, &LogsDataPresenter::loggedChannelsChanged); }
bool LogsDataPresenter::set_channelsWithAvailableDataInAtLeastOneLog(const QList<KavoriId::Raw> &v) { return store(m_channelsWithAvailableDataInAtLeastOneLog, v, &LogsDataPresenter::channelsWithAvailableDataInAtLeastOneLogChanged); }
bool LogsDataPresenter::set_userIds(const QList<KavoriId::Raw> &v) { return store(m_userIds, v, &LogsDataPresenter::userIdsChanged); }
bool LogsDataPresenter::set_enumChannels(const QSet<KavoriId> &v) { return store(m_enumChannels, v, &LogsDataPresenter::enumChannelsChanged); }
bool LogsDataPresenter::set_enumIntToText(const EnumIntToText &v) { return store(m_enumIntToText, v, &LogsDataPresenter::enumIntToTextChanged); }
bool LogsDataPresenter::set_channelProperties(const ChannelIdToProperties &v) { return store(m_channelProperties, v, &LogsDataPresenter::channelPropertiesChanged); }
bool LogsDataPresenter::set_channelProps(const QVariantMap &v) { return store(m_channelProps, v, &LogsDataPresenter::channelPropsChanged); }
bool LogsDataPresenter::set_xAxisScaleFactor(double v) { return store(m_xAxisScaleFactor, v, &LogsDataPresenter::xAxisScaleFactorChanged); }
bool LogsDataPresenter::set_xAxisMode(XAxis::XAxisMode v) { return store(m_xAxisMode, v, &LogsDataPresenter::xAxisModeChanged); }
bool LogsDataPresenter::set_isDistanceMode(bool v) { return store(m_isDistanceMode, v, &LogsDataPresenter::isDistanceModeChanged); }
bool LogsDataPresenter::set_sectorGroups(const QList<SectorGroup> &v) { return store(m_sectorGroups, v, &LogsDataPresenter::sectorGroupsChanged); }
bool LogsDataPresenter::set_raceMilestones(const QList<RaceMilestoneInformation> &v) { return store(m_raceMilestones, v, &LogsDataPresenter::raceMilestonesChanged); }
bool LogsDataPresenter::set_rootPath(const QString &v) { return store(m_rootPath, v, &LogsDataPresenter::rootPathChanged); }
bool LogsDataPresenter::set_busy(bool v) { return store(m_busy, v, &LogsDataPresenter::busyChanged); }
bool LogsDataPresenter::set_circuitOrDragMode(CircuitOrDrag::CircuitOrDragMode v) { return store(m_circuitOrDragMode, v, &LogsDataPresenter::circuitOrDragModeChanged); }
bool LogsDataPresenter::set_mathCompileMessages(const QVariantMap &v) { return store(m_mathCompileMessages, v, &LogsDataPresenter::mathCompileMessagesChanged); }

// ---- opening and closing -----------------------------------------------------------------------

void LogsDataPresenter::openFile(const QString &filename)
{
    const QUrl url(filename, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : filename;
    set_loadingOrClosing(true);
    callModel("openFile", Q_ARG(QString, path));
}

void LogsDataPresenter::closeFile()
{
    m_normalFidelityBars.clear();
    callModel("closeAll");
}

// ---- reports: loading, open state -------------------------------------------------------------

void LogsDataPresenter::onLoadingProgressChanged(float v) { set_loadingProgress(v); }
void LogsDataPresenter::onLoadingOrClosingChanged(bool v) { set_loadingOrClosing(v); }
void LogsDataPresenter::onLoadingOrClosingRefresh(bool) { refreshSelectedSection(); }
void LogsDataPresenter::onLogOpenChanged(bool v) { set_logOpen(v); }
void LogsDataPresenter::onBusyChanged(bool v) { set_busy(v); }
void LogsDataPresenter::onNoDistanceDataChanged(bool v) { set_noDistanceData(v); }
void LogsDataPresenter::onCircuitOrDragModeChanged(CircuitOrDrag::CircuitOrDragMode v) { set_circuitOrDragMode(v); }
void LogsDataPresenter::onMathCompileMessagesChanged(const QVariantMap &v) { set_mathCompileMessages(v); }

void LogsDataPresenter::onFileOpenFailed(const QString &message)
{
    ToastManager::instance().show(message, ToastManager::Error, kToastLongMs);
}

// ---- reports: open files, reference lap and sections -------------------------------------------

void LogsDataPresenter::onReferenceLapChanged(const FileIdentifier &referenceFileID, const LapIdentifier &referenceLapID)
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
    set_isDistanceMode(xAxisMode == XAxis::Distance);
    // Playback steps in time units; in any other mode it would jump the cursor by metres.
    if (xAxisMode != XAxis::Time)
        set_playingLog(false);
    m_requestedIntervalLeftX = AnalysisTypes::kNaN;
    m_requestedIntervalRightX = AnalysisTypes::kNaN;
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
                                          const QList<LogXValue> &, double, const QString &,
                                          XAxis::XAxisMode xAxisMode, LogXValue)
{
    const bool holds =
        xAxisMode == XAxis::Distance && (std::isnan(rightXBoundary) || rightXBoundary - leftXBoundary < 1.0);
    if (holds && !m_distanceWarningActive)
        ToastManager::instance().show(
            tr("Distance mode: speed channel has no data in this log. Check the speed channel setting in Settings."),
            ToastManager::Error, kToastLongMs);
    m_distanceWarningActive = holds;
}

// ---- reports: channels ------------------------------------------------------------------------

void LogsDataPresenter::onAllIdsChanged(const QList<KavoriId> &ids) { set_allIds(KavoriId::toRawList(ids)); }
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
    // The export channel list is refreshed here once it exists.
}
void LogsDataPresenter::onUserIdsChanged(const QList<KavoriId> &ids) { set_userIds(KavoriId::toRawList(ids)); }
void LogsDataPresenter::onEnumChannelsChanged(const QSet<KavoriId> &v) { set_enumChannels(v); }
void LogsDataPresenter::onEnumIntToTextChanged(const EnumIntToText &v) { set_enumIntToText(v); }

void LogsDataPresenter::onChannelPropertiesChanged(const ChannelIdToProperties &channelProperties)
{
    set_channelProperties(channelProperties);
    QVariantMap props;
    for (auto it = channelProperties.cbegin(); it != channelProperties.cend(); ++it) {
        props.insert(QString::number(it.key().raw()), QVariantMap{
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

void LogsDataPresenter::onRaceMilestonesChanged(const QList<RaceMilestoneInformation> &v) { set_raceMilestones(v); }
void LogsDataPresenter::onSectorGroupsChanged(const QList<SectorGroup> &v) { set_sectorGroups(v); }

void LogsDataPresenter::onFileRaceMilestonesChanged(const FileIdentifier &fileId,
                                                    const QList<RaceMilestoneInformation> &milestones)
{
    qDebug() << "[LogsDataPresenter] fileRaceMilestonesChanged: file=" << fileId.first
             << "milestones=" << milestones.size();
    m_fileRaceMilestones.insert(fileId.first, milestones);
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
    m_channelModsModel.applyOverlaySnapshot(pathAndFilename, snapshot.value(QStringLiteral("path")).toString(),
                                            channelModsIds(), m_channelProps,
                                            snapshot.value(QStringLiteral("channels")).toMap(),
                                            snapshot.value(QStringLiteral("notes")).toString());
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
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tracks");
    const QString source = filename.isLocalFile() ? filename.toLocalFile() : QString();
    const QString destination = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    // A first import finds no folder yet; the copy alone would fail there.
    QDir().mkpath(folder);
    if (source.isEmpty() || !QFile::copy(source, destination)) {
        qCWarning(lcPresenterLogData) << "Failed to copy track file to" << destination;
        const QString shown = source.isEmpty() ? filename.toDisplayString() : QFileInfo(source).fileName();
        ToastManager::instance().show(tr("Could not import track file %1").arg(shown), ToastManager::Error,
                                      kToastLongMs);
    }
    callModel("refreshAvailableTracks");
}

void LogsDataPresenter::openChannelMods(const QString &pathAndFilename)
{
    m_channelModsPath = pathAndFilename;
    m_channelModsModel.setLogChannels(pathAndFilename, channelModsIds(), m_channelProps);
    callModel("requestChannelOverlaySnapshot", Q_ARG(QString, pathAndFilename));
}

void LogsDataPresenter::setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale,
                                          double offset)
{
    callModel("setChannelOverlay", Q_ARG(QString, pathAndFilename), Q_ARG(KavoriId::Raw, channelId),
              Q_ARG(double, scale), Q_ARG(double, offset));
}

void LogsDataPresenter::setLogNotes(const QString &pathAndFilename, const QString &notes)
{
    callModel("setLogNotes", Q_ARG(QString, pathAndFilename), Q_ARG(QString, notes));
}

void LogsDataPresenter::switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode)
{
    callModel("switchCircuitOrDragMode", Q_ARG(CircuitOrDrag::CircuitOrDragMode, circuitOrDragMode));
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

// ---- receivers whose work belongs to navigation, cursors, sections and the plot data store ----
// They are wired here so every report has its place from the start; the stores they fill follow.

void LogsDataPresenter::applyVisibleWindow(LogXValue, LogXValue) {}
void LogsDataPresenter::refreshSelectedSection() {}
void LogsDataPresenter::moveCursor(double) {}
void LogsDataPresenter::barsUpdated(const ChannelIDToLapIDBars &, const ChannelIDToLapIDBars &, LogXValue, LogXValue,
                                    const MonotonicDouble &, const MonotonicDouble &, const QList<LogXValue> &)
{
}
void LogsDataPresenter::updateLapsBars(const LapIdentifier &, const ChannelIDToSharedBars &,
                                       const ChannelIDToSharedBars &, LogXValue, LogXValue, LogXValue, LogXValue,
                                       const QList<LogXValue> &, bool)
{
}
void LogsDataPresenter::previewsUpdated(const ChannelIDToLapIDBars &) {}
void LogsDataPresenter::cursorMeasurementsUpdated(const QList<CursorInformation> &,
                                                  const ChannelIDToLapIDToMultipleCursorsLogYValues &)
{
}
void LogsDataPresenter::updateEventPoints(const LapIdentifier &, const QList<EventPoint> &,
                                          const ChannelIdToProperties &)
{
}
