#pragma once

// The GUI side's one way into the open logs model on the worker thread, and its one way back. The
// model is reached only by queued calls to its slots by name, and answers with signals; this class
// gives each of those calls a typed function, and each of those signals a typed connection, so a
// reader (and "go to definition") can follow a log from the open dialog to the model and back to
// the plot, and the compiler checks both ways. PELLARIS_OPEN_LOGS_SLOTS lists the slots: a call's
// arguments must have its slot's parameter types, and `servedBy<Model>()` fails to compile for a
// model that lacks one. PELLARIS_OPEN_LOGS_REPORTS lists the reports: the real model and the
// presenters' test double declare their signals from it, and a presenter's table of receivers
// (receive()) fails to compile for a receiver whose parameters differ from its report's.
//
//     class LogsDataPresenter { static const OpenLogsWorker::ReportRow<LogsDataPresenter> kReports[]; ... };
//     const OpenLogsWorker::ReportRow<LogsDataPresenter> LogsDataPresenter::kReports[] = {
//         OpenLogsWorker::receive<Report::logOpenChanged, &LogsDataPresenter::onLogOpenChanged>(Qt::QueuedConnection),
//     };
//     OpenLogsWorker worker(model, "[LogsDataPresenter]");
//     worker.connectReports(this, kReports);      // the model's signals, in the table's order
//     worker.follow(this, &LogsDataPresenter::selectedSectionChanged, OpenLogsWorker::SelectedSection,
//                   Qt::QueuedConnection);        // a GUI-side signal drives one of the model's setters
//     worker.openFile(path);                      // queued; false when refused or with no model

#include "analysistypes.h"
#include "channelproperties.h"
#include "eventloader.h"
#include "kavoriid.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "xaxismode.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

// Every slot of the open logs model that OpenLogsWorker calls by name, once each: its calls and the
// followers' setters, each with its result and parameters. This one list gives the names the calls
// post to (OpenLogsWorker::Slot), the table the tests check the real model and the presenters'
// double against (slotNames()), and the members servedBy<Model>() asks of a model.
#define PELLARIS_OPEN_LOGS_SLOTS(X)                                                                                    \
    X(openFile, void, (const QString &))                                                                               \
    X(closeFile, void, (const QString &))                                                                              \
    X(closeAll, void, ())                                                                                              \
    X(changeLapSelection, void, (const LapIdentifier &, int))                                                          \
    X(changeLapReference, void, (const LapIdentifier &))                                                               \
    X(changeLapVisibility, void, (const LapIdentifier &, bool))                                                        \
    X(changeLapOffset, void, (const LapIdentifier &, double))                                                          \
    X(changeLapOffsetByDelta, void, (const LapIdentifier &, double))                                                   \
    X(changeLapOffsetByDeltaAndScroll, void, (const LapIdentifier &, double))                                          \
    X(selectDataInterval, void, (LogXValue, LogXValue, uint))                                                          \
    X(set_linePlotBarsQuantity, bool, (int))                                                                           \
    X(setNewCursorPosition, void, (int, LogXValue))                                                                    \
    X(swapCursorWithPrimary, void, (int))                                                                              \
    X(switchXAxisMode, void, (XAxis::XAxisMode))                                                                       \
    X(switchCircuitSpeedChannel, void, (KavoriId::Raw))                                                                \
    X(switchDragSpeedChannel, void, (KavoriId::Raw))                                                                   \
    X(switchDragEventTriggerChannel, void, (KavoriId::Raw))                                                            \
    X(switchCircuitOrDragMode, void, (CircuitOrDrag::CircuitOrDragMode))                                               \
    X(applySyntheticConfigs, void, (const QByteArray &, const QByteArray &))                                           \
    X(setConstantOverride, void, (KavoriId::Raw, double))                                                              \
    X(clearConstantOverride, void, (KavoriId::Raw))                                                                    \
    X(clearAllConstantOverrides, void, ())                                                                             \
    X(provideUnitsUpdate, void, ())                                                                                    \
    X(recomputeAfterUnitPreferencesChanged, void, ())                                                                  \
    X(requestEnumChannels, void, ())                                                                                   \
    X(requestChannelOverlaySnapshot, void, (const QString &))                                                          \
    X(setChannelOverlay, void, (const QString &, KavoriId::Raw, double, double))                                       \
    X(setLogNotes, void, (const QString &, const QString &))                                                           \
    X(exportReferenceLog, void, (int, double, double, const QList<KavoriId> &, const QString &))                       \
    X(computeLapMatrixBars, void, (const QList<KavoriId> &, const QList<LapIdentifier> &, int, quintptr))              \
    X(generateDragRaceEventsAtCursor, void, (const LapIdentifier &))                                                   \
    X(generateDragRaceEventsFromTriggerChannel, void, (const LapIdentifier &))                                         \
    X(clearDragRaceEventsFromSelectedSection, void, (const LapIdentifier &))                                           \
    X(refreshAvailableTracks, void, ())                                                                                \
    X(set_selectedSection, bool, (int))                                                                                \
    X(set_normalFidelityIds, bool, (const QList<KavoriId> &))                                                          \
    X(set_fullFidelityIds, bool, (const QList<KavoriId> &))                                                            \
    X(set_measuredIds, bool, (const QList<KavoriId> &))                                                                \
    X(set_dragEventTriggerChannelId, bool, (KavoriId::Raw))                                                            \
    X(set_xAxisMode, bool, (XAxis::XAxisMode))                                                                         \
    X(pickFinalTrackMapFromTrackMapShortList, void, (int))

// Every report of the open logs model that the GUI side hears, once each: its signal and its
// parameters as the signal declares them, names and all. The model and the presenters' double
// declare these signals from this list (PELLARIS_OPEN_LOGS_REPORT_SIGNAL in a `signals:` section,
// which moc expands), so both have each one with this very signature; the list also gives the
// names the presenters' tables refer to (OpenLogsWorker::Report) and the table the tests check.
#define PELLARIS_OPEN_LOGS_REPORTS(X)                                                                                  \
    X(circuitOrDragModeChanged, (CircuitOrDrag::CircuitOrDragMode circuitOrDragMode))                                  \
    X(loadingProgressChanged, (float loadingProgress))                                                                 \
    X(logOpenChanged, (bool logOpen))                                                                                  \
    X(loadingOrClosingChanged, (bool loadingOrClosing))                                                                \
    X(busyChanged, (bool busy))                                                                                        \
    X(noDistanceDataChanged, (bool noDistanceData))                                                                    \
    X(fileSummariesChanged,                                                                                            \
      (const QList<LogFileSummary> &fileSummaries, const LapIDToInt &selectedLapMarkers,                               \
       const QSet<LapIdentifier> &invisibleLaps))                                                                      \
    X(referenceLapChanged, (const FileIdentifier &referenceFileID, const LapIdentifier &referenceLapID))               \
    /* Declared for the presenter, which connects it; bars travel per lap instead. */                                  \
    X(barsUpdated,                                                                                                     \
      (const ChannelIDToLapIDBars &normalFidelityBars, const ChannelIDToLapIDBars &fullFidelityBars,                   \
       LogXValue leftXBoundary, LogXValue rightXBoundary, const MonotonicDouble &leftX, const MonotonicDouble &rightX, \
       const QList<LogXValue> &cursorPositions))                                                                       \
    X(previewsUpdated, (const ChannelIDToLapIDBars &previews))                                                         \
    X(cursorMeasurementsUpdate,                                                                                        \
      (const QList<CursorInformation> &referenceCursorsInformation,                                                    \
       const ChannelIDToLapIDToMultipleCursorsLogYValues &allCursorMeasurements))                                      \
    X(coordinateSystemChanged,                                                                                         \
      (LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX, LogXValue visibleRightX,             \
       const QList<LogXValue> &cursorPositions, double xAxisScaleFactor, const QString &xAxisTitle,                    \
       XAxis::XAxisMode xAxisMode, LogXValue XOffset))                                                                 \
    X(carPathCoordinatesChanged,                                                                                       \
      (const LapIDToCarPathTemporalCoordinates &carPathTemporalCoordinates,                                            \
       const LapIDToCarPathSpatialCoordinates &carPathSpatialCoordinates))                                             \
    X(carPathTemporalCoordinateSystemChanged, (const LapIDToCarPathTemporalCoordinates &carPathTemporalCoordinates))   \
    X(eventPointsChanged,                                                                                              \
      (const LapIdentifier &lapId, const QList<EventPoint> &eventPoints,                                               \
       const ChannelIdToProperties &eventProperties))                                                                  \
    X(lapsBarsChanged,                                                                                                 \
      (const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,                                    \
       const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary, LogXValue rightXBoundary,               \
       LogXValue leftX, LogXValue rightX, const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated))          \
    X(allIdsChanged, (const QList<KavoriId> &ids))                                                                     \
    X(loggedChannelsChanged, (const QList<KavoriId> &ids))                                                             \
    X(channelsWithAvailableDataInSelectedLogChanged, (const QList<KavoriId> &ids))                                     \
    X(channelsWithAvailableDataInAtLeastOneLogChanged, (const QList<KavoriId> &ids))                                   \
    X(userIdsChanged, (const QList<KavoriId> &ids))                                                                    \
    X(channelPropertiesChanged, (const ChannelIdToProperties &channelProperties))                                      \
    X(enumChannelsChanged, (const QSet<KavoriId> &enumChannels))                                                       \
    X(enumIntToTextChanged, (const EnumIntToText &enumIntToText))                                                      \
    X(unitsChanged, (const QStringList &units))                                                                        \
    X(fileOpenFailed, (const QString &message))                                                                        \
    /* The log opened with only the part before damage or a cut; the message says where. */                            \
    X(fileOpenedIncomplete, (const QString &message))                                                                  \
    /* A channel of an open log turned out damaged as it was read; the message names it. */                            \
    X(channelDamaged, (const QString &message))                                                                        \
    X(trackMapInformationChanged, (const TrackMapInformation &trackMapInformation))                                    \
    X(trackMapSelectionShortlistRevised,                                                                               \
      (const QList<TrackFileSummaryInformation> &trackMapShortList, int trackMapShortListIndex))                       \
    X(sectorGroupsChanged, (const QList<SectorGroup> &sectorGroups))                                                   \
    X(raceMilestonesChanged, (const QList<RaceMilestoneInformation> &raceMilestones))                                  \
    X(fileRaceMilestonesChanged, (const FileIdentifier &fileId, const QList<RaceMilestoneInformation> &milestones))    \
    X(lapMatrixBarsReady,                                                                                              \
      (const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds, const QList<QList<Bars>> &bars,            \
       int generation, quintptr requesterId))                                                                          \
    X(logLoaded,                                                                                                       \
      (LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX, LogXValue visibleRightX,             \
       const QList<LogXValue> &cursorPositions, LogXValue leftTimeBoundary, LogXValue rightTimeBoundary))              \
    X(mathCompileMessagesChanged, (const QVariantMap &compileMessages))                                                \
    X(sessionConstantsChanged, (const QVariantMap &constants, const QVariantMap &overrides))                           \
    X(exportProgress, (float fraction))                                                                                \
    X(exportFinished, (bool ok, const QString &error))                                                                 \
    X(channelOverlaySnapshotReady, (const QString &pathAndFilename, const QVariantMap &snapshot))                      \
    /* A log's overlay change stayed in memory only: its side file could not be written. */                            \
    X(overlaySaveFailed, (const QString &pathAndFileName, const QString &reason))

// One report as the signal it is, for the `signals:` section of a class that sends the reports.
#define PELLARIS_OPEN_LOGS_REPORT_SIGNAL(name, parameters) void name parameters;

class OpenLogsWorker
{
    // A member function's class and its parameters, without references or const.
    template<typename>
    struct Member;
    template<typename Class_, typename Result, typename... Parameters_>
    struct Member<Result (Class_::*)(Parameters_...)>
    {
        using Class = Class_;
        using Parameters = std::tuple<std::remove_cvref_t<Parameters_>...>;
    };
    template<typename Class_, typename Result, typename... Parameters_>
    struct Member<Result (Class_::*)(Parameters_...) const> : Member<Result (Class_::*)(Parameters_...)>
    { };
    // A plain function type's parameters, the same way (a slot's signature).
    template<typename Result, typename... Parameters_>
    struct Member<Result(Parameters_...)>
    {
        using Parameters = std::tuple<std::remove_cvref_t<Parameters_>...>;
    };

public:
    // How a refused call is logged, where a caller words it its own way; by default
    // "<owner> the open logs model refused the call <slot>".
    using RefusalLog = void (*)(const QObject *model, const char *slot);

    // The model's setters that follow a GUI-side signal of the same value.
    enum Follower {
        SelectedSection,
        NormalFidelityIds,
        FullFidelityIds,
        MeasuredIds,
        DragEventTriggerChannelId,
        XAxisMode,
        CircuitSpeedChannel,
        DragSpeedChannel,
        TrackMapShortListIndex,
    };

    // The slots called here, each named as in PELLARIS_OPEN_LOGS_SLOTS.
    enum class Slot : int {
#define PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR(name, result, parameters) name,
        PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR)
#undef PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR
    };

    // The model's reports, each named as in PELLARIS_OPEN_LOGS_REPORTS.
    enum class Report : int {
#define PELLARIS_OPEN_LOGS_REPORT_ENUMERATOR(name, parameters) name,
        PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_ENUMERATOR)
#undef PELLARIS_OPEN_LOGS_REPORT_ENUMERATOR
    };

    // Each slot's and each report's signature, as its list gives it.
    template<Slot S>
    struct SlotSignature;
    template<Report R>
    struct ReportSignature;

    // How one report meets one receiver. The model's side connects its signal of this signature to
    // a Call, which the receiver's side made for its receiver; neither side knows the other's class.
    template<typename Signature>
    struct ReportLink;
    template<typename... Args>
    struct ReportLink<void(Args...)>
    {
        using Call = void (*)(QObject *receiver, Args... args);
        using Connect = QMetaObject::Connection (*)(QObject *model, QObject *receiver, Call call,
                                                    Qt::ConnectionType type);

        // The model's side: `signal` is its report, of exactly this signature.
        template<typename Model>
        static QMetaObject::Connection connect(Model *model, void (Model::*signal)(Args...), QObject *receiver,
                                               Call call, Qt::ConnectionType type)
        {
            return QObject::connect(
                model, signal, receiver, [receiver, call](Args... args) { call(receiver, args...); }, type);
        }

        // The receiver's side: a member that takes the report's first parameters, each of the same
        // type (as a slot may take fewer than its signal gives).
        template<auto Receiver>
        static constexpr bool takes()
        {
            using Taken = typename Member<decltype(Receiver)>::Parameters;
            using Given = std::tuple<std::remove_cvref_t<Args>...>;
            if constexpr (std::tuple_size_v < Taken >> sizeof...(Args))
                return false;
            else
                return []<std::size_t... I>(std::index_sequence<I...>)
                {
                    return (std::is_same_v<std::tuple_element_t<I, Taken>, std::tuple_element_t<I, Given>> && ...);
                }
            (std::make_index_sequence<std::tuple_size_v<Taken>>{});
        }
        template<auto Receiver>
        static void call(QObject *receiver, Args... args)
        {
            using Class = typename Member<decltype(Receiver)>::Class;
            constexpr std::size_t taken = std::tuple_size_v<typename Member<decltype(Receiver)>::Parameters>;
            auto *object = static_cast<Class *>(receiver);
            const auto given = std::forward_as_tuple(args...);
            [&]<std::size_t... I>(std::index_sequence<I...>)
            {
                (object->*Receiver)(std::get<I>(given)...);
            }
            (std::make_index_sequence<taken>{});
        }
    };

    // The model's side of every report, one member each, named as in PELLARIS_OPEN_LOGS_REPORTS.
    struct ReportLinks
    {
#define PELLARIS_OPEN_LOGS_REPORT_LINK(name, parameters) ReportLink<void parameters>::Connect name;
        PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_LINK)
#undef PELLARIS_OPEN_LOGS_REPORT_LINK
    };
    // A model's own links: a model that lacks a report, or declares it otherwise, does not compile.
    template<typename Model>
    static const ReportLinks &linksOf();

    // What a model that sends the reports is besides a QObject (OpenLogsReporter gives it).
    class ReportSource
    {
    public:
        virtual ~ReportSource() = default;
        virtual const ReportLinks &reportLinks() const = 0;
    };

    // One row of a receiver's table: a report, the member of `Receiver` it goes to, and how.
    template<typename Receiver>
    struct ReportRow
    {
        Report report;
        Qt::ConnectionType type;
        QMetaObject::Connection (*connect)(const ReportLinks &links, QObject *model, Receiver *receiver,
                                           Qt::ConnectionType type);
    };
    // The row of report R to `Receiver` (a slot or signal); it does not compile where the
    // receiver's parameters differ from the report's.
    template<Report R, auto Receiver>
    static constexpr ReportRow<typename Member<decltype(Receiver)>::Class> receive(Qt::ConnectionType type)
    {
        using Class = typename Member<decltype(Receiver)>::Class;
        using Link = ReportLink<typename ReportSignature<R>::Type>;
        static_assert(Link::template takes<Receiver>(), "the receiver's parameters differ from its report's");
        return {R, type, [](const ReportLinks &links, QObject *model, Class *receiver, Qt::ConnectionType how) {
                    return (links.*ReportSignature<R>::link)(model, receiver, &Link::template call<Receiver>, how);
                }};
    }

    explicit OpenLogsWorker(QObject *model = nullptr, const char *owner = "[OpenLogsWorker]",
                            RefusalLog refused = nullptr);

    QObject *model() const { return m_model; }

    // ---- opening and closing ----
    bool openFile(const QString &pathAndFilename) const;
    bool closeFile(const QString &pathAndFilename) const;
    bool closeAll() const;

    // ---- laps and the reference lap ----
    bool changeLapSelection(const LapIdentifier &lapId, int markerIndex) const;
    bool changeLapReference(const LapIdentifier &lapId) const;
    bool changeLapVisibility(const LapIdentifier &lapId, bool visible) const;
    bool changeLapOffset(const LapIdentifier &lapId, double offsetX) const;
    bool changeLapOffsetByDelta(const LapIdentifier &lapId, double deltaOffsetX) const;
    bool changeLapOffsetByDeltaAndScroll(const LapIdentifier &lapId, double deltaOffsetX) const;

    // ---- the visible interval and the cursors ----
    bool selectDataInterval(LogXValue startX, LogXValue endX, uint barQty) const;
    bool set_linePlotBarsQuantity(int linePlotBarsQuantity) const;
    bool setNewCursorPosition(int cursorIndex, LogXValue cursorPosition) const;
    bool swapCursorWithPrimary(int cursorIndex) const;

    // ---- axis modes and speed channels ----
    bool switchXAxisMode(XAxis::XAxisMode xAxisMode) const;
    bool switchCircuitSpeedChannel(KavoriId::Raw circuitSpeedChannelId) const;
    bool switchDragSpeedChannel(KavoriId::Raw dragSpeedChannelId) const;
    bool switchDragEventTriggerChannel(KavoriId::Raw triggerChannelId) const;
    bool switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode) const;

    // ---- maths, tables and constant overrides ----
    // Blocking only where the caller must know the configuration applied before it goes on.
    bool applySyntheticConfigs(const QByteArray &serializedMath, const QByteArray &serializedTables,
                               bool blocking) const;
    bool setConstantOverride(KavoriId::Raw channelId, double value) const;
    bool clearConstantOverride(KavoriId::Raw channelId) const;
    bool clearAllConstantOverrides() const;

    // ---- channel sets, units and enumerations ----
    bool provideUnitsUpdate() const;
    bool recomputeAfterUnitPreferencesChanged() const;
    bool requestEnumChannels() const;

    // ---- channel overlays and log notes ----
    bool requestChannelOverlaySnapshot(const QString &pathAndFilename) const;
    bool setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale, double offset) const;
    bool setLogNotes(const QString &pathAndFilename, const QString &notes) const;

    // ---- reference log export ----
    bool exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                            const QString &path) const;

    // ---- lap matrix, drag-race tools and track maps ----
    bool computeLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds, int generation,
                              quintptr requesterId) const;
    bool generateDragRaceEventsAtCursor(const LapIdentifier &lapId) const;
    bool generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId) const;
    bool clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId) const;
    bool refreshAvailableTracks() const;

    // What the functions above share: posts slot S with `args`, which must have exactly the
    // parameter types the slot list gives S (a call of other types does not compile); each goes
    // as the type the list spells, which is the name the queued call finds the slot by.
    template<Slot S, typename... Args>
    bool call(Qt::ConnectionType type, const Args &...args) const
    {
        static_assert(std::is_same_v<std::tuple<Args...>, typename Member<typename SlotSignature<S>::Type>::Parameters>,
                      "the arguments' types differ from the parameters of the slot they are posted to");
        const QByteArrayList &names = parameterTypeNames(S);
        Q_ASSERT(names.size() == qsizetype(sizeof...(Args)));
        return [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            return post(S, type, QArgument<Args>(names.at(I).constData(), args)...);
        }
        (std::index_sequence_for<Args...>{});
    }

    // ---- the way back and the followers ----
    // Connects each row in the table's order, so the receivers of one signal run in that order.
    template<typename Receiver>
    void connectReports(Receiver *receiver, std::span<const ReportRow<std::type_identity_t<Receiver>>> rows) const
    {
        for (const ReportRow<Receiver> &row : rows) {
            const ReportLinks *links = reportLinks(row.report);
            if (links && !row.connect(*links, m_model, receiver, row.type))
                refusedReport(row.report);
        }
    }
    template<typename Sender, typename Signal>
    bool follow(const Sender *sender, Signal signal, Follower setter, Qt::ConnectionType type) const
    {
        return followSignal(sender, QMetaMethod::fromSignal(signal), setter, type);
    }

    static constexpr const char *kSlotNames[] = {
#define PELLARIS_OPEN_LOGS_SLOT_NAME(name, result, parameters) #name,
        PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_NAME)
#undef PELLARIS_OPEN_LOGS_SLOT_NAME
    };
    static constexpr const char *slotName(Slot slot)
    {
        return kSlotNames[int(slot)];
    }
    // Every slot called here, by name, once each.
    static constexpr std::span<const char *const> slotNames()
    {
        return kSlotNames;
    }
    // The slot as the queued call names it: "openFile(QString)".
    static QByteArray slotSignature(Slot slot);

    static constexpr const char *kReportNames[] = {
#define PELLARIS_OPEN_LOGS_REPORT_NAME(name, parameters) #name,
        PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_NAME)
#undef PELLARIS_OPEN_LOGS_REPORT_NAME
    };
    static constexpr const char *reportName(Report report)
    {
        return kReportNames[int(report)];
    }
    // Every report, by name, once each.
    static constexpr std::span<const char *const> reportNames()
    {
        return kReportNames;
    }
    // The types a report carries, in order.
    static QList<QMetaType> reportParameterTypes(Report report);

    // The slot a follower drives, by name.
    static const char *slotName(Follower setter);

    // Names every slot called above, with its parameters; a model without one does not compile.
    template<typename Model>
    static constexpr bool servedBy();

private:
    static const QByteArrayList &parameterTypeNames(Slot slot);
    bool post(Slot slot, Qt::ConnectionType type, QGenericArgument a0 = QGenericArgument(),
              QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
              QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument()) const;
    // The model's links, or null (said once per report) where the model sends no reports.
    const ReportLinks *reportLinks(Report report) const;
    void refusedReport(Report report) const;
    bool followSignal(const QObject *sender, const QMetaMethod &signal, Follower setter, Qt::ConnectionType type) const;

    QObject *m_model;
    const ReportLinks *m_links;
    const char *m_owner;
    RefusalLog m_refused;
};

#define PELLARIS_OPEN_LOGS_SLOT_SIGNATURE(name, result, parameters)                                                    \
    template<>                                                                                                         \
    struct OpenLogsWorker::SlotSignature<OpenLogsWorker::Slot::name>                                                   \
    {                                                                                                                  \
        using Type = result parameters;                                                                                \
    };
PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_SIGNATURE)
#undef PELLARIS_OPEN_LOGS_SLOT_SIGNATURE

#define PELLARIS_OPEN_LOGS_REPORT_SIGNATURE(name, parameters)                                                          \
    template<>                                                                                                         \
    struct OpenLogsWorker::ReportSignature<OpenLogsWorker::Report::name>                                               \
    {                                                                                                                  \
        using Type = void parameters;                                                                                  \
        static constexpr auto link = &ReportLinks::name;                                                               \
    };
PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_SIGNATURE)
#undef PELLARIS_OPEN_LOGS_REPORT_SIGNATURE

template<typename Model>
const OpenLogsWorker::ReportLinks &OpenLogsWorker::linksOf()
{
    // Each report's signal is named as it stands in the list and must have the list's signature.
    static constexpr ReportLinks links{
#define PELLARIS_OPEN_LOGS_REPORT_OF(name, parameters)                                                                 \
    [](QObject *model, QObject *receiver, ReportLink<void parameters>::Call call, Qt::ConnectionType type) {           \
        return ReportLink<void parameters>::connect(static_cast<Model *>(model), &Model::name, receiver, call, type);  \
    },
        PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_OF)
#undef PELLARIS_OPEN_LOGS_REPORT_OF
    };
    return links;
}

// The second base of a model that sends the reports: `class LogsDataModel : public QObject,
// public OpenLogsReporter<LogsDataModel>`. It lets a presenter that holds the model as a QObject
// connect the model's signals by type.
template<typename Model>
class OpenLogsReporter : public OpenLogsWorker::ReportSource
{
public:
    const OpenLogsWorker::ReportLinks &reportLinks() const override { return OpenLogsWorker::linksOf<Model>(); }
};

template<typename Model>
constexpr bool OpenLogsWorker::servedBy()
{
    // Each member is cast to exactly its type, unevaluated: an overload set resolves to it, or the
    // program does not compile. Nothing is compared at run time, so the check holds in every build.
#define PELLARIS_OPEN_LOGS_SLOT_SERVED(name, result, parameters)                                                       \
    std::is_member_function_pointer_v<decltype(static_cast<result(Model::*) parameters>(&Model::name))>&&
    return PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_SERVED) true;
#undef PELLARIS_OPEN_LOGS_SLOT_SERVED
}
