#include "cursorchannelvaluemodel.h"

#include "logsdatapresenter.h"
#include "propertysetter.h"

CursorChannelValueModel::CursorChannelValueModel(QObject *parent) : QObject(parent)
{
    connect(this, &CursorChannelValueModel::logsDataPresenterChanged, this,
            &CursorChannelValueModel::reconnectLogsDataPresenter);
    connect(this, &CursorChannelValueModel::channelIdChanged, this, &CursorChannelValueModel::updateChannelValue);
    reconnectLogsDataPresenter();
}

LogsDataPresenter *CursorChannelValueModel::presenter() const
{
    return qobject_cast<LogsDataPresenter *>(m_logsDataPresenter.data());
}

bool CursorChannelValueModel::set_logsDataPresenter(QObject *logsDataPresenter)
{
    return assignAndNotify(this, m_logsDataPresenter, logsDataPresenter,
                           &CursorChannelValueModel::logsDataPresenterChanged);
}

bool CursorChannelValueModel::set_channelId(KavoriId::Raw channelId)
{
    return assignAndNotify(this, m_channelId, channelId, &CursorChannelValueModel::channelIdChanged);
}

void CursorChannelValueModel::reconnectLogsDataPresenter()
{
    LogsDataPresenter *now = presenter();
    if (m_connectedPresenter) {
        disconnect(m_connectedPresenter, nullptr, this, nullptr);
        m_connectedPresenter = nullptr;
    }
    if (now) {
        m_connectedPresenter = now;
        connect(now, &LogsDataPresenter::cursorPositionChanged, this, &CursorChannelValueModel::updateChannelValue);
        connect(now, &LogsDataPresenter::cursorMeasurementsChanged, this, &CursorChannelValueModel::updateChannelValue);
        connect(now, &LogsDataPresenter::logOpenChanged, this, &CursorChannelValueModel::updateChannelValue);
    }
    updateChannelValue();
}

void CursorChannelValueModel::updateChannelValue()
{
    const LogsDataPresenter *source = presenter();
    if (!source || m_channelId == 0) {
        set_valid(false);
        set_value(QVariant());
        set_displayValue(QString());
        set_units(QString());
        return;
    }
    const QString text = source->formattedCursorChannelValue(m_channelId, LogsDataPresenter::ReferenceLap);
    const ChannelIdToProperties properties = source->channelProperties();
    const auto entry = properties.constFind(KavoriId(m_channelId));
    set_units(entry == properties.cend() ? QString() : entry->units);
    set_displayValue(text);
    const bool valid = !text.isEmpty() && text != QLatin1String("N/A");
    set_valid(valid);
    set_value(valid ? QVariant(source->cursorChannelValueForRef(int(m_channelId))) : QVariant());
}

void CursorChannelValueModel::set_value(const QVariant &value)
{
    // A NaN double never equals itself, so it is announced on every recompute.
    assignAndNotify(this, m_value, value, &CursorChannelValueModel::valueChanged);
}

void CursorChannelValueModel::set_displayValue(const QString &displayValue)
{
    assignAndNotify(this, m_displayValue, displayValue, &CursorChannelValueModel::displayValueChanged);
}

void CursorChannelValueModel::set_units(const QString &units)
{
    assignAndNotify(this, m_units, units, &CursorChannelValueModel::unitsChanged);
}

void CursorChannelValueModel::set_valid(bool valid)
{
    assignAndNotify(this, m_valid, valid, &CursorChannelValueModel::validChanged);
}
