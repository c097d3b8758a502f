// The choice of the log's track map among the tracks near where the car went.

#include "logdatamodel.h"

#include "carpathcoordinatemanager.h"
#include "propertysetter.h"

#include <cmath>

// ---- tracks -----------------------------------------------------------------------------------

bool LogDataModel::set_trackMapInformation(const TrackMapInformation &trackMapInformation)
{
    return assignAndNotify(this, m_trackMapInformation, trackMapInformation, &LogDataModel::trackMapInformationChanged);
}

LogDataModel::TrackChoice LogDataModel::chooseTrack(const QList<TrackFileSummaryInformation> &available,
                                                    const TrackCoordinate &position, double spread,
                                                    const TrackChoice &current)
{
    // The negated comparison also catches a NaN spread, which spread > 1.0 would let through; a
    // spread of exactly 1.0 still chooses anew.
    if (std::isnan(position.x()) || std::isnan(position.y()) || std::isnan(position.z()) || !(spread <= 1.0))
        return current;
    TrackChoice choice;
    choice.shortList = tracksNearPosition(available, position);
    // The index counts within this short list, not within available, so the two must be stored
    // together.
    choice.index = preferredTrackIndex(choice.shortList, position);
    return choice;
}

// While the reference position is unusable, the earlier short list survives a refresh, even if the
// new file list no longer holds its tracks.
void LogDataModel::refreshAvailableTracks()
{
    m_availableTracks = availableTrackFiles();
    selectCorrectRaceTrack();
}

void LogDataModel::selectCorrectRaceTrack()
{
    const CarPathCoordinateManager::PathReference reference = m_carPathCoordinateManager->pathReference();
    const TrackChoice choice = chooseTrack(m_availableTracks, reference.position, reference.spread,
                                           {m_trackMapShortList, m_trackMapShortListIndex});
    m_trackMapShortList = choice.shortList;
    m_trackMapShortListIndex = choice.index;
    // Goes out before the track is loaded: a directly connected receiver still finds the previous
    // m_trackMapInformation.
    emit trackMapSelectionShortlistRevised(m_trackMapShortList, m_trackMapShortListIndex);
    applyShortListedTrack();
}

void LogDataModel::applyShortListedTrack()
{
    TrackMapInformation track;
    // An index outside the list, such as -1 or 0 with an empty list, leaves the
    // default-constructed track, which replaces the previous one.
    if (m_trackMapShortListIndex >= 0 && m_trackMapShortListIndex < m_trackMapShortList.size())
        track = loadTrackDefinition(m_trackMapShortList.at(m_trackMapShortListIndex).filePath).mapInformation;
    m_trackMapInformation = track;
    // Announced even when unchanged: the views and the milestones follow every choice.
    emit trackMapInformationChanged(m_trackMapInformation);
}

// The index is stored unchecked, as applyShortListedTrack tests its range; the short list itself
// stays and is not announced again.
void LogDataModel::pickFinalTrackMapFromTrackMapShortList(int shortListIndex)
{
    m_trackMapShortListIndex = shortListIndex;
    applyShortListedTrack();
}
