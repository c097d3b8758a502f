#pragma once

#include "analysistypes.h"
#include "kavoriid.h"
#include "logbar.h"
#include "logfile.h"
#include "logmessagesweepinspector.h"

#include <QList>
#include <QObject>
#include <QPointer>

class LogChannelRegistry;
class MathChannels;

// Every sample of the channels one log shows at full fidelity, and bars cut from them. It fills
// its series from the log's series store, during the log's record sweep (as one of the log's
// inspectors) or by one query over the whole log; maths outputs come from the maths holder.
class FullFidelityBarsLoader : public QObject, public LogMessageSweepInspector
{
    Q_OBJECT
    Q_INTERFACES(LogMessageSweepInspector)
    Q_PROPERTY(LogFile *logFile READ logFile WRITE set_logFile NOTIFY logFileChanged)
    Q_PROPERTY(
        QList<KavoriId> fullFidelityIds READ fullFidelityIds WRITE set_fullFidelityIds NOTIFY fullFidelityIdsChanged)
    Q_PROPERTY(ChannelIDToSimpleResults fullFidelityData READ fullFidelityData NOTIFY fullFidelityDataChanged)

public:
    FullFidelityBarsLoader(QObject *parent, MathChannels *mathChannels, LogChannelRegistry *registry);
    ~FullFidelityBarsLoader() override;

    LogFile *logFile() const { return m_logFile; }
    QList<KavoriId> fullFidelityIds() const { return m_fullFidelityIds; }
    ChannelIDToSimpleResults fullFidelityData() const { return m_fullFidelityData; }

    // The samples of `id` from the last one at or before startX up to the last one at or before
    // endX: one bar holding them all when n is 0 or they number n or fewer, else up to n bucket
    // bars. Null when the channel is not held, startX is not before endX, or no sample lies after
    // startX. x values are log microseconds.
    SharedBars barsForChannel(double startX, double endX, KavoriId id, unsigned int n) const;

    // Takes over another loader's series without registering or reloading.
    void adoptLoadedState(const ChannelIDToSimpleResults &data, LogFile *logFile, const QList<KavoriId> &ids,
                          bool emitChangeSignal);

    void beginSweep() override;
    void inspectMessage(LogMessage &message, const uint8_t *record) override;
    void endSweep(LogMessage &message, const uint8_t *record) override;
    bool wantsSweep() const override { return !m_fullFidelityData.isEmpty(); }
    bool loadWithoutSweep(LogSeriesStore &store) override;

public slots:
    bool set_logFile(LogFile *logFile);
    bool set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds);
    void addAllMathChannelValues(bool emitChangeSignal = true);

signals:
    void logFileChanged(LogFile *logFile);
    void fullFidelityIdsChanged(const QList<KavoriId> &fullFidelityIds);
    void fullFidelityDataChanged(const ChannelIDToSimpleResults &fullFidelityData);

private slots:
    void reattachToNewLogFile();
    void reloadChannelsFromLogFile();

private:
    bool isUserChannel(KavoriId id) const;
    void resetData();

    // Guarded: a log that goes first leaves no dangling pointer behind.
    QPointer<LogFile> m_logFile;
    QList<KavoriId> m_fullFidelityIds;
    ChannelIDToSimpleResults m_fullFidelityData;
    MathChannels *m_mathChannels = nullptr;
    LogChannelRegistry *m_channelRegistry = nullptr;
    // The log this loader is an inspector of, to withdraw from when it goes first.
    QPointer<LogFile> m_registeredWith;
};
