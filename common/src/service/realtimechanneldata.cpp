#include "realtimechanneldata.h"

RealtimeChannelData::ChannelStatus RealtimeChannelData::statusForAge(bool neverStale, std::optional<qint64> ageMs)
{
    if (neverStale)
        return Active;
    if (!ageMs || *ageMs >= timedOutAfterMs)
        return TimedOut;
    return *ageMs >= staleAfterMs ? Stale : Active;
}
