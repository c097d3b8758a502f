#include "channelvaluemodel.h"

ChannelValueModel::ChannelValueModel(QObject *parent) : QObject(parent) {}

bool ChannelValueModel::set_channelId(KavoriId::Raw channelId)
{
    if (m_channelId == channelId)
        return false;
    m_channelId = channelId;
    emit channelIdChanged(channelId);
    return true;
}

void ChannelValueModel::set_value(const QVariant &value)
{
    // A NaN double never equals itself, so it is announced on every recompute.
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void ChannelValueModel::set_displayValue(const QString &displayValue)
{
    if (m_displayValue == displayValue)
        return;
    m_displayValue = displayValue;
    emit displayValueChanged(m_displayValue);
}

void ChannelValueModel::set_units(const QString &units)
{
    if (m_units == units)
        return;
    m_units = units;
    emit unitsChanged(m_units);
}

void ChannelValueModel::set_valid(bool valid)
{
    if (m_valid == valid)
        return;
    m_valid = valid;
    emit validChanged(valid);
}

void ChannelValueModel::set_stale(bool stale)
{
    if (m_stale == stale)
        return;
    m_stale = stale;
    emit staleChanged(stale);
}

void ChannelValueModel::set_timedOut(bool timedOut)
{
    if (m_timedOut == timedOut)
        return;
    m_timedOut = timedOut;
    emit timedOutChanged(timedOut);
}
