/*
 * Declares the presenter that both QML bindings and C++ plots read. Properties mirror its state
 * for bindings, while the PlotDataSource overrides deliver samples for the window those properties
 * describe. The published window is derived: callers change the mode, the pins or the manual
 * bounds, and the private update methods recompute it. Times are in milliseconds, as doubles in
 * the properties and as TimestampMs towards the logger, with toTimestamp between the two.
 */
#pragma once

#include "plotdatasource.h"

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

class ChannelManager;
class DataLogger;

Q_DECLARE_LOGGING_CATEGORY(displayToUser)

// The live plots' view of one data logger: the window they show, the shared cursor, a pause that
// also stops recording, the time grid, and a reference log laid over the live data with an offset.
// Lives on the GUI thread.
class DataLoggerPresenter : public PlotDataSource
{
    Q_OBJECT
    Q_PROPERTY(bool followNewData READ followNewData WRITE set_followNewData NOTIFY followNewDataChanged)
    Q_PROPERTY(bool recordNewData READ recordNewData WRITE set_recordNewData NOTIFY recordNewDataChanged)
    Q_PROPERTY(bool paused READ paused WRITE set_paused NOTIFY pausedChanged)
    Q_PROPERTY(double resumeTimeMs READ resumeTimeMs NOTIFY resumeTimeMsChanged)
    Q_PROPERTY(double defaultRealTimeWindowMs READ defaultRealTimeWindowMs WRITE set_defaultRealTimeWindowMs NOTIFY
                   defaultRealTimeWindowMsChanged)
    Q_PROPERTY(double loggedStartTimeMs READ loggedStartTimeMs NOTIFY loggedStartTimeMsChanged)
    Q_PROPERTY(double windowStartTimeMs READ windowStartTimeMs NOTIFY windowStartTimeMsChanged)
    Q_PROPERTY(double windowEndTimeMs READ windowEndTimeMs NOTIFY windowEndTimeMsChanged)
    Q_PROPERTY(double loggedEndTimeMs READ loggedEndTimeMs NOTIFY loggedEndTimeMsChanged)
    Q_PROPERTY(double loggedTotalTimeMs READ loggedTotalTimeMs NOTIFY loggedTotalTimeMsChanged)
    Q_PROPERTY(double windowTotalTimeMs READ windowTotalTimeMs NOTIFY windowTotalTimeMsChanged)
    Q_PROPERTY(double timePerDivisionMs READ timePerDivisionMs NOTIFY timePerDivisionMsChanged)
    Q_PROPERTY(bool globalRenderDisable READ globalRenderDisable WRITE set_globalRenderDisable NOTIFY
                   globalRenderDisableChanged)
    Q_PROPERTY(QString lastOpenedLogName READ lastOpenedLogName NOTIFY lastOpenedLogNameChanged)
    Q_PROPERTY(bool overlayLoaded READ overlayLoaded NOTIFY overlayLoadedChanged)
    Q_PROPERTY(double overlayOffsetMs READ overlayOffsetMs NOTIFY overlayOffsetMsChanged)

public:
    // dataLogger is used without a null check and has to outlive the presenter's use;
    // channelManager may be null.
    DataLoggerPresenter(DataLogger *dataLogger, ChannelManager *channelManager, QObject *parent = nullptr);
    ~DataLoggerPresenter() override;

    // A double as a time: truncated toward zero, clamped to the range, NaN as 0.
    static TimestampMs toTimestamp(double value);

    // The getters return the stored copies and never query the logger, so they are as fresh as the
    // last signal or update.
    bool followNewData() const { return m_followNewData; }
    bool recordNewData() const { return m_recordNewData; }
    bool paused() const { return m_paused; }
    double resumeTimeMs() const { return m_resumeTimeMs; }
    double defaultRealTimeWindowMs() const { return m_defaultRealTimeWindowMs; }
    double loggedStartTimeMs() const { return m_loggedStartTimeMs; }
    double windowStartTimeMs() const { return m_windowStartTimeMs; }
    double windowEndTimeMs() const { return m_windowEndTimeMs; }
    double loggedEndTimeMs() const { return m_loggedEndTimeMs; }
    double loggedTotalTimeMs() const { return m_loggedTotalTimeMs; }
    double windowTotalTimeMs() const { return m_windowTotalTimeMs; }
    double timePerDivisionMs() const { return m_timePerDivisionMs; }
    bool globalRenderDisable() const { return m_globalRenderDisable; }
    QString lastOpenedLogName() const { return m_lastOpenedLogName; }
    bool overlayLoaded() const { return m_overlayLoaded; }
    double overlayOffsetMs() const { return m_overlayOffsetMs; }

    // Null while no overlay is loaded. The presenter keeps ownership, and the pointer dies with
    // the next successful loadOverlayFromFile or with clearOverlay, so it must not be kept.
    DataLogger *overlayLogger() const { return m_overlayLogger; }
    // The bounds pan and zoom work on. While following they can differ from windowStartTimeMs and
    // windowEndTimeMs.
    TimestampMs manualWindowStartMs() const { return m_manualWindowStartMs; }
    TimestampMs manualWindowEndMs() const { return m_manualWindowEndMs; }

    // Fills out.second only; fillWindow fills both lists, paired sample by sample.
    void fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out) override;
    void fillWindow(DataIndex index, KavoriId::Raw firstId, KavoriId::Raw secondId, PlotSeriesData &out) override;
    std::pair<double, double> valueRange(DataIndex index, KavoriId::Raw id) override;
    Availability availability() override;
    std::optional<ColorPair> colorOverride(DataIndex index) override;

public slots:
    // The setters pass on the result of assignAndNotify. Further effects hang on the change
    // signals, so assigning a member directly would skip them.
    bool set_followNewData(bool followNewData);
    bool set_recordNewData(bool recordNewData);
    bool set_paused(bool paused);
    bool set_defaultRealTimeWindowMs(double defaultRealTimeWindowMs);
    bool set_globalRenderDisable(bool globalRenderDisable);
    // The pins matter only while following, and hold until they are released; unpinWindow releases
    // both and recomputes the window at once.
    void pinWindowStartToNow();
    void pinWindowEndToNow();
    void unpinWindow();
    void setCursorFromTimeValue(PlotDataSource::DataIndex index, double time) override;
    // This and offsetCursorLogPosition do nothing here: the cursor is placed by time alone.
    void setCursorFromValue(PlotDataSource::DataIndex index, KavoriId::Raw id, double value) override;
    void offsetCursorLogPosition(PlotDataSource::DataIndex index, KavoriId::Raw id, int offset) override;
    double getValueAtTime(PlotDataSource::DataIndex index, KavoriId::Raw id, TimestampMs time) override;
    double getValueAtValue(PlotDataSource::DataIndex index, KavoriId::Raw id, KavoriId::Raw valueId,
                           double value) override;
    double getCursorValue(PlotDataSource::DataIndex index, KavoriId::Raw id) override;
    QString channelName(KavoriId::Raw id) override;
    QString channelUnits(KavoriId::Raw id) override;
    int decPlaces(KavoriId::Raw id) override;
    void clearDataLogger();
    void setWindow(TimestampMs startTime, TimestampMs endTime);
    // Returns false and keeps the previous overlay if the file cannot be loaded.
    bool loadOverlayFromFile(QUrl filepath);
    void clearOverlay();
    void adjustOverlayOffset(double deltaMs);
    double loggedValue(uint channelId);
    // For pan, panCursor and zoom the sign of factor gives the direction; for zoom, positive means
    // closer.
    void pan(double factor);
    void panCursor(double factor);
    void zoom(double factor);
    bool loadFromFile(QUrl filepath);
    bool saveToFile(QUrl filepath);
    bool saveVisibleWindowToFile(QUrl filepath);

signals:
    void followNewDataChanged(bool followNewData);
    void recordNewDataChanged(bool recordNewData);
    void pausedChanged(bool paused);
    void resumeTimeMsChanged(double resumeTimeMs);
    void defaultRealTimeWindowMsChanged(double defaultRealTimeWindowMs);
    void loggedStartTimeMsChanged(double loggedStartTimeMs);
    void windowStartTimeMsChanged(double windowStartTimeMs);
    void windowEndTimeMsChanged(double windowEndTimeMs);
    void loggedEndTimeMsChanged(double loggedEndTimeMs);
    void loggedTotalTimeMsChanged(double loggedTotalTimeMs);
    void windowTotalTimeMsChanged(double windowTotalTimeMs);
    void timePerDivisionMsChanged(double timePerDivisionMs);
    void globalRenderDisableChanged(bool globalRenderDisable);
    void lastOpenedLogNameChanged(QString lastOpenedLogName);
    void overlayLoadedChanged(bool overlayLoaded);
    void overlayOffsetMsChanged(double overlayOffsetMs);

private slots:
    // Runs on the logger's logFileOpened and switches from live view to the whole opened log.
    void onLogFileOpened();

private:
    // Expects the logged start and end to be up to date, as these are the limits it applies.
    void clampManualWindow();
    void updateTimePerDivision();
    void updateWindow();
    void setWindowTimes(double start, double end, double total);

    // Chooses the source of the window: the logger's clock when true, the manual bounds when
    // false.
    bool m_followNewData = true;
    bool m_recordNewData = true;
    bool m_paused = false;
    double m_resumeTimeMs = 0;
    // Length of the live window, ten seconds by default.
    double m_defaultRealTimeWindowMs = 10000;
    // The logged start and end are copies kept current by the logger's signals; the total is
    // computed from them.
    double m_loggedStartTimeMs = 0;
    // Written only by setWindowTimes and the pin methods, so that the change signals go out.
    double m_windowStartTimeMs = 0;
    double m_windowEndTimeMs = 0;
    double m_loggedEndTimeMs = 0;
    double m_loggedTotalTimeMs = 0;
    double m_windowTotalTimeMs = 0;
    // Zero only until the constructor sets the first spacing.
    double m_timePerDivisionMs = 0;
    // Stored and announced for others; nothing in this class reads it to decide what to do.
    bool m_globalRenderDisable = false;
    QString m_lastOpenedLogName;
    bool m_overlayLoaded = false;
    // Added to an overlay time it gives the live time, so lookups in the overlay subtract it.
    double m_overlayOffsetMs = 0;

    // Not owned: the destructor does not delete it.
    DataLogger *m_dataLogger = nullptr;
    // Window used while following is off. Refilled from the published window each time following
    // ends.
    TimestampMs m_manualWindowStartMs = 0;
    TimestampMs m_manualWindowEndMs = 0;
    bool m_windowStartPinned = false;
    bool m_windowEndPinned = false;
    // Not owned and may be null, in which case names and units are empty and decPlaces is 0. Also
    // handed to each overlay logger.
    ChannelManager *m_channelManager = nullptr;
    // Owned. Replaced or cleared together with m_overlayLoaded and m_overlayOffsetMs, which must
    // stay in step with it.
    DataLogger *m_overlayLogger = nullptr;
};
