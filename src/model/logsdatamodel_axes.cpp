// The x-axis mode, the speed channels and the distance data of the open logs.

#include "logsdatamodel.h"

#include "loglapaggregator.h"

// The speed channel follows the reference log; until the choice between the circuit and the drag
// speed channel is made here, the logs keep the channel they were opened with.
void LogsDataModel::reevaluateWithSpeedChannelToUse() { }

// Whether any open log has no distance data now, by the same rule as busy.
void LogsDataModel::refreshNoDistanceData()
{
    bool noDistanceData = false;
    for (const LogLapAggregator *log : std::as_const(m_openLogs))
        noDistanceData = noDistanceData || log->noDistanceData();
    setNoDistanceData(noDistanceData);
}
