#pragma once

// A stand-in for the worker-side open logs model: the signals and slots the presenters reach by
// name, on a real worker thread. Every slot records its call (name, parameter type names, values,
// thread) instead of working; reports are emitted from the worker thread with emitReport().
//
//     WorkerModelDouble worker;              // the double on a thread of its own
//     LogsDataModelDouble *model = worker.model();
//     LogsDataPresenter presenter(&settings, model);
//     model->sync();                         // every call queued so far has been recorded
//     model->emitReport([=] { emit model->logOpenChanged(true); });
//     LogsDataModelDouble::deliver();        // the presenter has handled the report

#include "analysistypes.h"
#include "channelproperties.h"
#include "eventloader.h"
#include "kavoriid.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "openlogsworker.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "xaxismode.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

struct RecordedCall
{
    QByteArray name;
    QByteArrayList typeNames;
    QVariantList values;
    QThread *thread = nullptr;
};

class LogsDataModelDouble : public QObject, public OpenLogsReporter<LogsDataModelDouble>
{
    Q_OBJECT

public:
    LogsDataModelDouble() = default;

    // Waits until the worker has run everything queued to it so far.
    void sync();
    // Runs `emitter` on the worker thread and waits for it.
    void emitReport(const std::function<void()> &emitter);
    // Delivers the reports queued to the calling thread.
    static void deliver();

    QList<RecordedCall> calls() const;
    QList<RecordedCall> callsNamed(const QByteArray &name) const;
    void clearCalls();
    // Whether anything is connected to the report's signal.
    bool heard(OpenLogsWorker::Report report) const;

public slots:
    void openFile(const QString &pathAndFilename);
    void closeAll();
    void closeFile(const QString &pathAndFilename);
    void requestEnumChannels();
    void provideUnitsUpdate();
    void requestChannelOverlaySnapshot(const QString &pathAndFilename);
    void setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale, double offset);
    void setLogNotes(const QString &pathAndFilename, const QString &notes);
    void setConstantOverride(KavoriId::Raw channelId, double value);
    void clearConstantOverride(KavoriId::Raw channelId);
    void clearAllConstantOverrides();
    void applySyntheticConfigs(const QByteArray &serializedMath, const QByteArray &serializedTables);
    void recomputeAfterUnitPreferencesChanged();
    bool set_selectedSection(int selectedSection);
    bool set_normalFidelityIds(const QList<KavoriId> &ids);
    bool set_fullFidelityIds(const QList<KavoriId> &ids);
    bool set_measuredIds(const QList<KavoriId> &ids);
    bool set_dragEventTriggerChannelId(KavoriId::Raw id);
    bool set_xAxisMode(XAxis::XAxisMode xAxisMode);
    void switchCircuitSpeedChannel(KavoriId::Raw id);
    void switchDragSpeedChannel(KavoriId::Raw id);
    void switchDragEventTriggerChannel(KavoriId::Raw id);
    void switchXAxisMode(XAxis::XAxisMode xAxisMode);
    void switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode mode);
    void pickFinalTrackMapFromTrackMapShortList(int shortListIndex);
    void refreshAvailableTracks();
    void selectDataInterval(LogXValue startX, LogXValue endX, unsigned barQty);
    bool set_linePlotBarsQuantity(int linePlotBarsQuantity);
    void setNewCursorPosition(int cursorIndex, LogXValue cursorPosition);
    void swapCursorWithPrimary(int cursorIndex);
    void changeLapSelection(const LapIdentifier &lapId, int markerIndex);
    void changeLapReference(const LapIdentifier &lapId);
    void changeLapVisibility(const LapIdentifier &lapId, bool visible);
    void changeLapOffset(const LapIdentifier &lapId, double offsetX);
    void changeLapOffsetByDelta(const LapIdentifier &lapId, double deltaOffsetX);
    void changeLapOffsetByDeltaAndScroll(const LapIdentifier &lapId, double deltaOffsetX);
    void generateDragRaceEventsAtCursor(const LapIdentifier &lapId);
    void generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId);
    void clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId);
    void computeLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds, int generation,
                              quintptr requesterId);
    void exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                            const QString &path);

signals:
    PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_SIGNAL)

private:
    void record(const char *name, const QVariantList &values);

    mutable QMutex m_mutex;
    QList<RecordedCall> m_calls;
};

// Owns a worker thread with the double on it; the double is deleted on that thread.
class WorkerModelDouble
{
public:
    WorkerModelDouble();
    ~WorkerModelDouble();
    WorkerModelDouble(const WorkerModelDouble &) = delete;
    WorkerModelDouble &operator=(const WorkerModelDouble &) = delete;

    LogsDataModelDouble *model() const { return m_model; }
    QThread *thread() { return &m_thread; }

private:
    QThread m_thread;
    LogsDataModelDouble *m_model = nullptr;
};

// Registers the types the presenters' reports and calls carry, as start-up does.
void registerPresenterTestTypes();
