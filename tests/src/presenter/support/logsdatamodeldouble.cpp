/*
 * Turns each slot call into a RecordedCall and lets a test fire signals from the worker thread.
 * Calls travel from the test thread through the worker's event queue into record(), which appends
 * to a list shared by both threads under a mutex. A test calls sync() before reading that list.
 * Signals go the other way, through emitReport() and then deliver(). WorkerModelDouble creates the
 * thread and the model and takes them down in a fixed order.
 */
#include "logsdatamodeldouble.h"

#include "openlogsworker.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMutexLocker>

static_assert(OpenLogsWorker::servedBy<LogsDataModelDouble>(), "the double lacks a slot the GUI side calls");

void LogsDataModelDouble::sync()
{
    // Queued calls run in the order they were posted, so this empty one finishes only after those
    // before it. Calling it from the worker thread itself would deadlock, because that thread
    // would wait for its own event loop.
    QMetaObject::invokeMethod(
        this, [] {}, Qt::BlockingQueuedConnection);
}

void LogsDataModelDouble::emitReport(const std::function<void()> &emitter)
{
    // Emitting on the worker thread makes automatic connections to objects of other threads
    // queued, as with a real worker. On return such signals are posted but not yet handled, which
    // is what deliver() is for. The emitter may capture locals by reference, as the caller is
    // blocked meanwhile. It must not be called from the worker thread.
    QMetaObject::invokeMethod(this, emitter, Qt::BlockingQueuedConnection);
}

void LogsDataModelDouble::deliver()
{
    // Both calls serve the current thread only, so this belongs on the thread where the receivers
    // live.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QList<RecordedCall> LogsDataModelDouble::calls() const
{
    // Returns a copy made under the lock, so the caller can walk it while the worker goes on
    // appending.
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QList<RecordedCall> LogsDataModelDouble::callsNamed(const QByteArray &name) const
{
    QList<RecordedCall> named;
    // Filters the copy from calls() and takes no lock here: the mutex is not recursive, and
    // holding it around calls() would deadlock.
    for (const RecordedCall &call : calls()) {
        if (call.name == name)
            named.append(call);
    }
    return named;
}

// Calls still waiting in the worker's queue are recorded after the clearing; call sync() first to
// drop them too.
void LogsDataModelDouble::clearCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

bool LogsDataModelDouble::heard(OpenLogsWorker::Report report) const
{
    const QMetaObject *meta = metaObject();
    // Starting at methodOffset() skips the signals and slots inherited from QObject. A report with
    // no signal of its name gives false.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == OpenLogsWorker::reportName(report))
            return isSignalConnected(method);
    }
    return false;
}

void LogsDataModelDouble::record(const char *name, const QVariantList &values)
{
    RecordedCall call;
    call.name = name;
    call.values = values;
    // Taken from the running thread, not from the object, so a slot called directly from the test
    // thread shows up as such.
    call.thread = QThread::currentThread();
    const QMetaObject *meta = metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Finds the slot's own entry to read its declared types: setChannelOverlay with four
        // values yields QString, KavoriId::Raw, double, double. If no slot has both the name and
        // the number of values, typeNames stays empty, so each slot must record all its arguments.
        if (method.methodType() == QMetaMethod::Slot && method.name() == name
            && method.parameterCount() == values.size()) {
            call.typeNames = method.parameterTypes();
            break;
        }
    }
    QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

// __func__ is the bare slot name, which record() looks up in the meta-object. Use the macro
// directly in the slot body, as inside a lambda __func__ would name the lambda's call operator.
#define RECORD(...) record(__func__, QVariantList{__VA_ARGS__})

void LogsDataModelDouble::openFile(const QString &p)
{
    RECORD(p);
}
void LogsDataModelDouble::closeAll()
{
    RECORD();
}
void LogsDataModelDouble::closeFile(const QString &p)
{
    RECORD(p);
}
void LogsDataModelDouble::requestEnumChannels()
{
    RECORD();
}
void LogsDataModelDouble::provideUnitsUpdate()
{
    RECORD();
}
void LogsDataModelDouble::requestChannelOverlaySnapshot(const QString &p)
{
    RECORD(p);
}
void LogsDataModelDouble::setChannelOverlay(const QString &p, KavoriId::Raw id, double scale, double offset)
{
    // fromValue stores a type that QVariant has no constructor for; a test reads it back with
    // value<T>().
    RECORD(p, QVariant::fromValue(id), scale, offset);
}
void LogsDataModelDouble::setLogNotes(const QString &p, const QString &notes)
{
    RECORD(p, notes);
}
void LogsDataModelDouble::setConstantOverride(KavoriId::Raw id, double value)
{
    RECORD(QVariant::fromValue(id), value);
}
void LogsDataModelDouble::clearConstantOverride(KavoriId::Raw id)
{
    RECORD(QVariant::fromValue(id));
}
void LogsDataModelDouble::clearAllConstantOverrides()
{
    RECORD();
}
// The bool setters return true for any value, even a repeated one, because no state is kept to
// compare with.
bool LogsDataModelDouble::set_selectedSection(int s)
{
    RECORD(s);
    return true;
}
bool LogsDataModelDouble::set_normalFidelityIds(const QList<KavoriId> &ids)
{
    RECORD(QVariant::fromValue(ids));
    return true;
}
bool LogsDataModelDouble::set_fullFidelityIds(const QList<KavoriId> &ids)
{
    RECORD(QVariant::fromValue(ids));
    return true;
}
bool LogsDataModelDouble::set_measuredIds(const QList<KavoriId> &ids)
{
    RECORD(QVariant::fromValue(ids));
    return true;
}
bool LogsDataModelDouble::set_dragEventTriggerChannelId(KavoriId::Raw id)
{
    RECORD(QVariant::fromValue(id));
    return true;
}
bool LogsDataModelDouble::set_xAxisMode(XAxis::XAxisMode m)
{
    RECORD(QVariant::fromValue(m));
    return true;
}
void LogsDataModelDouble::switchCircuitSpeedChannel(KavoriId::Raw id)
{
    RECORD(QVariant::fromValue(id));
}
void LogsDataModelDouble::switchDragSpeedChannel(KavoriId::Raw id)
{
    RECORD(QVariant::fromValue(id));
}
void LogsDataModelDouble::switchDragEventTriggerChannel(KavoriId::Raw id)
{
    RECORD(QVariant::fromValue(id));
}
void LogsDataModelDouble::switchXAxisMode(XAxis::XAxisMode m)
{
    RECORD(QVariant::fromValue(m));
}
void LogsDataModelDouble::applySyntheticConfigs(const QByteArray &math, const QByteArray &tables)
{
    RECORD(math, tables);
}
void LogsDataModelDouble::recomputeAfterUnitPreferencesChanged()
{
    RECORD();
}
void LogsDataModelDouble::switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode m)
{
    RECORD(QVariant::fromValue(m));
}
void LogsDataModelDouble::pickFinalTrackMapFromTrackMapShortList(int i)
{
    RECORD(i);
}
void LogsDataModelDouble::refreshAvailableTracks()
{
    RECORD();
}
void LogsDataModelDouble::selectDataInterval(LogXValue s, LogXValue e, unsigned q)
{
    RECORD(s, e, q);
}
bool LogsDataModelDouble::set_linePlotBarsQuantity(int q)
{
    RECORD(q);
    return true;
}
void LogsDataModelDouble::setNewCursorPosition(int i, LogXValue p)
{
    RECORD(i, p);
}
void LogsDataModelDouble::swapCursorWithPrimary(int i)
{
    RECORD(i);
}
void LogsDataModelDouble::changeLapSelection(const LapIdentifier &l, int m)
{
    RECORD(QVariant::fromValue(l), m);
}
void LogsDataModelDouble::changeLapReference(const LapIdentifier &l)
{
    RECORD(QVariant::fromValue(l));
}
void LogsDataModelDouble::changeLapVisibility(const LapIdentifier &l, bool v)
{
    RECORD(QVariant::fromValue(l), v);
}
void LogsDataModelDouble::changeLapOffset(const LapIdentifier &l, double o)
{
    RECORD(QVariant::fromValue(l), o);
}
void LogsDataModelDouble::computeLapMatrixBars(const QList<KavoriId> &c, const QList<LapIdentifier> &l, int g,
                                               quintptr r)
{
    // No bars are computed and no report follows; a test that needs one emits it through
    // emitReport(). The values sit at indexes 0 to 3 in parameter order.
    RECORD(QVariant::fromValue(c), QVariant::fromValue(l), g, QVariant::fromValue(r));
}
void LogsDataModelDouble::changeLapOffsetByDelta(const LapIdentifier &l, double d)
{
    RECORD(QVariant::fromValue(l), d);
}
// Records the same values as changeLapOffsetByDelta, so only the name tells the two apart;
// callsNamed() compares whole names and does not mix them.
void LogsDataModelDouble::changeLapOffsetByDeltaAndScroll(const LapIdentifier &l, double d)
{
    RECORD(QVariant::fromValue(l), d);
}
void LogsDataModelDouble::generateDragRaceEventsAtCursor(const LapIdentifier &l)
{
    RECORD(QVariant::fromValue(l));
}
void LogsDataModelDouble::generateDragRaceEventsFromTriggerChannel(const LapIdentifier &l)
{
    RECORD(QVariant::fromValue(l));
}
void LogsDataModelDouble::clearDragRaceEventsFromSelectedSection(const LapIdentifier &l)
{
    RECORD(QVariant::fromValue(l));
}
void LogsDataModelDouble::exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                                             const QString &path)
{
    RECORD(format, startUs, endUs, QVariant::fromValue(channels), path);
}

// The model is created without a parent, since moveToThread() refuses an object that has one. It
// is moved before the thread starts, so its queued calls run there from the first one on.
WorkerModelDouble::WorkerModelDouble()
{
    m_thread.setObjectName(QStringLiteral("worker"));
    m_model = new LogsDataModelDouble;
    m_model->moveToThread(&m_thread);
    m_thread.start();
}

WorkerModelDouble::~WorkerModelDouble()
{
    // Deletes the model on its own thread, after the calls queued before this point. This must
    // come before quit(): once the event loop has ended, the blocking call would never return.
    QMetaObject::invokeMethod(
        m_model, [model = m_model] { delete model; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    // A QThread must not be destroyed while it is still running, so wait for it before the member
    // goes away.
    m_thread.wait();
}

// Queued calls copy their arguments through Qt's meta-type system, so run this before the first of
// them.
void registerPresenterTestTypes()
{
    qRegisterMetaType<KavoriId>("KavoriId");
    qRegisterMetaType<KavoriId::Raw>("KavoriId::Raw");
    qRegisterMetaType<QList<KavoriId>>("QList<KavoriId>");
    qRegisterMetaType<QSet<KavoriId>>("QSet<KavoriId>");
    qRegisterMetaType<ChannelProperties>("ChannelProperties");
    // The alias is registered under the written-out map type, the spelling by which it can then be
    // looked up.
    qRegisterMetaType<ChannelIdToProperties>("QMap<KavoriId, ChannelProperties>");
    qRegisterMetaType<EnumIntToText>("EnumIntToText");
    registerLogBarTypes();
    registerEventPointTypes();
    registerAnalysisTypes();
    registerTrackTypes();
    registerTrackLibraryTypes();
}
