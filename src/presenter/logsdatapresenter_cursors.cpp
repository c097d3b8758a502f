// The cursors: local moves, throttled on their way to the worker, the worker's measurements at
// the cursors, and the values at the cursors as shown.

#include "logsdatapresenter.h"

#include "logsdatapresenter_p.h"

#include <cmath>
#include <limits>

// Keeps local cursor positions so that a move shows at once, while the worker is told of it and
// answers with measurements. Steps and absolute moves go through placeCursor, which stores the
// position and pans if it leaves the window, and then requestCursorMove, which throttles the
// sending; moveCursor sends directly. While the flush or hold timer runs, cursorMoveInFlight makes
// cursorMeasurementsUpdated take the measurements but leave the local positions alone. The
// formatting methods read the measurements held from the last report and find the lap through
// m_selectedLapMarkers.
void LogsDataPresenter::queueCursorPosition(int cursorIndex, LogXValue x)
{
    m_worker.setNewCursorPosition(cursorIndex, x);
}

void LogsDataPresenter::storeCursorPosition(LogXValue x, bool deferSignal, bool silent)
{
    if (x == m_cursorPosition)
        return;
    m_cursorPosition = x;
    // Entry 0 is the primary cursor and mirrors m_cursorPosition, so the two are written together.
    // An empty list stays empty until positions are reported or dual cursor mode is switched on.
    if (!m_cursorPositions.isEmpty())
        m_cursorPositions[0] = x;
    if (!silent)
        announceCursorPosition(deferSignal);
}

void LogsDataPresenter::announceCursorPosition(bool deferred)
{
    if (deferred) {
        m_cursorSignalTimer->start();
        return;
    }
    // Stopped first, so that a deferred announcement still waiting does not repeat this one.
    m_cursorSignalTimer->stop();
    emit cursorPositionChanged(m_cursorPosition);
}

void LogsDataPresenter::placeCursor(LogXValue x, bool deferSignal)
{
    const bool panned = x < navigationLeftX() || x > navigationRightX();
    // The distance is measured from the old cursor position, so this has to come before the store;
    // after it the distance would be 0. With a window of 0 to 10, the cursor at 9 and x at 12, the
    // window moves by 3 to 3..13, as far as the log's boundaries allow, and the cursor keeps its
    // place on the screen.
    if (panned)
        panVisibleWindow(x - m_cursorPosition);
    // After a pan the position is stored without a signal; flushPendingCursor announces it when
    // the move has come to rest.
    storeCursorPosition(x, deferSignal, panned);
}

void LogsDataPresenter::requestCursorMove(int cursorIndex, LogXValue x)
{
    // A NaN goes straight to the worker, past the throttle and the flush timer, so it does not
    // count as a move in flight.
    if (std::isnan(x)) {
        queueCursorPosition(cursorIndex, x);
        return;
    }
    // One move is held at a time: a new request replaces the one still waiting, so the worker gets
    // the latest position and misses those in between.
    m_pendingCursorIndex = cursorIndex;
    m_pendingCursorPosition = x;
    m_cursorPending = true;
    // Armed with every request, so a position the throttle holds back is still sent by the flush.
    // While it runs, reports do not overwrite the local positions.
    m_cursorFlushTimer->start();
    pushPendingCursorIfDue();
}

void LogsDataPresenter::pushPendingCursorIfDue()
{
    // The pending test comes first, so that a turn of the throttle is not claimed when there is
    // nothing to send.
    if (m_cursorPending && claimThrottledSend(m_lastCursorPushMs, 50))
        pushPendingCursor();
}

void LogsDataPresenter::pushPendingCursor()
{
    queueCursorPosition(m_pendingCursorIndex, m_pendingCursorPosition);
    m_cursorPending = false;
}

void LogsDataPresenter::flushPendingCursor()
{
    // A key released straight after its press: the move went out at the press, and a report the
    // worker wrote before it had it would put the cursor back a step.
    const bool inFlight = m_cursorFlushTimer->isActive() || m_cursorPending;
    m_cursorFlushTimer->stop();
    m_lastCursorPushMs = 0;
    if (m_cursorPending)
        pushPendingCursor();
    // The hold timer keeps cursorMoveInFlight true for a while after the flush. inFlight has to be
    // read before the flush timer is stopped and the pending move sent, since both clear what it
    // is read from.
    if (inFlight)
        m_cursorHoldTimer->start();
    // Done even when nothing was pending: it also delivers a position stored silently by
    // placeCursor or one still waiting for the signal timer.
    announceCursorPosition(false);
}

void LogsDataPresenter::cursorFlushTimeout()
{
    flushPendingCursor();
}

bool LogsDataPresenter::cursorMoveInFlight() const
{
    // A timer that has not been created yet counts as not running.
    return (m_cursorFlushTimer && m_cursorFlushTimer->isActive())
        || (m_cursorHoldTimer && m_cursorHoldTimer->isActive());
}

void LogsDataPresenter::moveCursor(double newPosition)
{
    // A NaN leaves the local position and the timer alone and is only passed on to the worker.
    if (!std::isnan(newPosition)) {
        storeCursorPosition(newPosition, false, false);
        // A drag sends every position at once; a report of an older one must not pull it back.
        m_cursorFlushTimer->start();
    }
    queueCursorPosition(0, newPosition);
}

void LogsDataPresenter::moveCursorByDataXDelta(double delta)
{
    // Worked out once and handed to both calls: placeCursor changes m_cursorPosition, so adding
    // delta again afterwards would step twice.
    const LogXValue x = m_cursorPosition + delta;
    placeCursor(x, true);
    requestCursorMove(0, x);
}

// In spite of its name, moveFraction is an x position on the log's axis here, not a share of the
// window.
void LogsDataPresenter::moveCursorAbsolutePanOnExtremeties(double moveFraction)
{
    placeCursor(moveFraction, false);
    requestCursorMove(0, moveFraction);
}

// Here moveFraction is a share of the visible width, signed for the direction: with a window of
// 100 to 200 and the cursor at 150, 0.1 leads to 160.
void LogsDataPresenter::moveCursorRelativePanOnExtremeties(double moveFraction)
{
    moveCursorAbsolutePanOnExtremeties(m_cursorPosition + (navigationRightX() - navigationLeftX()) * moveFraction);
}

void LogsDataPresenter::moveCursorPixelLeft()
{
    // NaN when no plot has reported its scale since the last bars were applied; a step of unknown
    // size is dropped.
    if (!std::isnan(m_xValuePerPixel))
        moveCursorAbsolutePanOnExtremeties(m_cursorPosition - m_xValuePerPixel);
}

void LogsDataPresenter::moveCursorPixelRight()
{
    if (!std::isnan(m_xValuePerPixel))
        moveCursorAbsolutePanOnExtremeties(m_cursorPosition + m_xValuePerPixel);
}

// The target is the neighbouring sample named in the worker's last report. Nothing is searched for
// locally, so a second call before the next report leads to the same sample.
void LogsDataPresenter::moveCursorToPreviousDataPoint()
{
    if (!m_referenceCursorsInformation.isEmpty())
        moveCursorAbsolutePanOnExtremeties(m_referenceCursorsInformation.first().previousSampleX);
}

void LogsDataPresenter::moveCursorToNextDataPoint()
{
    if (!m_referenceCursorsInformation.isEmpty())
        moveCursorAbsolutePanOnExtremeties(m_referenceCursorsInformation.first().nextSampleX);
}

void LogsDataPresenter::moveSecondaryCursorToPrimary()
{
    if (!m_dualCursorMode)
        return;
    // With no positions held yet, m_cursorPosition stands in for the first entry. The local list
    // is not changed here; it follows with the worker's report.
    queueCursorPosition(1, m_cursorPositions.isEmpty() ? m_cursorPosition : m_cursorPositions.first());
}

void LogsDataPresenter::swapPrimaryAndSecondaryCursors()
{
    // Nothing is swapped locally: the worker answers with a report marked positionsSwapped, and
    // cursorMeasurementsUpdated then takes over the new primary position.
    if (m_dualCursorMode)
        m_worker.swapCursorWithPrimary(1);
}

void LogsDataPresenter::toggleDualCursorMode()
{
    if (!m_dualCursorMode) {
        // Before the first report after a reference lap opens the list may be shorter.
        if (m_cursorPositions.size() < 2)
            m_cursorPositions = {m_cursorPosition, m_cursorPosition};
        else
            m_cursorPositions[1] = m_cursorPositions[0];
        // The secondary cursor starts on top of the primary one, and the worker is told so
        // directly, past the throttle.
        queueCursorPosition(1, m_cursorPositions[0]);
    }
    // Switching the mode off leaves the positions and the last differences in place;
    // cursorDeltaValue answers 0 for as long as it is off.
    m_dualCursorMode = !m_dualCursorMode;
    emit dualCursorModeChanged(m_dualCursorMode);
}

void LogsDataPresenter::cursorMeasurementsUpdated(
    const QList<CursorInformation> &referenceCursorsInformation,
    const ChannelIDToLapIDToMultipleCursorsLogYValues &allCursorMeasurements)
{
    // A local move still being throttled: the report may describe an older position.
    const bool moving = cursorMoveInFlight();
    // The differences come with the second cursor. A report with just one cursor leaves the old
    // ones standing.
    if (referenceCursorsInformation.size() >= 2)
        m_secondaryCursorValues = referenceCursorsInformation.at(1).differences;
    if (!referenceCursorsInformation.isEmpty()) {
        const CursorInformation &primary = referenceCursorsInformation.first();
        // These readings are taken from every report that has a cursor, even in the middle of a
        // move. store() signals a value that differs from the held one, and a NaN counts as
        // different each time.
        store(m_cursorPositionLapTime, primary.lapElapsedTime, &LogsDataPresenter::cursorPositionLapTimeChanged);
        store(m_cursorPositionLapDistance, primary.lapElapsedDistance,
              &LogsDataPresenter::cursorPositionLapDistanceChanged);
        store(m_cursorPositionLapName, primary.lapLabel, &LogsDataPresenter::cursorPositionLapNameChanged);
        store(m_cursorPositionSectorTime, primary.sectorElapsedTime,
              &LogsDataPresenter::cursorPositionSectorTimeChanged);
        store(m_cursorPositionSectorDistance, primary.sectorElapsedDistance,
              &LogsDataPresenter::cursorPositionSectorDistanceChanged);
        store(m_cursorPositionSectorName, primary.sectorLabel, &LogsDataPresenter::cursorPositionSectorNameChanged);
        store(m_cursorPositionSessionTime, primary.offsetTime, &LogsDataPresenter::cursorPositionSessionTimeChanged);
        store(m_cursorPositionSessionDistance, primary.offsetDistance,
              &LogsDataPresenter::cursorPositionSessionDistanceChanged);
        if (!moving) {
            QList<LogXValue> positions;
            positions.reserve(referenceCursorsInformation.size());
            for (const CursorInformation &cursor : referenceCursorsInformation)
                positions.append(cursor.position);
            m_cursorPositions = positions;
            // At rest the list is replaced by each report, but m_cursorPosition follows just after
            // a swap; otherwise the local value stands.
            if (primary.positionsSwapped) {
                m_cursorPosition = m_cursorPositions.first();
                emit cursorPositionChanged(m_cursorPosition);
            }
        }
    }
    // Both tables are in place before cursorMeasurementsChanged, so a slot that asks for formatted
    // values gets those of this report.
    m_allCursorMeasurements = allCursorMeasurements;
    m_referenceCursorsInformation = referenceCursorsInformation;
    updateVisibleWindowExportable();
    emit cursorMeasurementsChanged();
    if (!moving)
        emit cursorPositionsChanged(m_cursorPositions);
}

// Without forced units the value is printed as it is, with the decimals of the reported
// properties. With them, both the conversion and the decimals come from the channel manager. With
// 2 decimals 12.347 becomes "12.35"; a NaN skips the conversion and is printed as "nan".
QString LogsDataPresenter::formatCursorNumber(KavoriId::Raw channelID, double value, int forceUnitsId) const
{
    int decimals = 0;
    if (forceUnitsId <= 0) {
        decimals = getDecimalPlacesForChannelID(channelID);
    } else {
        if (!std::isnan(value))
            value = convertFromPreferred(channelID, value, forceUnitsId);
        decimals = decPlacesForDisplay(channelID, forceUnitsId);
    }
    return QString::number(value, 'f', decimals);
}

// Has two answers for a missing value: an empty text when the channel is not in the measurements
// at all, and "N/A" when it is but no lap of the wanted type has a value.
QString LogsDataPresenter::formattedCursorChannelValue(KavoriId::Raw channelID, LapType lapType, int forceUnitsId) const
{
    const KavoriId id(channelID);
    const auto channel = m_allCursorMeasurements.constFind(id);
    if (channel == m_allCursorMeasurements.cend())
        return {};
    const QList<double> *values = nullptr;
    for (auto lap = channel->cbegin(); lap != channel->cend(); ++lap) {
        // A lap without values is passed over before its marker is looked at, so first() further
        // down has an element to read.
        if (lap->isEmpty())
            continue;
        const auto marker = m_selectedLapMarkers.constFind(lap.key());
        if (marker != m_selectedLapMarkers.cend() && *marker == lapType) {
            values = &lap.value();
            break;
        }
    }
    if (!values)
        return QStringLiteral("N/A");
    const double value = values->first();
    // An enumeration is shown by its text, without units or decimals. The fraction is cut off
    // towards zero: 2.9 is looked up as 2.
    if (isEnumChannel(id)) {
        // Casting a NaN or a value beyond int to int is undefined: such a value names no text.
        const double whole = std::trunc(value);
        if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
            return {};
        return enumChannelValue(id, static_cast<int>(whole));
    }
    return formatCursorNumber(channelID, value, forceUnitsId);
}

QString LogsDataPresenter::formattedCursorDeltaValue(KavoriId::Raw channelID, int forceUnitsId) const
{
    return formatCursorNumber(channelID, cursorDeltaValue(KavoriId(channelID)), forceUnitsId);
}

// Entry 0 of the list by section belongs to the reference lap; an empty list gives NaN.
double LogsDataPresenter::cursorChannelValueForRef(int channelId) const
{
    const QVariantList values = cursorChannelValuesBySection(KavoriId(static_cast<KavoriId::Raw>(channelId)));
    return values.isEmpty() ? AnalysisTypes::kNaN : values.first().toDouble();
}

// The index in the result is the section: with sections 0 and 2 on show the list has three
// entries, and one for which no lap has a value stays NaN.
QVariantList LogsDataPresenter::cursorChannelValuesBySection(KavoriId channelId) const
{
    const auto channel = m_allCursorMeasurements.constFind(channelId);
    if (channel == m_allCursorMeasurements.cend() || m_sectionLapIds.isEmpty())
        return {};
    const int last = m_sectionLapIds.lastKey();
    if (last < 0)
        return {};
    QVariantList values(last + 1, QVariant(AnalysisTypes::kNaN));
    for (auto lap = channel->cbegin(); lap != channel->cend(); ++lap) {
        const auto marker = m_selectedLapMarkers.constFind(lap.key());
        // A marker outside 0 to last has no place in the list and must not be used as an index.
        if (lap->isEmpty() || marker == m_selectedLapMarkers.cend() || *marker < 0 || *marker > last)
            continue;
        values[*marker] = lap->first();
    }
    return values;
}

double LogsDataPresenter::cursorDeltaValue(KavoriId channelId) const
{
    return m_dualCursorMode ? m_secondaryCursorValues.value(channelId, 0.0) : 0.0;
}
