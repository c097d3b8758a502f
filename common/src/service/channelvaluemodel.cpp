/*
 * Stores the fields of a channel value and passes each through the same assign-and-notify helper
 * with its own signal. The setters do not touch each other's fields, so the code that fills the
 * model has to keep them consistent.
 */
#include "channelvaluemodel.h"

#include "propertysetter.h"

ChannelValueModel::ChannelValueModel(QObject *parent) : QObject(parent) {}

// This does not itself clear the old value, text, units or flags; they stay until they are set
// again.
bool ChannelValueModel::set_channelId(KavoriId::Raw channelId)
{
    return assignAndNotify(this, m_channelId, channelId, &ChannelValueModel::channelIdChanged);
}

void ChannelValueModel::set_value(const QVariant &value)
{
    // A NaN double never equals itself, so it is announced on every recompute.
    assignAndNotify(this, m_value, value, &ChannelValueModel::valueChanged);
}

void ChannelValueModel::set_displayValue(const QString &displayValue)
{
    assignAndNotify(this, m_displayValue, displayValue, &ChannelValueModel::displayValueChanged);
}

void ChannelValueModel::set_units(const QString &units)
{
    assignAndNotify(this, m_units, units, &ChannelValueModel::unitsChanged);
}

void ChannelValueModel::set_valid(bool valid)
{
    assignAndNotify(this, m_valid, valid, &ChannelValueModel::validChanged);
}

void ChannelValueModel::set_stale(bool stale)
{
    assignAndNotify(this, m_stale, stale, &ChannelValueModel::staleChanged);
}

void ChannelValueModel::set_timedOut(bool timedOut)
{
    assignAndNotify(this, m_timedOut, timedOut, &ChannelValueModel::timedOutChanged);
}
