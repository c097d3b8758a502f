#include "realtimechannelvaluemodel.h"

#include "channelmanager.h"
#include "propertysetter.h"

RealtimeChannelValueModel::RealtimeChannelValueModel(QObject *parent) : ChannelValueModel(parent)
{
    connect(this, &RealtimeChannelValueModel::realTimeDataSourceChanged, this,
            &RealtimeChannelValueModel::connectDataSource, Qt::DirectConnection);
    connect(this, &RealtimeChannelValueModel::channelIdChanged, this, &RealtimeChannelValueModel::updateChannelValue);
    connect(this, &RealtimeChannelValueModel::channelIdChanged, this, &RealtimeChannelValueModel::updateChannelStatus);
    connect(this, &RealtimeChannelValueModel::channelIdChanged, this, &RealtimeChannelValueModel::updateUnits);
}

bool RealtimeChannelValueModel::set_realTimeDataSource(RealtimeChannelData *source)
{
    if (m_source == source)
        return false;
    m_source = source;
    m_sourceObject = source;
    emit realTimeDataSourceChanged(source);
    return true;
}

ChannelManagerCommon *RealtimeChannelValueModel::channelManager() const
{
    return m_source ? m_source->channelManager() : nullptr;
}

void RealtimeChannelValueModel::connectDataSource()
{
    if (RealtimeChannelData *source = m_source) {
        // Unique: a source set again is not followed twice.
        connect(source, &RealtimeChannelData::realtimeChannelValuesChanged, this,
                &RealtimeChannelValueModel::updateChannelValue, Qt::UniqueConnection);
        connect(source, &RealtimeChannelData::realtimeChannelStatusChanged, this,
                &RealtimeChannelValueModel::updateChannelStatus, Qt::UniqueConnection);
        connect(source, &QObject::destroyed, this, &RealtimeChannelValueModel::dataSourceDestroyed,
                Qt::UniqueConnection);
        if (ChannelManagerCommon *manager = source->channelManager())
            connect(manager, &ChannelManagerCommon::channelUnitsChanged, this,
                    &RealtimeChannelValueModel::channelManagerChannelUnitsChanging, Qt::UniqueConnection);
    }
    updateChannelValue();
    updateChannelStatus();
    updateUnits();
}

void RealtimeChannelValueModel::dataSourceDestroyed(QObject *source)
{
    // Only the current source's end empties the model; the guard has already let go of it.
    if (source != m_sourceObject)
        return;
    m_sourceObject = nullptr;
    emit realTimeDataSourceChanged(nullptr);
}

void RealtimeChannelValueModel::updateChannelValue()
{
    ChannelManagerCommon *manager = channelManager();
    if (m_source && channelId() != 0) {
        const QVariant latest = m_source->getChannelValue(channelId());
        if (latest.isValid()) {
            set_value(latest);
            set_displayValue(manager ? manager->displayValue(channelId(), latest, true) : latest.toString());
            set_valid(true);
            return;
        }
    }
    set_valid(false);
    set_value(QVariant());
    set_displayValue(QString());
}

void RealtimeChannelValueModel::updateChannelStatus()
{
    const RealtimeChannelData::ChannelStatus status = m_source && channelId() != 0
        ? m_source->channelStatus(channelId())
        : RealtimeChannelData::ChannelStatus::Active;
    set_stale(status == RealtimeChannelData::ChannelStatus::Stale);
    set_timedOut(status == RealtimeChannelData::ChannelStatus::TimedOut);
}

void RealtimeChannelValueModel::updateUnits()
{
    ChannelManagerCommon *manager = channelManager();
    set_units(manager ? manager->units(channelId()) : QString());
}

void RealtimeChannelValueModel::channelManagerChannelUnitsChanging(KavoriId id)
{
    // The display text keeps the old units until the next value arrives.
    if (id.raw() == channelId())
        updateUnits();
}
