#pragma once

#include "kavoriid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class LogsDataPresenter;

// One channel's value at the primary cursor in the reference lap, for a value item in QML. It
// offers the properties of a live channel value, so a view binds either the same way.
class CursorChannelValueModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QObject *logsDataPresenter READ logsDataPresenter WRITE set_logsDataPresenter NOTIFY logsDataPresenterChanged)
    Q_PROPERTY(KavoriId::Raw channelId READ channelId WRITE set_channelId NOTIFY channelIdChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString displayValue READ displayValue NOTIFY displayValueChanged)
    Q_PROPERTY(QString units READ units NOTIFY unitsChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY staleChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY timedOutChanged)

public:
    explicit CursorChannelValueModel(QObject *parent = nullptr);

    QObject *logsDataPresenter() const { return m_logsDataPresenter; }
    KavoriId::Raw channelId() const { return m_channelId; }
    QVariant value() const { return m_value; }
    QString displayValue() const { return m_displayValue; }
    QString units() const { return m_units; }
    bool valid() const { return m_valid; }
    bool stale() const { return m_stale; }
    bool timedOut() const { return m_timedOut; }

public slots:
    bool set_logsDataPresenter(QObject *logsDataPresenter);
    bool set_channelId(KavoriId::Raw channelId);
    void updateChannelValue();
    void reconnectLogsDataPresenter();

signals:
    void logsDataPresenterChanged(QObject *logsDataPresenter);
    void channelIdChanged(KavoriId::Raw channelId);
    void valueChanged(const QVariant &value);
    void displayValueChanged(const QString &displayValue);
    void unitsChanged(const QString &units);
    void validChanged(bool valid);
    void staleChanged(bool stale);
    void timedOutChanged(bool timedOut);

private:
    LogsDataPresenter *presenter() const;
    void set_value(const QVariant &value);
    void set_displayValue(const QString &displayValue);
    void set_units(const QString &units);
    void set_valid(bool valid);

    // A guarded pointer: QML may destroy the presenter's window before this item.
    QPointer<QObject> m_logsDataPresenter;
    KavoriId::Raw m_channelId = 0;
    QVariant m_value;
    QString m_displayValue;
    QString m_units;
    bool m_valid = false;
    bool m_stale = false;
    bool m_timedOut = false;
    QPointer<QObject> m_connectedPresenter;
};
