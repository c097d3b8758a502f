#include "realtimechannelvaluemodel.h"

#include "channelmanager.h"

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
    if (m_channelId == channelId)
        return false;
    m_channelId = channelId;
    emit channelIdChanged(channelId);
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
    if (m_source && m_channelId != 0) {
        const QVariant latest = m_source->getChannelValue(m_channelId);
        if (latest.isValid()) {
            setValue(latest);
            setDisplayValue(manager ? manager->displayValue(m_channelId, latest, true) : latest.toString());
            setFlag(m_valid, true, &RealtimeChannelValueModel::validChanged);
            return;
        }
    }
    setFlag(m_valid, false, &RealtimeChannelValueModel::validChanged);
    setValue(QVariant());
    setDisplayValue(QString());
}

void RealtimeChannelValueModel::updateChannelStatus()
{
    const RealtimeChannelData::ChannelStatus status = m_source && m_channelId != 0
        ? m_source->channelStatus(m_channelId)
        : RealtimeChannelData::ChannelStatus::Active;
    setFlag(m_stale, status == RealtimeChannelData::ChannelStatus::Stale, &RealtimeChannelValueModel::staleChanged);
    setFlag(m_timedOut, status == RealtimeChannelData::ChannelStatus::TimedOut, &RealtimeChannelValueModel::timedOutChanged);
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
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void RealtimeChannelValueModel::setDisplayValue(const QString &displayValue)
{
    if (m_displayValue == displayValue)
        return;
    m_displayValue = displayValue;
    emit displayValueChanged(m_displayValue);
}

void RealtimeChannelValueModel::setUnits(const QString &units)
{
    if (m_units == units)
        return;
    m_units = units;
    emit unitsChanged(m_units);
}

void RealtimeChannelValueModel::setFlag(bool &flag, bool value, void (RealtimeChannelValueModel::*changed)(bool))
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*changed)(value);
}
