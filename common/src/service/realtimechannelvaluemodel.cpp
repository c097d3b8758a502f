#include "realtimechannelvaluemodel.h"

#include "channelmanager.h"
#include "propertysetter.h"

RealtimeChannelValueModel::RealtimeChannelValueModel(QObject *parent) : QObject(parent)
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

bool RealtimeChannelValueModel::set_channelId(KavoriId::Raw channelId)
{
    return assignAndNotify(this, m_channelId, channelId, &RealtimeChannelValueModel::channelIdChanged);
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
    if (m_source && m_channelId != 0) {
        const QVariant latest = m_source->getChannelValue(m_channelId);
        if (latest.isValid()) {
            setValue(latest);
            setDisplayValue(manager ? manager->displayValue(m_channelId, latest, true) : latest.toString());
            assignAndNotify(this, m_valid, true, &RealtimeChannelValueModel::validChanged);
            return;
        }
    }
    assignAndNotify(this, m_valid, false, &RealtimeChannelValueModel::validChanged);
    setValue(QVariant());
    setDisplayValue(QString());
}

void RealtimeChannelValueModel::updateChannelStatus()
{
    const RealtimeChannelData::ChannelStatus status = m_source && m_channelId != 0
        ? m_source->channelStatus(m_channelId)
        : RealtimeChannelData::ChannelStatus::Active;
    assignAndNotify(this, m_stale, status == RealtimeChannelData::ChannelStatus::Stale,
                    &RealtimeChannelValueModel::staleChanged);
    assignAndNotify(this, m_timedOut, status == RealtimeChannelData::ChannelStatus::TimedOut,
                    &RealtimeChannelValueModel::timedOutChanged);
}

void RealtimeChannelValueModel::updateUnits()
{
    ChannelManagerCommon *manager = channelManager();
    setUnits(manager ? manager->units(m_channelId) : QString());
}

void RealtimeChannelValueModel::channelManagerChannelUnitsChanging(KavoriId id)
{
    // The display text keeps the old units until the next value arrives.
    if (id.raw() == m_channelId)
        updateUnits();
}

void RealtimeChannelValueModel::setValue(const QVariant &value)
{
    assignAndNotify(this, m_value, value, &RealtimeChannelValueModel::valueChanged);
}

void RealtimeChannelValueModel::setDisplayValue(const QString &displayValue)
{
    assignAndNotify(this, m_displayValue, displayValue, &RealtimeChannelValueModel::displayValueChanged);
}

void RealtimeChannelValueModel::setUnits(const QString &units)
{
    assignAndNotify(this, m_units, units, &RealtimeChannelValueModel::unitsChanged);
}
