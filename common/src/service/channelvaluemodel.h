#pragma once

#include "kavoriid.h"

#include <QObject>
#include <QString>
#include <QVariant>

// One channel's value for a value item in QML: the value, that value as text in the channel's
// display units, the units, and whether it is valid, stale or timed out. The models of a live
// source and of the cursor in a log fill it, so a view binds either the same way.
class ChannelValueModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(KavoriId::Raw channelId READ channelId WRITE set_channelId NOTIFY channelIdChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString displayValue READ displayValue NOTIFY displayValueChanged)
    Q_PROPERTY(QString units READ units NOTIFY unitsChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY staleChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY timedOutChanged)

public:
    explicit ChannelValueModel(QObject *parent = nullptr);

    KavoriId::Raw channelId() const { return m_channelId; }
    QVariant value() const { return m_value; }
    QString displayValue() const { return m_displayValue; }
    QString units() const { return m_units; }
    bool valid() const { return m_valid; }
    bool stale() const { return m_stale; }
    bool timedOut() const { return m_timedOut; }

public slots:
    bool set_channelId(KavoriId::Raw channelId);

signals:
    void channelIdChanged(KavoriId::Raw channelId);
    void valueChanged(const QVariant &value);
    void displayValueChanged(const QString &displayValue);
    void unitsChanged(const QString &units);
    void validChanged(bool valid);
    void staleChanged(bool stale);
    void timedOutChanged(bool timedOut);

protected:
    void set_value(const QVariant &value);
    void set_displayValue(const QString &displayValue);
    void set_units(const QString &units);
    void set_valid(bool valid);
    void set_stale(bool stale);
    void set_timedOut(bool timedOut);

private:
    KavoriId::Raw m_channelId = 0;
    QVariant m_value;
    QString m_displayValue;
    QString m_units;
    bool m_valid = false;
    bool m_stale = false;
    bool m_timedOut = false;
};
