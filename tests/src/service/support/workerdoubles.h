/*
 * Both doubles hold a plain pointer to one WorkerJournal and write to it from whatever thread runs
 * their slots, while a test reads it back from its own. An entry is the call's name, with a short
 * form of its arguments where a test needs to tell them apart. The journal must outlive both
 * doubles: their destructors write "~registry" and "~model" too, so it also shows the order of
 * teardown.
 */
#pragma once

// Worker-side doubles for the start-up hand-over: a log channel registry and an open logs model
// that write every call they get, with the thread it ran on, into one shared journal, so a test
// sees the order across both receivers. The registry still applies what it gets.

#include "logchanneldatabasesnapshot.h"
#include "logchannelregistry.h"
#include "xaxismode.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>

// Two lists of equal length under one mutex: thread i belongs to entry i. entries() and threads()
// lock separately, so read the pair only once no receiver can add between them.
class WorkerJournal
{
public:
    void add(const QString &entry, QObject *receiver)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append(entry);
        // A null marks a call that ran outside the thread its receiver lives in, so a direct call
        // across threads shows up in threads().
        m_threads.append(receiver->thread() == QThread::currentThread() ? QThread::currentThread() : nullptr);
    }
    void addDestroyed(const QString &entry)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append(entry);
        // The deleting thread is stored as it is, without the comparison with the receiver's own
        // thread that add() makes.
        m_threads.append(QThread::currentThread());
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    QList<QThread *> threads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
        m_threads.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
    QList<QThread *> m_threads;
};

class RecordingRegistry : public LogChannelRegistry
{
    Q_OBJECT

public:
    explicit RecordingRegistry(WorkerJournal *journal) : m_journal(journal) { }
    ~RecordingRegistry() override { m_journal->addDestroyed(QStringLiteral("~registry")); }

public slots:
    void applyChannelDatabaseSnapshot(LogChannelDatabaseSnapshot snapshot)
    {
        // Written before the base class applies the snapshot, so this entry precedes whatever
        // applying it sets off.
        m_journal->add(QStringLiteral("applyChannelDatabaseSnapshot"), this);
        LogChannelRegistry::applyChannelDatabaseSnapshot(std::move(snapshot));
    }
    void applyUnitPreferenceSnapshot(LogChannelDatabaseSnapshot snapshot)
    {
        m_journal->add(QStringLiteral("applyUnitPreferenceSnapshot"), this);
        LogChannelRegistry::applyUnitPreferenceSnapshot(std::move(snapshot));
    }
    void applyUserChannelsSnapshot(QByteArray serializedChannels)
    {
        // Only a null array reads "null"; an empty one that is not null reads "bytes".
        m_journal->add(
            QStringLiteral("applyUserChannelsSnapshot %1").arg(serializedChannels.isNull() ? "null" : "bytes"), this);
        LogChannelRegistry::applyUserChannelsSnapshot(std::move(serializedChannels));
    }

private:
    WorkerJournal *m_journal;
};

class RecordingLogsModel : public QObject
{
    Q_OBJECT

public:
    explicit RecordingLogsModel(WorkerJournal *journal) : m_journal(journal) { }
    ~RecordingLogsModel() override { m_journal->addDestroyed(QStringLiteral("~model")); }

    QByteArray lastMaths, lastTables;

public slots:
    void applySyntheticConfigs(QByteArray maths, QByteArray tables)
    {
        // Stored before the entry is added, so a thread that finds the entry through the journal's
        // mutex finds these bytes too.
        lastMaths = maths;
        lastTables = tables;
        // Sizes stand for the contents: 12 bytes of maths and null tables give
        // "applySyntheticConfigs 12 null", while an empty array gives 0.
        m_journal->add(QStringLiteral("applySyntheticConfigs %1 %2")
                           .arg(maths.isNull() ? "null" : QString::number(maths.size()),
                                tables.isNull() ? "null" : QString::number(tables.size())),
                       this);
    }
    void recomputeAfterUnitPreferencesChanged() { m_journal->add(QStringLiteral("recompute"), this); }
    void switchCircuitSpeedChannel(KavoriId::Raw id) { record("switchCircuitSpeedChannel", id); }
    void switchDragSpeedChannel(KavoriId::Raw id) { record("switchDragSpeedChannel", id); }
    void switchDragEventTriggerChannel(KavoriId::Raw id) { record("switchDragEventTriggerChannel", id); }
    void switchXAxisMode(XAxis::XAxisMode mode) { record("switchXAxisMode", uint(mode)); }
    // Any request of a presenter: the first one shows where the start-up hand-over ended.
    void openFile(const QString &path) { m_journal->add(QStringLiteral("openFile ") + path, this); }
    void requestEnumChannels() { m_journal->add(QStringLiteral("requestEnumChannels"), this); }
    void provideUnitsUpdate() { m_journal->add(QStringLiteral("provideUnitsUpdate"), this); }

private:
    void record(const char *name, uint value)
    {
        // Hexadecimal without prefix or padding: id 0x0100078C is written as "100078c".
        m_journal->add(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value, 0, 16), this);
    }
    WorkerJournal *m_journal;
};
