#pragma once

#include "channelvaluemodel.h"

#include <QPointer>

class LogsDataPresenter;

// One channel's value at the primary cursor in the reference lap, for a value item in QML. It
// offers the properties of a live channel value, so a view binds either the same way.
class CursorChannelValueModel : public ChannelValueModel
{
    Q_OBJECT
    Q_PROPERTY(
        QObject *logsDataPresenter READ logsDataPresenter WRITE set_logsDataPresenter NOTIFY logsDataPresenterChanged)

public:
    explicit CursorChannelValueModel(QObject *parent = nullptr);

    QObject *logsDataPresenter() const { return m_logsDataPresenter; }

public slots:
    bool set_logsDataPresenter(QObject *logsDataPresenter);
    void updateChannelValue();
    void reconnectLogsDataPresenter();

signals:
    void logsDataPresenterChanged(QObject *logsDataPresenter);

private:
    LogsDataPresenter *presenter() const;

    // A guarded pointer: QML may destroy the presenter's window before this item.
    QPointer<QObject> m_logsDataPresenter;
    QPointer<QObject> m_connectedPresenter;
};
