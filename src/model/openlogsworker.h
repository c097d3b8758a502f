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

// Every slot of the open logs model that OpenLogsWorker calls by name, once each: its calls and the
// followers' setters. This one list gives the names the calls post to (OpenLogsWorker::Slot) and
// the table the tests check the real model and the presenters' double against (slotNames()).
#define PELLARIS_OPEN_LOGS_SLOTS(X)                                                                                    \
    X(openFile)                                                                                                        \
    X(closeFile)                                                                                                       \
    X(closeAll)                                                                                                        \
    X(changeLapSelection)                                                                                              \
    X(changeLapReference)                                                                                              \
    X(changeLapVisibility)                                                                                             \
    X(changeLapOffset)                                                                                                 \
    X(changeLapOffsetByDelta)                                                                                          \
    X(changeLapOffsetByDeltaAndScroll)                                                                                 \
    X(selectDataInterval)                                                                                              \
    X(set_linePlotBarsQuantity)                                                                                        \
    X(setNewCursorPosition)                                                                                            \
    X(swapCursorWithPrimary)                                                                                           \
    X(switchXAxisMode)                                                                                                 \
    X(switchCircuitSpeedChannel)                                                                                       \
    X(switchDragSpeedChannel)                                                                                          \
    X(switchDragEventTriggerChannel)                                                                                   \
    X(switchCircuitOrDragMode)                                                                                         \
    X(applySyntheticConfigs)                                                                                           \
    X(setConstantOverride)                                                                                             \
    X(clearConstantOverride)                                                                                           \
    X(clearAllConstantOverrides)                                                                                       \
    X(provideUnitsUpdate)                                                                                              \
    X(recomputeAfterUnitPreferencesChanged)                                                                            \
    X(requestEnumChannels)                                                                                             \
    X(requestChannelOverlaySnapshot)                                                                                   \
    X(setChannelOverlay)                                                                                               \
    X(setLogNotes)                                                                                                     \
    X(exportReferenceLog)                                                                                              \
    X(computeLapMatrixBars)                                                                                            \
    X(generateDragRaceEventsAtCursor)                                                                                  \
    X(generateDragRaceEventsFromTriggerChannel)                                                                        \
    X(clearDragRaceEventsFromSelectedSection)                                                                          \
    X(refreshAvailableTracks)                                                                                          \
    X(set_selectedSection)                                                                                             \
    X(set_normalFidelityIds)                                                                                           \
    X(set_fullFidelityIds)                                                                                             \
    X(set_measuredIds)                                                                                                 \
    X(set_dragEventTriggerChannelId)                                                                                   \
    X(set_xAxisMode)                                                                                                   \
    X(pickFinalTrackMapFromTrackMapShortList)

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
#define PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR(name) name,
        PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR)
#undef PELLARIS_OPEN_LOGS_SLOT_ENUMERATOR
    };
    static constexpr const char *kSlotNames[] = {
#define PELLARIS_OPEN_LOGS_SLOT_NAME(name) #name,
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

namespace openlogsworker_detail {
// The member of exactly this type: an overload set resolves to it, or the program does not compile.
template<typename Member>
constexpr bool has(Member member)
{
    return member != nullptr;
}
} // namespace openlogsworker_detail

template<typename Model>
constexpr bool OpenLogsWorker::servedBy()
{
    using openlogsworker_detail::has;
    using M = Model;
    return has<void (M::*)(const QString &)>(&M::openFile) && has<void (M::*)(const QString &)>(&M::closeFile)
        && has<void (M::*)()>(&M::closeAll) && has<void (M::*)(const LapIdentifier &, int)>(&M::changeLapSelection)
        && has<void (M::*)(const LapIdentifier &)>(&M::changeLapReference)
        && has<void (M::*)(const LapIdentifier &, bool)>(&M::changeLapVisibility)
        && has<void (M::*)(const LapIdentifier &, double)>(&M::changeLapOffset)
        && has<void (M::*)(const LapIdentifier &, double)>(&M::changeLapOffsetByDelta)
        && has<void (M::*)(const LapIdentifier &, double)>(&M::changeLapOffsetByDeltaAndScroll)
        && has<void (M::*)(LogXValue, LogXValue, uint)>(&M::selectDataInterval)
        && has<bool (M::*)(int)>(&M::set_linePlotBarsQuantity)
        && has<void (M::*)(int, LogXValue)>(&M::setNewCursorPosition)
        && has<void (M::*)(int)>(&M::swapCursorWithPrimary) && has<void (M::*)(XAxis::XAxisMode)>(&M::switchXAxisMode)
        && has<void (M::*)(KavoriId::Raw)>(&M::switchCircuitSpeedChannel)
        && has<void (M::*)(KavoriId::Raw)>(&M::switchDragSpeedChannel)
        && has<void (M::*)(KavoriId::Raw)>(&M::switchDragEventTriggerChannel)
        && has<void (M::*)(CircuitOrDrag::CircuitOrDragMode)>(&M::switchCircuitOrDragMode)
        && has<void (M::*)(const QByteArray &, const QByteArray &)>(&M::applySyntheticConfigs)
        && has<void (M::*)(KavoriId::Raw, double)>(&M::setConstantOverride)
        && has<void (M::*)(KavoriId::Raw)>(&M::clearConstantOverride)
        && has<void (M::*)()>(&M::clearAllConstantOverrides) && has<void (M::*)()>(&M::provideUnitsUpdate)
        && has<void (M::*)()>(&M::recomputeAfterUnitPreferencesChanged) && has<void (M::*)()>(&M::requestEnumChannels)
        && has<void (M::*)(const QString &)>(&M::requestChannelOverlaySnapshot)
        && has<void (M::*)(const QString &, KavoriId::Raw, double, double)>(&M::setChannelOverlay)
        && has<void (M::*)(const QString &, const QString &)>(&M::setLogNotes)
        && has<void (M::*)(int, double, double, const QList<KavoriId> &, const QString &)>(&M::exportReferenceLog)
        && has<void (M::*)(const QList<KavoriId> &, const QList<LapIdentifier> &, int, quintptr)>(
               &M::computeLapMatrixBars)
        && has<void (M::*)(const LapIdentifier &)>(&M::generateDragRaceEventsAtCursor)
        && has<void (M::*)(const LapIdentifier &)>(&M::generateDragRaceEventsFromTriggerChannel)
        && has<void (M::*)(const LapIdentifier &)>(&M::clearDragRaceEventsFromSelectedSection)
        && has<void (M::*)()>(&M::refreshAvailableTracks)
        // the followers' setters
        && has<bool (M::*)(int)>(&M::set_selectedSection)
        && has<bool (M::*)(const QList<KavoriId> &)>(&M::set_normalFidelityIds)
        && has<bool (M::*)(const QList<KavoriId> &)>(&M::set_fullFidelityIds)
        && has<bool (M::*)(const QList<KavoriId> &)>(&M::set_measuredIds)
        && has<bool (M::*)(KavoriId::Raw)>(&M::set_dragEventTriggerChannelId)
        && has<bool (M::*)(XAxis::XAxisMode)>(&M::set_xAxisMode)
        && has<void (M::*)(int)>(&M::pickFinalTrackMapFromTrackMapShortList);
}
