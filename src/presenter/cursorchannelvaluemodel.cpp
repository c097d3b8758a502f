/*
 * Fills the inherited value properties with what a logs presenter reports for one channel at the
 * cursor. Setting the presenter moves the signal connections to the new object, and a change of
 * the channel, the cursor, its measurements or the open log leads to the same full refresh. Each
 * refresh reads everything anew, so presenter and channel may be set in either order.
 */
#include "cursorchannelvaluemodel.h"

#include "logsdatapresenter.h"
#include "propertysetter.h"

CursorChannelValueModel::CursorChannelValueModel(QObject *parent) : ChannelValueModel(parent)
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

void CursorChannelValueModel::reconnectLogsDataPresenter()
{
    LogsDataPresenter *now = presenter();
    // The property already holds the new presenter here, so the old one is known only from
    // m_connectedPresenter. Without the disconnect the old presenter would go on triggering
    // refreshes.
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
    if (!source || channelId() == 0) {
        set_valid(false);
        set_value(QVariant());
        set_displayValue(QString());
        set_units(QString());
        return;
    }
    const QString text = source->formattedCursorChannelValue(channelId(), LogsDataPresenter::ReferenceLap);
    const ChannelIdToProperties properties = source->channelProperties();
    const auto entry = properties.constFind(KavoriId(channelId()));
    set_units(entry == properties.cend() ? QString() : entry->units);
    set_displayValue(text);
    // The text "N/A" still reaches displayValue but counts as no value: valid is false and value
    // becomes an empty variant.
    const bool valid = !text.isEmpty() && text != QLatin1String("N/A");
    set_valid(valid);
    set_value(valid ? QVariant(source->cursorChannelValueForRef(int(channelId()))) : QVariant());
}
