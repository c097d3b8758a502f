// The channel vocabulary of the open logs: the registry's sets on request, the units, the
// enumerations, and the channels logged in the reference log.

#include "logsdatamodel.h"

#include "logchannelregistry.h"
#include "logfile.h"
#include "loglapaggregator.h"

#include <QSet>

void LogsDataModel::provideUnitsUpdate()
{
    if (m_logChannelRegistry)
        emit unitsChanged(m_logChannelRegistry->units());
}

// Answered whether or not anything changed: a presenter asks when it starts and has nothing yet.
void LogsDataModel::requestEnumChannels()
{
    if (!m_logChannelRegistry)
        return;
    emit enumChannelsChanged(m_logChannelRegistry->enumChannels());
    emit enumIntToTextChanged(m_logChannelRegistry->enumIntToText());
    emit allIdsChanged(m_logChannelRegistry->allIds());
    emit channelPropertiesChanged(m_logChannelRegistry->channelProperties());
}

// The registry already holds the new preferences; the names and units go out before the logs
// redraw in them.
void LogsDataModel::recomputeAfterUnitPreferencesChanged()
{
    if (m_logChannelRegistry) {
        emit channelPropertiesChanged(m_logChannelRegistry->channelProperties());
        emit unitsChanged(m_logChannelRegistry->units());
    }
    forEachOpenLog([](LogLapAggregator *log) { log->recomputeAfterUnitPreferencesChanged(); }, true);
}

// The file's channels in its own order, without the user channels, which the client
// configuration computes whatever the log recorded.
QList<KavoriId> LogsDataModel::loggedChannelsOf(const LogFile &file) const
{
    const QList<KavoriId> ids = file.channelIds();
    if (!m_logChannelRegistry)
        return ids;
    const QList<KavoriId> &userIds = m_logChannelRegistry->userIds();
    const QSet<KavoriId> users(userIds.cbegin(), userIds.cend());
    QList<KavoriId> logged;
    logged.reserve(ids.size());
    for (KavoriId id : ids) {
        if (!users.contains(id) && !m_logChannelRegistry->isUserChannel(id))
            logged.append(id);
    }
    return logged;
}
