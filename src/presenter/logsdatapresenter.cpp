// The open logs as the GUI sees them. QML reads this presenter's properties and calls its
// invokables; whatever needs the logs goes to the model on the worker thread through the typed,
// queued calls of OpenLogsWorker (m_worker). The model answers with its reports, signals that the
// table kReports below connects to receivers of this class; the receivers store what they are
// told in the properties, whose changed signals QML hears, or hold it (bars, event points, the
// car path) for the plot items, which read it through accessors.
//
//     QML -> LogsDataPresenter -> OpenLogsWorker -> worker model
//     worker model -> reports (kReports) -> receivers -> properties -> QML
//
// One class in several files, one concern each:
//   logsdatapresenter.cpp             construction and wiring, the setters, opening and closing,
//                                     the file browser, playback, track import, channel
//                                     modifications and notes, export
//   logsdatapresenter_reports.cpp     the receivers of the reports on loading and the open state,
//                                     the open files and sections, the coordinate system, the
//                                     race, the car path, the lap matrix and session constants
//   logsdatapresenter_channels.cpp    the channel lists and properties, and how values are shown
//   logsdatapresenter_cursors.cpp     cursor moves, throttled to the worker, and the measurements
//                                     at the cursors
//   logsdatapresenter_navigation.cpp  the visible window: requests, throttle, announcement
//   logsdatapresenter_laps.cpp        sections, drag-race events, the live lap offset preview
//   logsdatapresenter_plotdata.cpp    the bars and event points reported, held until their window
//                                     is the one asked for, and the plots' accessors
//   logsdatapresenter_p.h             what these files share: toast lengths and the set_ rule
// A report that feeds one concern only (cursor measurements, bars) is received in its file.

#include "logsdatapresenter.h"

#include "analysislogging.h"
#include "channellistmodelold.h"
#include "channelvaluelistmodel.h"
#include "filesystemmodel.h"
#include "logsdatapresenter_p.h"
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

namespace {

// The playback timer is single-shot and playbackTick starts it again, so this is the pause between
// ticks. The distance moved comes from the time really elapsed, so a late tick makes a longer step
// and does not slow playback down.
constexpr std::chrono::milliseconds kPlaybackInterval{25};
// How long an announcement of the window waits for the bars asked for it, when they are late.
constexpr std::chrono::milliseconds kViewportHold{100};
// Playback moves the cursor this many x units (log microseconds) per millisecond.
constexpr qint64 kPlaybackXPerMs = 1000;

const QStringList &logFileNameFilters()
{
    // Built on the first call and kept for the life of the program, which is why a reference to it
    // can be returned.
    static const QStringList filters{QStringLiteral("*.klo"), QStringLiteral("*.klf"), QStringLiteral("*.cvl")};
    return filters;
}

using Report = OpenLogsWorker::Report;

} // namespace

// The model's reports and the presenter's receivers, connected in this order: where one signal
// has several receivers, they run in it.
const OpenLogsWorker::ReportRow<LogsDataPresenter> LogsDataPresenter::kReports[] = {
    OpenLogsWorker::receive<Report::loadingProgressChanged, &LogsDataPresenter::onLoadingProgressChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::loadingOrClosingChanged, &LogsDataPresenter::onLoadingOrClosingChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::loadingOrClosingChanged, &LogsDataPresenter::onLoadingOrClosingRefresh>(
        Qt::AutoConnection),
    OpenLogsWorker::receive<Report::circuitOrDragModeChanged, &LogsDataPresenter::onCircuitOrDragModeChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::channelOverlaySnapshotReady, &LogsDataPresenter::onChannelOverlaySnapshotReady>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::overlaySaveFailed, &LogsDataPresenter::onOverlaySaveFailed>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::cursorMeasurementsUpdate, &LogsDataPresenter::cursorMeasurementsUpdated>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::mathCompileMessagesChanged, &LogsDataPresenter::onMathCompileMessagesChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::sessionConstantsChanged, &LogsDataPresenter::onSessionConstantsChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::exportProgress, &LogsDataPresenter::exportProgress>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::exportFinished, &LogsDataPresenter::exportFinished>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::referenceLapChanged, &LogsDataPresenter::onReferenceLapChanged>(Qt::AutoConnection),
    OpenLogsWorker::receive<Report::logLoaded, &LogsDataPresenter::onLogLoaded>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::fileSummariesChanged, &LogsDataPresenter::onFileSummariesChanged>(
        Qt::AutoConnection),
    OpenLogsWorker::receive<Report::noDistanceDataChanged, &LogsDataPresenter::onNoDistanceDataChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::trackMapInformationChanged, &LogsDataPresenter::onTrackMapInformationChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::logOpenChanged, &LogsDataPresenter::onLogOpenChanged>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::busyChanged, &LogsDataPresenter::onBusyChanged>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::coordinateSystemChanged, &LogsDataPresenter::onCoordinateSystemChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::barsUpdated, &LogsDataPresenter::barsUpdated>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::previewsUpdated, &LogsDataPresenter::previewsUpdated>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::eventPointsChanged, &LogsDataPresenter::updateEventPoints>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::lapsBarsChanged, &LogsDataPresenter::updateLapsBars>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::allIdsChanged, &LogsDataPresenter::onAllIdsChanged>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::channelsWithAvailableDataInSelectedLogChanged,
                            &LogsDataPresenter::onChannelsWithAvailableDataInSelectedLogChanged>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::channelsWithAvailableDataInAtLeastOneLogChanged,
                            &LogsDataPresenter::onChannelsWithAvailableDataInAtLeastOneLogChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::loggedChannelsChanged, &LogsDataPresenter::onLoggedChannelsChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::userIdsChanged, &LogsDataPresenter::onUserIdsChanged>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::enumChannelsChanged, &LogsDataPresenter::onEnumChannelsChanged>(Qt::AutoConnection),
    OpenLogsWorker::receive<Report::enumIntToTextChanged, &LogsDataPresenter::onEnumIntToTextChanged>(
        Qt::AutoConnection),
    OpenLogsWorker::receive<Report::channelPropertiesChanged, &LogsDataPresenter::onChannelPropertiesChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::unitsChanged, &LogsDataPresenter::onUnitsChanged>(Qt::AutoConnection),
    OpenLogsWorker::receive<Report::carPathCoordinatesChanged, &LogsDataPresenter::onCarPathCoordinatesChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::carPathTemporalCoordinateSystemChanged,
                            &LogsDataPresenter::onCarPathTemporalCoordinateSystemChanged>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::raceMilestonesChanged, &LogsDataPresenter::onRaceMilestonesChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::fileRaceMilestonesChanged, &LogsDataPresenter::onFileRaceMilestonesChanged>(
        Qt::AutoConnection),
    OpenLogsWorker::receive<Report::lapMatrixBarsReady, &LogsDataPresenter::onLapMatrixBarsReady>(Qt::AutoConnection),
    OpenLogsWorker::receive<Report::sectorGroupsChanged, &LogsDataPresenter::onSectorGroupsChanged>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::trackMapSelectionShortlistRevised,
                            &LogsDataPresenter::onTrackMapSelectionShortlistRevised>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::fileSummariesChanged, &LogsDataPresenter::announceOpenFiles>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::fileOpenFailed, &LogsDataPresenter::onFileOpenFailed>(Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::fileOpenedIncomplete, &LogsDataPresenter::onFileOpenedIncomplete>(
        Qt::QueuedConnection),
    // A damaged channel is a damaged log's notice too, told when the channel is read.
    OpenLogsWorker::receive<Report::channelDamaged, &LogsDataPresenter::onFileOpenedIncomplete>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<Report::coordinateSystemChanged, &LogsDataPresenter::warnAboutDistance>(
        Qt::QueuedConnection),
};

// The order of the steps matters. The reports are connected before anything is requested from the
// worker, the list models exist before their proxies, and the file browser's connections are made
// before applyRoot first sets a folder. The settings presenter may be null: each use of it here is
// guarded, and the browser then starts with an empty root.
LogsDataPresenter::LogsDataPresenter(SettingsPresenter *settings, QObject *model, Clock &clock, TimerFactory makeTimer)
    : QObject(nullptr), m_worker(model, "[LogsDataPresenter]"), m_clock(clock), m_makeTimer(std::move(makeTimer)),
      m_settingsPresenter(settings)
{
    // The three window values start with one common stamp taken from m_clock. storeNavigation
    // takes its stamps from the same clock, in the same nanoseconds; a stamp from another clock or
    // in another unit would make the comparison of old and new meaningless.
    const MonotonicDouble::Stamp stamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
    m_navigationLeftX = MonotonicDouble(0, stamp);
    m_navigationRightX = MonotonicDouble(0, stamp);
    m_navigationWidthX = MonotonicDouble(0, stamp);
    m_units = new QStringListModel(this);
    // The constructor's parameter makeTimer hides the member function of the same name, so this->
    // is needed here and below. The parameter itself was moved into m_makeTimer in the initializer
    // list and must not be called any more.
    m_playbackTimer = this->makeTimer(kPlaybackInterval);

    // Receivers with a queued connection run from the event loop, so they see the presenter after
    // the rest of this constructor has set it up.
    m_worker.connectReports(this, kReports);
    m_worker.follow(this, &LogsDataPresenter::selectedSectionChanged, OpenLogsWorker::SelectedSection,
                    Qt::QueuedConnection);

    m_channelValues = new ChannelValueListModel(this, this);
    m_splitTimesTableModel = new SplitTimesTableModel(this, this);
    // The property refers to the same object as m_channelValues, so there is one list under two
    // members and not a copy.
    m_channelValueListModel = m_channelValues;
    emit channelValueListModelChanged(m_channelValueListModel);
    // Edits in the channel modifications model take the same way to the worker as direct calls of
    // setChannelOverlay and setLogNotes.
    connect(&m_channelModsModel, &ChannelModsModel::channelOverlayEdited, this, &LogsDataPresenter::setChannelOverlay);
    connect(&m_channelModsModel, &ChannelModsModel::notesEdited, this, &LogsDataPresenter::setLogNotes);

    m_channelList = new ChannelListModelOLD(this, this);
    // Makes one sorted and filtered view of m_channelList. Both views share that source and differ
    // in the filter text alone, which is matched against the text of EventRole: "false" gives the
    // ordinary channels and "true" the events. Descending order on PresentInLogRole puts the rows
    // where it is true before those where it is false.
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
    // Views get the filter model, not m_files. An index taken from m_files therefore has to be
    // mapped through the filter before a view can use it.
    m_filesFilter->setSourceModel(m_files);
    // Setting rootUrl is enough to change the folder, because its signal calls applyRoot. A URL
    // that is not a local file gives an empty path, which mapFileSystemRoot treats as a folder
    // that does not exist.
    connect(this, &LogsDataPresenter::rootUrlChanged, this, [this](const QUrl &url) { applyRoot(url.toLocalFile()); });
    connect(m_files, &QFileSystemModel::rootPathChanged, this, &LogsDataPresenter::mapFileSystemRoot);
    // A root folder deleted while shown takes its rows, and its index, with it.
    connect(m_files, &QAbstractItemModel::rowsRemoved, this, &LogsDataPresenter::mapFileSystemRoot);
    connect(m_files, &QFileSystemModel::directoryLoaded, this, [this](const QString &) {
        // Folders load one after another, and each sort walks every listed folder: one sort
        // serves all the folders that finished loading in this turn of the event loop.
        if (m_settingsPresenter && !m_filesSortPending) {
            // If five folders finish in one turn, the first sets the flag and queues the sort, and
            // the other four find the flag set and queue nothing.
            m_filesSortPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the sort, so that a folder that finishes loading from now on
                    // can queue a sort of its own.
                    m_filesSortPending = false;
                    // The column and direction are read when the sort runs, not when it was
                    // queued, so a choice made in between is respected.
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
    // Runs once the connections above are in place, so the signals that come from setting the
    // first root already reach mapFileSystemRoot.
    applyRoot(m_settingsPresenter ? m_settingsPresenter->rootPath() : QString());

    // Keeps the first entry of the cursor list equal to the primary cursor and leaves the other
    // entries alone. With the list at [10, 40], a move of the cursor to 15 gives [15, 40]; an
    // empty list becomes [15].
    connect(this, &LogsDataPresenter::cursorPositionChanged, this, [this](LogXValue position) {
        if (m_cursorPositions.isEmpty())
            m_cursorPositions.append(position);
        else
            m_cursorPositions[0] = position;
        // The list was changed in place, past set_cursorPositions, so its signal has to be sent by
        // hand.
        emit cursorPositionsChanged(m_cursorPositions);
    });
    // Switching an override off clears it in the worker, and the value that comes with the signal
    // is then ignored.
    connect(&m_sessionConstantsModel, &SessionConstantsModel::overrideChanged, this,
            [this](KavoriId::Raw channelId, double value, bool isOverride) {
                if (isOverride)
                    m_worker.setConstantOverride(channelId, value);
                else
                    m_worker.clearConstantOverride(channelId);
            });
    connect(&m_sessionConstantsModel, &SessionConstantsModel::allOverridesCleared, this,
            [this] { m_worker.clearAllConstantOverrides(); });
    // The export list is built with m_channelProps, so it has to be built again when they change.
    connect(this, &LogsDataPresenter::channelPropsChanged, this, &LogsDataPresenter::refreshExportChannels);
    // Without a settings presenter these choices are not passed on, and the worker keeps what it
    // has.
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
    // From here on, changing one of these id lists through its setter is what asks the worker for
    // data: the setter emits, and the followed signal carries the new list across.
    m_worker.follow(this, &LogsDataPresenter::normalFidelityIdsChanged, OpenLogsWorker::NormalFidelityIds,
                    Qt::QueuedConnection);
    m_worker.follow(this, &LogsDataPresenter::fullFidelityIdsChanged, OpenLogsWorker::FullFidelityIds,
                    Qt::QueuedConnection);
    m_worker.follow(this, &LogsDataPresenter::measuredIdsChanged, OpenLogsWorker::MeasuredIds, Qt::QueuedConnection);
    // Requested after connectReports, so that the receivers of the enum reports are there for the
    // answer.
    m_worker.requestEnumChannels();

    m_worker.provideUnitsUpdate();
    m_worker.follow(this, &LogsDataPresenter::trackMapShortListIndexChanged, OpenLogsWorker::TrackMapShortListIndex,
                    Qt::AutoConnection);
    // The timer is driven by the property, so each way of changing playingLog, from QML or from
    // playbackTick at the end of the window, starts and stops it alike.
    connect(this, &LogsDataPresenter::playingLogChanged, this, [this](bool playing) {
        if (playing)
            m_playbackTimer->start();
        else
            m_playbackTimer->stop();
        // Playback measures from this moment. Without it, resuming after a pause of 10 s would
        // count the pause as playing time, and the first tick would move the cursor by 10,000 ms *
        // 1000 = 10,000,000 x units.
        m_playbackLastTickMs = nowMs();
    });

    m_navigationFlushTimer = this->makeTimer(std::chrono::milliseconds(80));
    m_navigationGestureTimer = this->makeTimer(std::chrono::milliseconds(300));
    // A zero interval puts the announcement off until control is back in the event loop, so it is
    // not sent in the middle of a change to the window's values.
    m_viewportSignalTimer = this->makeTimer(std::chrono::milliseconds(0));
    m_cursorFlushTimer = this->makeTimer(std::chrono::milliseconds(80));
    m_cursorSignalTimer = this->makeTimer(std::chrono::milliseconds(0));
    m_cursorHoldTimer = this->makeTimer(std::chrono::milliseconds(80));
    // The second way to announceViewport: this timer bounds the wait when the bars for a window
    // are late, and the zero timer above serves when there is no reason to wait.
    m_viewportHoldTimer = this->makeTimer(kViewportHold);
    connect(m_viewportSignalTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::announceViewport);
    connect(m_viewportHoldTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::announceViewport);
    connect(m_navigationFlushTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::navigationFlushTimeout);
    connect(m_navigationGestureTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::navigationGestureTick);
    // Reads m_cursorPosition when the timer fires, not when it was started, so listeners get the
    // latest position. The first entry of m_cursorPositions is brought up to date by the same
    // signal.
    connect(m_cursorSignalTimer.get(), &SingleShotTimer::timeout, this,
            [this] { emit cursorPositionChanged(m_cursorPosition); });
    connect(m_cursorFlushTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::cursorFlushTimeout);
    // The one timer whose receiver must start it again; playbackTick does so for as long as
    // m_playingLog is true.
    connect(m_playbackTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::playbackTick);

}

LogsDataPresenter::~LogsDataPresenter() = default;

// May be called repeatedly. The registrations sit in the initializer of a local static, which C++
// runs once even when several threads arrive together; Qt refuses a second converter for the same
// pair of types with a warning.
void LogsDataPresenter::registerTypes()
{
    static const bool registered = [] {
        // The lap matrix requester's id travels with the queued request and its answer.
        qRegisterMetaType<quintptr>("quintptr");
        // Lets a plain number in a QVariant, which is how QML passes numbers, be converted to a
        // KavoriId. QML may hold the same number as an int or as a double, so each numeric type
        // needs a converter of its own.
        QMetaType::registerConverter<int, KavoriId>([](int v) { return KavoriId(static_cast<KavoriId::Raw>(v)); });
        QMetaType::registerConverter<uint, KavoriId>([](uint v) { return KavoriId(static_cast<KavoriId::Raw>(v)); });
        // The double goes through qint64 first. C++ leaves a direct conversion undefined when the
        // target type cannot hold the value, whereas the second step is between integers. A
        // fraction is dropped: 12.7 becomes 12.
        QMetaType::registerConverter<double, KavoriId>(
            [](double v) { return KavoriId(static_cast<KavoriId::Raw>(static_cast<qint64>(v))); });
        return true;
    }();
    // The variable exists for the sake of its initializer; this keeps the compiler from warning
    // that it is not used.
    Q_UNUSED(registered);
}

// ---- wiring ----------------------------------------------------------------------------------

std::unique_ptr<SingleShotTimer> LogsDataPresenter::makeTimer(std::chrono::milliseconds interval)
{
    // The timers come from the factory given to the constructor, so that they can follow the same
    // notion of time as m_clock. Nothing here starts the timer; the caller connects it and starts
    // it when needed.
    std::unique_ptr<SingleShotTimer> timer = m_makeTimer();
    timer->setInterval(interval);
    return timer;
}

// The start of the clock's epoch is not known here, so use the result for differences between two
// readings, not as a time of day.
qint64 LogsDataPresenter::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now().time_since_epoch()).count();
}

// Tells whether a throttled message may go out now and, if so, records the time. The record
// belongs to the caller, so separate kinds of message can be throttled apart. A caller that is
// refused must keep its value and send it later, or the last value of a gesture would be lost.
bool LogsDataPresenter::claimThrottledSend(qint64 &lastSendMs, qint64 intervalMs) const
{
    const qint64 now = nowMs();
    // Zero means that nothing has been sent yet, so the first claim succeeds. With a last send at
    // 1000 and an interval of 80, a call at 1050 is refused (50 < 80) and one at 1080 passes. A
    // refused call leaves the record as it was; otherwise a steady stream of calls would keep
    // pushing the next send away.
    if (lastSendMs > 0 && now - lastSendMs < intervalMs)
        return false;
    lastSendMs = now;
    return true;
}

// ---- setters ---------------------------------------------------------------------------------

bool LogsDataPresenter::storeNavigation(MonotonicDouble &field, MonotonicDouble::Value value,
                                        void (LogsDataPresenter::*changed)(double))
{
    // A value set here counts as made now, so a value stamped earlier that arrives afterwards
    // through updateNavigationIfNewer can be told to be older.
    const MonotonicDouble::Stamp stamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
    if (field.set(value, stamp))
        emit(this->*changed)(field.value());
    return false;
}

// Takes a value that brings its own stamp, and keeps that stamp instead of making a new one. When
// the field refuses the value as not newer, nothing is emitted and false is returned, so a late
// answer cannot pull the window back to where it was.
bool LogsDataPresenter::updateNavigationIfNewer(MonotonicDouble &field, const MonotonicDouble &value,
                                                void (LogsDataPresenter::*changed)(double))
{
    if (!field.updateIfNewer(value))
        return false;
    emit(this->*changed)(field.value());
    return true;
}

// Left edge, right edge and width are stored and stamped separately. None of these setters works
// out one from the others, so code that moves the window has to set each value that changes and
// keep the width equal to right minus left itself.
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

// The worker follows this signal, so storing a new section here also passes it on; no separate
// call is needed.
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
// Sets the channels to be measured from raw ids in whatever order and with whatever repeats the
// rows have. The worker follows measuredIdsChanged, so the list is put in one standard form before
// it is stored.
void LogsDataPresenter::measureChannels(const QList<KavoriId::Raw> &channels)
{
    QList<KavoriId> ids;
    ids.reserve(channels.size());
    for (KavoriId::Raw raw : channels)
        ids.append(KavoriId(raw));
    // Ascending, so that a scroll that shows the same rows asks for nothing new.
    std::sort(ids.begin(), ids.end());
    // std::unique drops equal neighbours only, so it depends on the sort before it. The ids 7, 3,
    // 7 are sorted to 3, 7, 7 and end as 3, 7.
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
// The signal leads to applyRoot, which updates rootPath but does not write back to rootUrl, so the
// two cannot call each other in a circle.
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
// Its signal also rewrites the first entry of m_cursorPositions, through the connection made in
// the constructor.
bool LogsDataPresenter::set_cursorPosition(LogXValue v)
{
    return store(m_cursorPosition, v, &LogsDataPresenter::cursorPositionChanged);
}
// Replaces the whole list and does not touch m_cursorPosition. The next change of the primary
// cursor overwrites the first entry given here.
bool LogsDataPresenter::set_cursorPositions(const QList<LogXValue> &v)
{
    return store(m_cursorPositions, v, &LogsDataPresenter::cursorPositionsChanged);
}
bool LogsDataPresenter::set_selectedLapMarkers(const LapIDToInt &v)
{
    return store(m_selectedLapMarkers, v, &LogsDataPresenter::selectedLapMarkersChanged);
}
// The index is persistent because rows of the file browser come and go while folders load; a plain
// QModelIndex must not be kept across such changes.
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
// A change here also rebuilds the export channel list, through refreshExportChannels.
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
    // Set at once, so the GUI shows that loading has begun before the queued call reaches the
    // worker. Nothing in this method sets it back; later changes come with the
    // loadingOrClosingChanged report.
    set_loadingOrClosing(true);
    m_worker.openFile(path);
}

void LogsDataPresenter::closeFile()
{
    // Dropped right away, so the plots are not left with bars of a log that is closing while the
    // queued closeAll is on its way.
    m_normalFidelityBars.clear();
    // The model empties its reference without a report of it; whoever asks next for the log that
    // is open (the local command server) must not be given the one closed.
    forgetReference();
    m_worker.closeAll();
}

void LogsDataPresenter::forgetReference()
{
    // An empty path with index 0 stands for no reference. Both ids go through their setters, so
    // that listeners hear of it, and they are reset together so that the lap does not point into a
    // log that is no longer the reference.
    set_referenceFileID(FileIdentifier(QString(), 0));
    set_referenceLapID(LapIdentifier(QString(), 0));
}

// ---- the file browser -------------------------------------------------------------------------

void LogsDataPresenter::applyRoot(const QString &path)
{
    // With this off, files that do not match the name filters are hidden; QFileSystemModel would
    // otherwise show them greyed out.
    m_files->setNameFilterDisables(false);
    m_files->setNameFilters(logFileNameFilters());
    // A changed root emits rootPathChanged from within this call, so mapFileSystemRoot runs while
    // m_rootPath still holds the old folder. The call at the end of applyRoot maps again, with the
    // new path.
    m_files->setRootPath(path);
    // Hands the folder to the settings presenter, whose rootPath is where the constructor takes
    // the first root from.
    if (m_settingsPresenter)
        m_settingsPresenter->set_rootPath(path);
    set_rootPath(path);
    // The base model keeps its old root when the new one is not there, and says nothing.
    mapFileSystemRoot();
}

// Works out the root's state from m_rootPath and the disk on each call and remembers nothing
// between calls. It can therefore be connected to several signals and run too often without harm.
void LogsDataPresenter::mapFileSystemRoot()
{
    const bool exists = !m_rootPath.isEmpty() && QFileInfo(m_rootPath).isDir();
    set_rootFolderExists(exists);
    // QFileSystemModel finds the index by path, and mapFromSource turns it into one of the filter
    // model that the views show. A missing folder gives an invalid index, which for a view means
    // the top of the model and not an empty folder; rootFolderExists is there to tell the two
    // apart.
    set_fileSystemRootIndex(exists ? QPersistentModelIndex(m_filesFilter->mapFromSource(m_files->index(m_rootPath, 0)))
                                   : QPersistentModelIndex());
}

// ---- playback ---------------------------------------------------------------------------------

void LogsDataPresenter::playbackTick()
{
    // The clock is read once, so the step and the new starting point for the next tick use the
    // same moment.
    const qint64 now = nowMs();
    // A tick 25 ms after the last one moves the cursor by 25 * 1000 = 25,000 x units, and one that
    // comes after 40 ms moves it by 40,000.
    const LogXValue x = m_cursorPosition + static_cast<double>((now - m_playbackLastTickMs) * kPlaybackXPerMs);
    // The right edge of the visible window is the end of playback. A step that would reach or pass
    // it is not made: the cursor stays where it was and playback is switched off.
    if (x < navigationRightX())
        moveCursor(x);
    else if (m_playingLog)
        set_playingLog(false);
    // Stores the time read at the start of the tick and not a new one, so the time spent moving
    // the cursor counts towards the next step.
    m_playbackLastTickMs = now;
    // Checked again because playback may have ended during this tick, here or in code that reacts
    // to the cursor's move. Starting the timer without the check would undo that stop.
    if (m_playingLog)
        m_playbackTimer->start();
}

// ---- tracks, channel modifications, notes, mode -----------------------------------------------

void LogsDataPresenter::importTrackFile(const QUrl &filename)
{
    // Where the user's track definitions live; the track services list the same folder.
    const QString folder = writableTracksFolder();
    // A URL that is not a local file leaves the source empty. It then skips the check of the
    // contents and ends in the general failure notice, with the URL itself as the name shown.
    const QString source = filename.isLocalFile() ? filename.toLocalFile() : QString();
    const QString destination = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    const QString shown = source.isEmpty() ? filename.toDisplayString() : QFileInfo(source).fileName();
    // Read first, as the track list will: a file it refuses would be copied and then never listed.
    QString reason;
    // The reason is filled in for a file that is refused and becomes the second part of the
    // notice, so the user learns what is wrong with the file and not just that it failed.
    if (!source.isEmpty() && !loadTrackDefinition(source, &reason).valid) {
        qCWarning(lcPresenterLogData).noquote() << "Track file refused:" << source << "-" << reason;
        ToastManager::instance().show(tr("Could not import track file %1: %2").arg(shown, reason), ToastManager::Error,
                                      kToastLongMs);
    } else {
        // A first import finds no folder yet; the copy alone would fail there.
        QDir().mkpath(folder);
        // QFile::copy does not overwrite. If the folder already has a file of this name, the copy
        // fails, the existing track stays as it is, and the user gets the notice.
        if (source.isEmpty() || !QFile::copy(source, destination)) {
            qCWarning(lcPresenterLogData) << "Failed to copy track file to" << destination;
            ToastManager::instance().show(tr("Could not import track file %1").arg(shown), ToastManager::Error,
                                          kToastLongMs);
        }
    }
    // Asked for on each path through the method, after a failure too, so the list shows what the
    // folder holds now.
    m_worker.refreshAvailableTracks();
}

void LogsDataPresenter::openChannelMods(const QString &pathAndFilename)
{
    // Filled in two steps. The channels go into the model at once, from what the presenter already
    // knows; the stored modifications are asked of the worker and come later with the
    // channelOverlaySnapshotReady report. The path is kept first, so it is in place when that
    // report arrives.
    m_channelModsPath = pathAndFilename;
    m_channelModsModel.setLogChannels(pathAndFilename, channelModsIds(), m_channelProps);
    m_worker.requestChannelOverlaySnapshot(pathAndFilename);
}

// Passes the edit on and returns without waiting. A save that fails is told later by the
// overlaySaveFailed report.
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
    // Only asks for the change. The property keeps its old value until the
    // circuitOrDragModeChanged report comes back, so do not read it right after this call and
    // expect the new mode.
    m_worker.switchCircuitOrDragMode(circuitOrDragMode);
}

// ---- export -------------------------------------------------------------------------------------

void LogsDataPresenter::updateVisibleWindowExportable()
{
    // exportLog relies on this result to know that there is a reference cursor to convert the
    // window with. It is a stored value, so it has to be worked out again after the x axis mode or
    // the reference cursors change.
    bool exportable = m_xAxisMode == XAxis::Time && !m_referenceCursorsInformation.isEmpty();
    if (exportable) {
        const CursorInformation &primary = m_referenceCursorsInformation.first();
        // The difference is the offset that exportLog will use. If either value is NaN or
        // infinite, so is the difference or it is NaN, and one test covers both.
        exportable = std::isfinite(primary.position - primary.logTime);
    }
    store(m_visibleWindowExportable, exportable, &LogsDataPresenter::visibleWindowExportableChanged);
}

void LogsDataPresenter::refreshExportChannels()
{
    // Takes both the channels and their properties as they are now; the model is handed the full
    // list again, not just what changed.
    m_exportChannelModel.setChannels(m_loggedChannels, m_channelProps);
}

void LogsDataPresenter::exportLog(const QString &path, int format, bool wholeLog, const QList<KavoriId::Raw> &channels)
{
    if (path.isEmpty())
        return;
    // Accepts a URL or a plain path, by the same rule as openFile.
    const QUrl url(path, QUrl::TolerantMode);
    const QString file = url.isLocalFile() ? url.toLocalFile() : path;
    // The model takes reference-log time stamps. NaN for both ends asks it for the whole log; the
    // visible window is in x units, which become time stamps only in time mode, by the reference
    // cursor's own offset between its x and its time in the log.
    double start = AnalysisTypes::kNaN;
    double end = AnalysisTypes::kNaN;
    if (!wholeLog) {
        // Without this check, first() below could be called on an empty list. The refusal is told
        // through exportFinished, the signal that also ends an export that ran, so a dialog
        // waiting for the end gets its answer either way.
        if (!m_visibleWindowExportable) {
            emit exportFinished(false, tr("The visible window can be exported in time mode only."));
            return;
        }
        const CursorInformation &primary = m_referenceCursorsInformation.first();
        // With the cursor at x = 5,000,000 and its time in the log at 65,000,000, the offset is
        // -60,000,000. A window from 4,000,000 to 6,000,000 then becomes the log times 64,000,000
        // to 66,000,000.
        const double offset = primary.position - primary.logTime;
        start = navigationLeftX() - offset;
        end = navigationRightX() - offset;
    }
    QList<KavoriId> ids;
    ids.reserve(channels.size());
    for (KavoriId::Raw raw : channels)
        ids.append(KavoriId(raw));
    // Returns before the export is done. Progress and the result come back through the
    // exportProgress and exportFinished reports, which the table above connects straight to this
    // class's signals of the same names.
    m_worker.exportReferenceLog(format, start, end, ids, file);
}
