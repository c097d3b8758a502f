#pragma once

// The GUI side's one way into the open logs model on the worker thread. The model is reached
// only by queued calls to its slots by name, and answers with signals; this class gives each of
// those calls a typed function, so a reader (and "go to definition") can follow a log from the
// open dialog to the model, and the compiler checks the slots: `servedBy<Model>()` names every
// slot called here with the parameters it is called with, and fails to compile for a model that
// lacks one. The real model and the presenters' test double are both checked.
//
//     OpenLogsWorker worker(model, "[LogsDataPresenter]");
//     worker.connectReports(this, kReports);      // the model's signals, in the table's order
//     worker.follow(this, &LogsDataPresenter::selectedSectionChanged, OpenLogsWorker::SelectedSection,
//                   Qt::QueuedConnection);        // a GUI-side signal drives one of the model's setters
//     worker.openFile(path);                      // queued; false when refused or with no model

#include "analysistypes.h"
#include "kavoriid.h"
#include "logbar.h"
#include "xaxismode.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>

#include <span>
#include <type_traits>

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

class OpenLogsWorker
{
public:
    // How a refused call is logged, where a caller words it its own way; by default
    // "<owner> the open logs model refused the call <slot>".
    using RefusalLog = void (*)(const QObject *model, const char *slot);

    // One report of the model: its signal, by name, to a slot or signal of the receiver.
    struct Report
    {
        const char *signal;
        const char *receiver;
        Qt::ConnectionType type;
    };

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

    // ---- the way back and the followers ----
    // Connects each report in the table's order, so the receivers of one signal run in that order.
    void connectReports(QObject *receiver, std::span<const Report> reports) const;
    template<typename Sender, typename Signal>
    bool follow(const Sender *sender, Signal signal, Follower setter, Qt::ConnectionType type) const
    {
        return followSignal(sender, QMetaMethod::fromSignal(signal), setter, type);
    }

    // The slots called here, each named as in PELLARIS_OPEN_LOGS_SLOTS.
    enum class Slot : int {
#define PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR(name, result, parameters) name,
        PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR)
#undef PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR
    };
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

    // The slot a follower drives, by name.
    static const char *slotName(Follower setter);

    // Names every slot called above, with its parameters; a model without one does not compile.
    template<typename Model>
    static constexpr bool servedBy();

private:
    bool post(Slot slot, Qt::ConnectionType type, QGenericArgument a0 = QGenericArgument(),
              QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
              QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument()) const;
    bool followSignal(const QObject *sender, const QMetaMethod &signal, Follower setter, Qt::ConnectionType type) const;

    QObject *m_model;
    const char *m_owner;
    RefusalLog m_refused;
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
