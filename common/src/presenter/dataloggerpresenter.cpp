/*
 * Turns signals from one DataLogger and commands from the plots into a visible time window, and
 * answers the plots' requests for samples in it. New values run updateWindow, which takes the
 * window from the logger's clock while following and from the manual bounds otherwise. Pausing
 * works through pausedChanged, which switches recording and following together; when following
 * ends, the shown window becomes the manual one. pan and zoom edit only the manual bounds, clamp
 * them to the log and then publish them. The overlay is a second DataLogger, read at times shifted
 * by an offset. Listeners learn the kind of change from updated().
 */
#include "dataloggerpresenter.h"

#include "channelmanager.h"
#include "datalogger.h"
#include "propertysetter.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(displayToUser, "displayToUser", QtDebugMsg)

namespace {
// Casting a double outside int's range is undefined behaviour, so such values become the nearest
// limit: 3e9 gives 2147483647, while -2.7 is simply cut to -2.
int toInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, so it has to be caught first.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}
} // namespace

TimestampMs DataLoggerPresenter::toTimestamp(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double past the range.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<TimestampMs>::max();
    // -2^63 itself converts exactly, hence the strict comparison here against >= at the upper end.
    if (value < -9223372036854775808.0)
        return std::numeric_limits<TimestampMs>::min();
    return TimestampMs(value);
}

DataLoggerPresenter::DataLoggerPresenter(DataLogger *dataLogger, ChannelManager *channelManager, QObject *parent)
    : PlotDataSource(parent), m_dataLogger(dataLogger), m_channelManager(channelManager)
{
    // Freezes the view where it stands: with following off, updateWindow reads the manual bounds,
    // which would otherwise be left over from earlier. Manual bounds set before following ends are
    // therefore overwritten here.
    connect(this, &DataLoggerPresenter::followNewDataChanged, this, [this](bool follow) {
        if (!follow) {
            m_manualWindowStartMs = toTimestamp(m_windowStartTimeMs);
            m_manualWindowEndMs = toTimestamp(m_windowEndTimeMs);
        }
    });
    // Resuming drops the opened log's name and the overlay, then lets recording and following
    // start again; pausing stops both. If following was on, the pause also runs the handler above
    // and so fixes the manual window.
    connect(this, &DataLoggerPresenter::pausedChanged, this, [this](bool paused) {
        if (!paused) {
            assignAndNotify(this, m_lastOpenedLogName, QString(), &DataLoggerPresenter::lastOpenedLogNameChanged);
            clearOverlay();
        }
        set_recordNewData(!paused);
        set_followNewData(!paused);
    });
    // The bounds report separately, so a move announced on both of them sends WindowChanged twice.
    connect(this, &DataLoggerPresenter::windowStartTimeMsChanged, this, [this] { emit updated(WindowChanged); });
    connect(this, &DataLoggerPresenter::windowEndTimeMsChanged, this, [this] { emit updated(WindowChanged); });
    // Slots of one signal run in the order they were connected: NewData goes out while the
    // previous window is still in place, and only then does the window move.
    connect(m_dataLogger, &DataLogger::newValuesLogged, this, [this] { emit updated(NewData); });
    connect(m_dataLogger, &DataLogger::newValuesLogged, this, [this] { updateWindow(); });
    // This connection is what makes the flag take effect; the presenter itself bases no decision
    // on it.
    connect(this, &DataLoggerPresenter::recordNewDataChanged, m_dataLogger, &DataLogger::set_recordNewData);
    connect(m_dataLogger, &DataLogger::oldestRecordedDataChanged, this, [this](TimestampMs t) {
        assignAndNotify(this, m_loggedStartTimeMs, double(t), &DataLoggerPresenter::loggedStartTimeMsChanged);
    });
    connect(m_dataLogger, &DataLogger::newestRecordedDataChanged, this, [this](TimestampMs t) {
        assignAndNotify(this, m_loggedEndTimeMs, double(t), &DataLoggerPresenter::loggedEndTimeMsChanged);
    });
    // The total is derived, so it is recomputed when either end of the log moves: 1000 and 5000
    // give 4000.
    const auto total = [this] {
        assignAndNotify(this, m_loggedTotalTimeMs, m_loggedEndTimeMs - m_loggedStartTimeMs,
                        &DataLoggerPresenter::loggedTotalTimeMsChanged);
    };
    connect(this, &DataLoggerPresenter::loggedStartTimeMsChanged, this, total);
    connect(this, &DataLoggerPresenter::loggedEndTimeMsChanged, this, total);
    connect(m_dataLogger, &DataLogger::logFileOpened, this, &DataLoggerPresenter::onLogFileOpened);
    connect(m_dataLogger, &DataLogger::resumeTimeChanged, this, [this](TimestampMs t) {
        assignAndNotify(this, m_resumeTimeMs, double(t), &DataLoggerPresenter::resumeTimeMsChanged);
    });
    // A cursor move makes the logger emit the values of that moment. The fraction is cut off, so a
    // cursor at 1234.9 asks for 1234.
    connect(this, &PlotDataSource::cursorTimeMsChanged, m_dataLogger,
            [this](double t) { m_dataLogger->emitHistoricValues(toTimestamp(t)); });

    // The same spacing updateTimePerDivision picks for the default window of 10000 ms.
    assignAndNotify(this, m_timePerDivisionMs, 1000.0, &DataLoggerPresenter::timePerDivisionMsChanged);
}

DataLoggerPresenter::~DataLoggerPresenter()
{
    // The overlay is created without a parent, so it must be deleted here. The main logger and the
    // channel manager are left alone.
    delete m_overlayLogger;
}

bool DataLoggerPresenter::set_followNewData(bool v)
{
    return assignAndNotify(this, m_followNewData, v, &DataLoggerPresenter::followNewDataChanged);
}

bool DataLoggerPresenter::set_recordNewData(bool v)
{
    return assignAndNotify(this, m_recordNewData, v, &DataLoggerPresenter::recordNewDataChanged);
}

// Only stores and announces the flag; recording, following and the overlay react in the
// constructor's pausedChanged handler.
bool DataLoggerPresenter::set_paused(bool v)
{
    return assignAndNotify(this, m_paused, v, &DataLoggerPresenter::pausedChanged);
}

bool DataLoggerPresenter::set_defaultRealTimeWindowMs(double v)
{
    return assignAndNotify(this, m_defaultRealTimeWindowMs, v, &DataLoggerPresenter::defaultRealTimeWindowMsChanged);
}

bool DataLoggerPresenter::set_globalRenderDisable(bool v)
{
    return assignAndNotify(this, m_globalRenderDisable, v, &DataLoggerPresenter::globalRenderDisableChanged);
}

// The values are assigned one after the other, so a slot on the start's signal can still see the
// previous end and total.
void DataLoggerPresenter::setWindowTimes(double start, double end, double total)
{
    assignAndNotify(this, m_windowStartTimeMs, start, &DataLoggerPresenter::windowStartTimeMsChanged);
    assignAndNotify(this, m_windowEndTimeMs, end, &DataLoggerPresenter::windowEndTimeMsChanged);
    assignAndNotify(this, m_windowTotalTimeMs, total, &DataLoggerPresenter::windowTotalTimeMsChanged);
}

// Cuts the manual window to the logged range. With a log of 1000 to 5000, a window of 500 to 3000
// becomes 1000 to 3000.
void DataLoggerPresenter::clampManualWindow()
{
    if (m_loggedStartTimeMs > double(m_manualWindowStartMs))
        m_manualWindowStartMs = toTimestamp(m_loggedStartTimeMs);
    if (double(m_manualWindowEndMs) > m_loggedEndTimeMs)
        m_manualWindowEndMs = toTimestamp(m_loggedEndTimeMs);
    // The bounds cross when the window lay wholly outside the log, and the whole log is shown
    // instead. For a log of 1000 to 5000, a window of 6000 to 8000 gets its end cut to 5000 and
    // its start reset to 1000.
    if (m_manualWindowEndMs < m_manualWindowStartMs) {
        m_manualWindowStartMs = toTimestamp(m_loggedStartTimeMs);
        // Still crossed means the window lay before the log: 100 to 500 has become 1000 to 500,
        // and the end now moves to 5000.
        if (m_manualWindowEndMs < m_manualWindowStartMs)
            m_manualWindowEndMs = toTimestamp(m_loggedEndTimeMs);
    }
}

void DataLoggerPresenter::updateTimePerDivision()
{
    // Paused, the span is that of the manual bounds, so these must be set before the call; live,
    // it is the configured length.
    const double span = m_paused ? double(m_manualWindowEndMs) - double(m_manualWindowStartMs)
                                 : m_defaultRealTimeWindowMs;
    double spacing = 2000;
    // The limits are exclusive: 799 ms gives 10, 800 ms gives 100, and 15000 ms or more keeps
    // 2000.
    if (span < 800)
        spacing = 10;
    else if (span < 2000)
        spacing = 100;
    else if (span < 4000)
        spacing = 200;
    else if (span < 7000)
        spacing = 500;
    else if (span < 15000)
        spacing = 1000;
    assignAndNotify(this, m_timePerDivisionMs, spacing, &DataLoggerPresenter::timePerDivisionMsChanged);
}

void DataLoggerPresenter::updateWindow()
{
    TimestampMs start = 0, end = 0;
    if (m_followNewData) {
        // A length of 10000 asks the logger for the time 10000 ms before now.
        start = m_dataLogger->nowMs(toInt(-m_defaultRealTimeWindowMs));
        end = m_dataLogger->nowMs(0);
        // A pinned bound keeps its published value while the other moves on. With the start pinned
        // at 50000 and the clock at 53000, the window is 50000 to 53000 and grows with each
        // update.
        if (m_windowStartPinned)
            start = toTimestamp(m_windowStartTimeMs);
        if (m_windowEndPinned)
            end = toTimestamp(m_windowEndTimeMs);
    } else {
        start = m_manualWindowStartMs;
        end = m_manualWindowEndMs;
    }
    setWindowTimes(double(start), double(end), double(end) - double(start));
}

// The bounds show only while following is off; otherwise updateWindow computes the window from the
// clock. They are stored first because both calls below read them.
void DataLoggerPresenter::setWindow(TimestampMs startTime, TimestampMs endTime)
{
    m_manualWindowStartMs = startTime;
    m_manualWindowEndMs = endTime;
    m_windowStartPinned = false;
    updateTimePerDivision();
    updateWindow();
}

void DataLoggerPresenter::unpinWindow()
{
    m_windowStartPinned = m_windowEndPinned = false;
    updateWindow();
}

// Collapses the window to zero length at the current time. Later updates keep this start and let
// the end run on.
void DataLoggerPresenter::pinWindowStartToNow()
{
    m_windowStartPinned = true;
    const double t = double(m_dataLogger->nowMs(0));
    setWindowTimes(t, t, 0);
}

void DataLoggerPresenter::pinWindowEndToNow()
{
    m_windowEndPinned = true;
    const double t = double(m_dataLogger->nowMs(0));
    // The start stays as published, so the total has to be recomputed against it.
    assignAndNotify(this, m_windowEndTimeMs, t, &DataLoggerPresenter::windowEndTimeMsChanged);
    assignAndNotify(this, m_windowTotalTimeMs, t - m_windowStartTimeMs, &DataLoggerPresenter::windowTotalTimeMsChanged);
}

// Shifts the manual window by factor / 200 of its span, so 100 moves it by half. For 10000 to
// 20000 and a factor of 20 the shift is 1000, giving 11000 to 21000 before the clamp.
void DataLoggerPresenter::pan(double factor)
{
    const double shift = (double(m_manualWindowEndMs) - double(m_manualWindowStartMs)) * factor / 200;
    m_manualWindowStartMs = toTimestamp(double(m_manualWindowStartMs) + shift);
    m_manualWindowEndMs = toTimestamp(double(m_manualWindowEndMs) + shift);
    clampManualWindow();
    updateWindow();
    emit updated(ViewChanged);
}

// Narrows the manual window by factor percent of its span, or widens it for a negative factor. Of
// the change, the share a is taken at the start and 1 - a at the end, so the new span is span -
// delta whatever a is. Without a cursor, 0 to 10000 with factor 10 becomes 500 to 9500.
void DataLoggerPresenter::zoom(double factor)
{
    const double start = double(m_manualWindowStartMs), end = double(m_manualWindowEndMs);
    const double span = end - start;
    const double delta = span * factor / 100;
    double a = 0.5;
    const double cursor = cursorTimeMs();
    // A cursor strictly inside the window becomes the fixed point. The test for zero span comes
    // first, so the division is never by zero.
    if (span != 0 && cursor > start && cursor < end)
        a = (cursor - start) / span;
    bool change = true;
    // Zooming in with the cursor off centre pushes the share further to that side, which draws the
    // cursor towards the middle. In 0 to 10000 with the cursor at 2000 and factor 10, a goes from
    // 0.2 to -0.05 and the result is -50 to 8950, before the clamp.
    if (delta > 0) {
        if (a < 0.45)
            a -= 0.25;
        if (a > 0.55)
            a += 0.25;
        // Refuses steps that come too near an empty or reversed window. A span of 100 with factor
        // 45 leaves 100 - 90 = 10 and is not applied.
        if (span - 2 * delta <= 10)
            change = false;
    }
    if (change) {
        m_manualWindowStartMs = toTimestamp(start + a * delta);
        m_manualWindowEndMs = toTimestamp(end - (1 - a) * delta);
    }
    // The clamp must precede the grid and the window, since both are worked out from the final
    // bounds.
    clampManualWindow();
    updateTimePerDivision();
    updateWindow();
    emit updated(ViewChanged);
}

// Placing the cursor on live data pauses first-time movement: the pause stops recording and
// following, so the window stays still under the cursor. The index plays no part, as one cursor
// serves all sources.
void DataLoggerPresenter::setCursorFromTimeValue(DataIndex, double time)
{
    setCursorTimeMs(time);
    if (!m_paused)
        set_paused(true);
    emit updated(CursorMoved);
}

void DataLoggerPresenter::setCursorFromValue(DataIndex, KavoriId::Raw, double) { }

void DataLoggerPresenter::offsetCursorLogPosition(DataIndex, KavoriId::Raw, int) { }

// Moves the cursor by factor / 200 of the manual span and keeps it within the manual bounds. In
// 10000 to 20000, a cursor at 19500 with factor 20 would reach 20500 and stops at 20000. Like a
// direct placement, this pauses a live plot.
void DataLoggerPresenter::panCursor(double factor)
{
    double t = cursorTimeMs() + (double(m_manualWindowEndMs) - double(m_manualWindowStartMs)) * factor / 200;
    if (double(m_manualWindowStartMs) > t)
        t = double(m_manualWindowStartMs);
    else
        t = std::min(double(m_manualWindowEndMs), t);
    setCursorFromTimeValue(INDEX_REALTIME_FIXED_WINDOW, t);
}

double DataLoggerPresenter::loggedValue(uint channelId)
{
    if (m_paused) {
        TimestampMs t = toTimestamp(cursorTimeMs());
        // Time 0 stands for a cursor not placed yet, so the newest sample is used. A NaN cursor
        // ends up here too.
        if (t == 0)
            t = m_dataLogger->newestRecordedData();
        return m_dataLogger->valueAt(KavoriId(channelId), t);
    }
    return m_dataLogger->latestValue(KavoriId(channelId));
}

void DataLoggerPresenter::fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out)
{
    const TimestampMs start = toTimestamp(m_windowStartTimeMs), end = toTimestamp(m_windowEndTimeMs);
    if (index == INDEX_REALTIME_FIXED_WINDOW) {
        // The live request covers 1000 ms more than the window: a span of 10000 asks for 11000.
        if (m_followNewData)
            m_dataLogger->fillRealtime(KavoriId(id), end, toTimestamp(m_windowEndTimeMs - m_windowStartTimeMs + 1000),
                                       out.second, true);
        else
            m_dataLogger->fillRange(KavoriId(id), start, end, 1000, out.second, true);
    } else if (index == INDEX_REFERENCE && m_overlayLogger) {
        // The offset is live time minus overlay time, so it is subtracted to get the overlay's own
        // time. With an offset of 80000, a window of 105000 to 110000 reads 25000 to 30000.
        m_overlayLogger->fillRange(KavoriId(id), toTimestamp(m_windowStartTimeMs - m_overlayOffsetMs),
                                   toTimestamp(m_windowEndTimeMs - m_overlayOffsetMs), 1000, out.second, true);
    }
}

void DataLoggerPresenter::fillWindow(DataIndex index, KavoriId::Raw firstId, KavoriId::Raw secondId,
                                     PlotSeriesData &out)
{
    if (index != INDEX_REALTIME_FIXED_WINDOW)
        return;
    // One walk over both channels, so element k of both lists is one sample.
    if (m_followNewData && !m_windowStartPinned && !m_windowEndPinned) {
        // Used only for a freely moving window; a pinned one needs both of its bounds respected
        // and takes the range query below. A window of zero length leaves out untouched.
        m_dataLogger->fillRealtimePairs(KavoriId(firstId), KavoriId(secondId), toTimestamp(m_windowEndTimeMs),
                                        toTimestamp(m_windowEndTimeMs - m_windowStartTimeMs), out.first, out.second);
    } else if (m_windowTotalTimeMs != 0) {
        m_dataLogger->fillPairs(KavoriId(firstId), KavoriId(secondId), toTimestamp(m_windowStartTimeMs),
                                toTimestamp(m_windowEndTimeMs), out.first, out.second);
    }
}

std::pair<double, double> DataLoggerPresenter::valueRange(DataIndex index, KavoriId::Raw id)
{
    DataLogger *logger = index == INDEX_REALTIME_FIXED_WINDOW ? m_dataLogger
        : index == INDEX_REFERENCE                            ? m_overlayLogger
                                                              : nullptr;
    // Covers the reference index while no overlay is loaded as well as unknown indexes.
    if (!logger)
        return {0, 0};
    const DataLogger::ValueRange range = logger->valueRange(KavoriId(id));
    return {range.minimum, range.maximum};
}

// The time is on the live axis for both sources. The 0 returned when there is no source looks the
// same as a logged zero.
double DataLoggerPresenter::getValueAtTime(DataIndex index, KavoriId::Raw id, TimestampMs time)
{
    if (index == INDEX_REALTIME_FIXED_WINDOW)
        return m_dataLogger->valueAt(KavoriId(id), time);
    if (index == INDEX_REFERENCE && m_overlayLogger)
        return m_overlayLogger->valueAt(KavoriId(id), toTimestamp(double(time) - m_overlayOffsetMs));
    return 0;
}

// No lookup by another channel's value takes place: the last two arguments are ignored, and the
// answer is the latest value while following and 0 otherwise.
double DataLoggerPresenter::getValueAtValue(DataIndex index, KavoriId::Raw id, KavoriId::Raw, double)
{
    if (index == INDEX_REALTIME_FIXED_WINDOW && m_followNewData)
        return m_dataLogger->latestValue(KavoriId(id));
    return 0;
}

double DataLoggerPresenter::getCursorValue(DataIndex index, KavoriId::Raw id)
{
    // While following, the newest value stands in for the cursor's.
    if (index == INDEX_REALTIME_FIXED_WINDOW)
        return m_followNewData ? m_dataLogger->latestValue(KavoriId(id))
                               : m_dataLogger->valueAt(KavoriId(id), toTimestamp(cursorTimeMs()));
    if (index == INDEX_REFERENCE && m_overlayLogger)
        return m_overlayLogger->valueAt(KavoriId(id), toTimestamp(cursorTimeMs() - m_overlayOffsetMs));
    return 0;
}

PlotDataSource::Availability DataLoggerPresenter::availability()
{
    Availability flags{};
    flags[INDEX_REALTIME_FIXED_WINDOW] = true;
    flags[INDEX_REFERENCE] = m_overlayLoaded;
    return flags;
}

std::optional<PlotDataSource::ColorPair> DataLoggerPresenter::colorOverride(DataIndex index)
{
    if (index != INDEX_REFERENCE)
        return std::nullopt;
    const QColor grey(140, 140, 140, 220);
    return ColorPair{grey, grey};
}

QString DataLoggerPresenter::channelName(KavoriId::Raw id)
{
    return m_channelManager ? m_channelManager->name(id) : QString();
}

QString DataLoggerPresenter::channelUnits(KavoriId::Raw id)
{
    return m_channelManager ? m_channelManager->units(id) : QString();
}

int DataLoggerPresenter::decPlaces(KavoriId::Raw id)
{
    return m_channelManager ? m_channelManager->decPlaces(id) : 0;
}

// The logger is emptied before DataReset goes out, so listeners that read again find the cleared
// log. The overlay stays.
void DataLoggerPresenter::clearDataLogger()
{
    qInfo() << "Clearing data log";
    m_dataLogger->clear();
    emit updated(DataReset);
}

bool DataLoggerPresenter::loadFromFile(QUrl filepath)
{
    assignAndNotify(this, m_lastOpenedLogName, filepath.fileName(), &DataLoggerPresenter::lastOpenedLogNameChanged);
    const bool ok = m_dataLogger->loadFromFile(filepath.toLocalFile());
    // The manual window may date from the previous log, so it is fitted to the range now logged.
    clampManualWindow();
    return ok;
}

// Following must end before setWindow, because its handler overwrites the manual bounds. Pausing
// normally ends it; the second call covers a presenter that was already paused but still
// following.
void DataLoggerPresenter::onLogFileOpened()
{
    set_paused(true);
    set_followNewData(false);
    assignAndNotify(this, m_lastOpenedLogName, m_dataLogger->lastOpenedLogPath(),
                    &DataLoggerPresenter::lastOpenedLogNameChanged);
    setWindow(m_dataLogger->oldestRecordedData(), m_dataLogger->newestRecordedData());
    emit updated(DataReset);
}

bool DataLoggerPresenter::saveToFile(QUrl filepath)
{
    return m_dataLogger->saveToFile(filepath.toLocalFile());
}

// Saves the window as published, which while following differs from the manual bounds.
bool DataLoggerPresenter::saveVisibleWindowToFile(QUrl filepath)
{
    return m_dataLogger->saveWindowToFile(filepath.toLocalFile(), toTimestamp(m_windowStartTimeMs),
                                          toTimestamp(m_windowEndTimeMs));
}

// Loads into a fresh logger, so a file that fails to load leaves the current overlay and its
// offset in place.
bool DataLoggerPresenter::loadOverlayFromFile(QUrl filepath)
{
    auto *overlay = new DataLogger(m_channelManager, nullptr);
    if (!overlay->loadFromFile(filepath.toLocalFile())) {
        delete overlay;
        return false;
    }
    delete m_overlayLogger;
    m_overlayLogger = overlay;
    // Lines up the oldest samples of both logs: live data from 100000 and an overlay from 20000
    // give an offset of 80000.
    assignAndNotify(this, m_overlayOffsetMs,
                    double(m_dataLogger->oldestRecordedData()) - double(overlay->oldestRecordedData()),
                    &DataLoggerPresenter::overlayOffsetMsChanged);
    assignAndNotify(this, m_overlayLoaded, true, &DataLoggerPresenter::overlayLoadedChanged);
    emit updated(ReferenceChanged);
    return true;
}

void DataLoggerPresenter::clearOverlay()
{
    if (!m_overlayLogger)
        return;
    delete m_overlayLogger;
    // The pointer is cleared before the signals, so slots that ask for reference data find no
    // overlay rather than a deleted one.
    m_overlayLogger = nullptr;
    assignAndNotify(this, m_overlayLoaded, false, &DataLoggerPresenter::overlayLoadedChanged);
    assignAndNotify(this, m_overlayOffsetMs, 0.0, &DataLoggerPresenter::overlayOffsetMsChanged);
    emit updated(ReferenceChanged);
}

// A positive delta moves the overlay later on the live axis. Adjustments add up until a load or
// clearOverlay sets the offset anew.
void DataLoggerPresenter::adjustOverlayOffset(double deltaMs)
{
    assignAndNotify(this, m_overlayOffsetMs, m_overlayOffsetMs + deltaMs, &DataLoggerPresenter::overlayOffsetMsChanged);
    emit updated(ReferenceChanged);
}
