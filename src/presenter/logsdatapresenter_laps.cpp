// Sections (the laps on show), drag-race events of the selected one, and the live preview of a
// lap offset being dragged, with the held data shifted when it is committed.

#include "logsdatapresenter.h"

#include <cmath>

// Finds laps by section index in m_sectionLapIds, moves the selection among those indexes, and
// carries a dragged lap offset from start to commit. A preview runs from begin through any number
// of updates, which add up a delta, to a commit or a cancel; a section of -1 means that none is
// running. Until the commit the held data stay untouched and liveOffsetPreviewFor hands out the
// delta. The commit shifts the held bars and event points itself, marks the worker's answers to be
// skipped and then sends the change.
bool LogsDataPresenter::sectionIsBeingDisplayed(int sectionIndex) const
{
    return m_sectionLapIds.contains(sectionIndex);
}

// An index that is not on show gives a blank identifier instead of an error;
// sectionIsBeingDisplayed tells the two cases apart.
LapIdentifier LogsDataPresenter::lapIdOfSection(int sectionIndex) const
{
    return m_sectionLapIds.value(sectionIndex, LapIdentifier{QString(), 0});
}

void LogsDataPresenter::refreshSelectedSection()
{
    // With no sections at all the selection is kept, so the same section is still selected if it
    // comes back.
    if (m_sectionLapIds.isEmpty() || m_sectionLapIds.contains(m_selectedSection))
        return;
    set_selectedSection(0);
}

void LogsDataPresenter::selectNextSection()
{
    if (m_sectionLapIds.isEmpty())
        return;
    // The keys come in ascending order, so the first one above the selection is the next, whatever
    // gaps there are. With sections 0 and 2, 0 leads to 2, and from 2 the loop finds nothing and
    // the selection goes back to 0.
    for (auto it = m_sectionLapIds.keyBegin(); it != m_sectionLapIds.keyEnd(); ++it) {
        if (*it > m_selectedSection) {
            set_selectedSection(*it);
            return;
        }
    }
    set_selectedSection(0);
}

void LogsDataPresenter::selectPreviousSection()
{
    if (m_sectionLapIds.isEmpty())
        return;
    // Taken as a list to be walked from the end. With sections 0, 2 and 5, 5 leads to 2, and from
    // 0 the selection wraps round to 5.
    const QList<int> keys = m_sectionLapIds.keys();
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        if (*it < m_selectedSection) {
            set_selectedSection(*it);
            return;
        }
    }
    set_selectedSection(keys.last());
}

void LogsDataPresenter::selectSection(int section)
{
    if (m_sectionLapIds.contains(section))
        set_selectedSection(section);
}

LapIdentifier LogsDataPresenter::selectedSectionLap() const
{
    return lapIdOfSection(m_selectedSection);
}

void LogsDataPresenter::generateDragRaceEventsAtCursor()
{
    m_worker.generateDragRaceEventsAtCursor(selectedSectionLap());
}

void LogsDataPresenter::generateDragRaceEventsFromTriggerChannel()
{
    m_worker.generateDragRaceEventsFromTriggerChannel(selectedSectionLap());
}

void LogsDataPresenter::clearDragRaceEventsFromSelectedSection()
{
    m_worker.clearDragRaceEventsFromSelectedSection(selectedSectionLap());
}

void LogsDataPresenter::beginLiveOffsetPreview(int section)
{
    m_liveOffsetPreviewSection = section;
    m_liveOffsetPreviewDataDelta = 0;
    // Section 0 holds the reference lap; its commit goes through the worker call that also
    // scrolls.
    m_liveOffsetPreviewScrolls = section == 0;
    emit liveOffsetPreviewChanged(section);
}

void LogsDataPresenter::updateLiveOffsetPreviewDataDelta(double dataDelta)
{
    // A delta that is not a number would poison the sum and reach the model at the commit.
    if (m_liveOffsetPreviewSection < 0 || dataDelta == 0 || !std::isfinite(dataDelta))
        return;
    // Callers pass steps and not totals: 2, 3 and -1 leave 4.
    m_liveOffsetPreviewDataDelta += dataDelta;
    emit liveOffsetPreviewChanged(m_liveOffsetPreviewSection);
}

double LogsDataPresenter::liveOffsetPreviewFor(int section) const
{
    // The test for a negative section keeps a caller's -1 from matching the -1 that stands for no
    // preview.
    return section >= 0 && section == m_liveOffsetPreviewSection ? m_liveOffsetPreviewDataDelta : 0.0;
}

void LogsDataPresenter::resetLiveOffsetPreview()
{
    if (m_liveOffsetPreviewSection < 0) {
        m_liveOffsetPreviewDataDelta = 0;
        return;
    }
    // Copied because the signal has to name the section whose preview ended. It goes out after the
    // members are cleared, so a listener asking liveOffsetPreviewFor gets 0.
    const int section = m_liveOffsetPreviewSection;
    m_liveOffsetPreviewSection = -1;
    m_liveOffsetPreviewDataDelta = 0;
    m_liveOffsetPreviewScrolls = false;
    emit liveOffsetPreviewChanged(section);
}

void LogsDataPresenter::cancelLiveOffsetPreview()
{
    resetLiveOffsetPreview();
}

void LogsDataPresenter::commitLiveOffsetPreview()
{
    if (m_liveOffsetPreviewSection < 0)
        return;
    // A zero sum, or a lap no longer on show, ends the preview without asking the worker. The skip
    // flags must stay down then, or they would swallow a later, unrelated report.
    if (m_liveOffsetPreviewDataDelta == 0 || !m_sectionLapIds.contains(m_liveOffsetPreviewSection)) {
        resetLiveOffsetPreview();
        return;
    }
    const bool scrolls = m_liveOffsetPreviewScrolls;
    const double dataDelta = m_liveOffsetPreviewDataDelta;
    // Turns the distance on the axis into the model's unit: with a scale of 1000 a drag of 500
    // becomes 0.5. A scale of 0 or NaN counts as 1, which keeps the division valid.
    const double scale = (m_xAxisScaleFactor == 0 || std::isnan(m_xAxisScaleFactor)) ? 1.0 : m_xAxisScaleFactor;
    const double modelDelta = dataDelta / scale;
    const LapIdentifier lap = m_sectionLapIds.value(m_liveOffsetPreviewSection);
    // The held bars and points are in axis units, so they move by dataDelta, while the worker gets
    // modelDelta.
    shiftCachedLapData(lap, dataDelta);
    m_liveOffsetPreviewSection = -1;
    m_liveOffsetPreviewDataDelta = 0;
    m_liveOffsetPreviewScrolls = false;
    // The model answers the offset change with one report of this lap, shifted as the held data
    // already are: that report is skipped so the lap is not drawn twice over.
    m_lapsBarsUpdateToSkip = lap;
    m_eventPointsUpdateToSkip = lap;
    // Raised before the worker is asked, so that its answer cannot come in unmarked.
    // applyPendingLapBars and updateEventPoints each lower their own flag at the first match.
    m_skipLapsBarsUpdate = true;
    m_skipEventPointsUpdate = true;
    if (scrolls)
        m_worker.changeLapOffsetByDeltaAndScroll(lap, modelDelta);
    else
        m_worker.changeLapOffsetByDelta(lap, modelDelta);
}

namespace {

void shiftBars(ChannelIDToSharedBars &channels, double dataDelta)
{
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        if (!*it)
            continue;
        // The bars are shared pointers. If anyone else holds them they are copied first, so the
        // other holder does not see them move; bars held here alone are moved in place.
        if (it->use_count() > 1)
            *it = std::make_shared<Bars>(**it);
        for (LogBar &bar : **it)
            bar.moveBy(dataDelta);
    }
}

} // namespace

// Both sets of bars and the event points have to move by the same amount, or a lap's events would
// part from its curve. Whatever is not held for the lap is passed over.
void LogsDataPresenter::shiftCachedLapData(const LapIdentifier &lapId, double dataDelta)
{
    if (dataDelta == 0)
        return;
    if (auto it = m_lapNormalFidelityBars.find(lapId); it != m_lapNormalFidelityBars.end())
        shiftBars(*it, dataDelta);
    if (auto it = m_lapFullFidelityBars.find(lapId); it != m_lapFullFidelityBars.end())
        shiftBars(*it, dataDelta);
    if (auto it = m_lapEventPoints.find(lapId); it != m_lapEventPoints.end()) {
        for (EventPoint &point : *it)
            point.x += dataDelta;
    }
}
