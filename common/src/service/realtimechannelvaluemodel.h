#pragma once

#include "kavoriid.h"
#include "realtimechanneldata.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class ChannelManagerCommon;

// Follows one channel of a live data source for QML: its latest value, that value as text in
// the channel's display units, the units, and whether it is valid, stale or timed out. Without
// a source every property stays empty.
class RealtimeChannelValueModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RealtimeChannelData *realTimeDataSource READ realTimeDataSource WRITE set_realTimeDataSource NOTIFY
                   realTimeDataSourceChanged)
    Q_PROPERTY(KavoriId::Raw channelId READ channelId WRITE set_channelId NOTIFY channelIdChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString displayValue READ displayValue NOTIFY displayValueChanged)
    Q_PROPERTY(QString units READ units NOTIFY unitsChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY staleChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY timedOutChanged)

public:
    explicit RealtimeChannelValueModel(QObject *parent = nullptr);

    RealtimeChannelData *realTimeDataSource() const { return m_source; }
    KavoriId::Raw channelId() const { return m_channelId; }
    QVariant value() const { return m_value; }
    QString displayValue() const { return m_displayValue; }
    QString units() const { return m_units; }
    bool valid() const { return m_valid; }
    bool stale() const { return m_stale; }
    bool timedOut() const { return m_timedOut; }

public slots:
    bool set_realTimeDataSource(RealtimeChannelData *source);
    bool set_channelId(KavoriId::Raw channelId);
    void updateChannelValue();
    void updateChannelStatus();
    void updateUnits();
    void channelManagerChannelUnitsChanging(KavoriId id);

signals:
    void realTimeDataSourceChanged(RealtimeChannelData *realTimeDataSource);
    void channelIdChanged(KavoriId::Raw channelId);
    void valueChanged(QVariant value);
    void displayValueChanged(QString displayValue);
    void unitsChanged(QString units);
    void validChanged(bool valid);
    void staleChanged(bool stale);
    void timedOutChanged(bool timedOut);

private:
    void connectDataSource();
    void dataSourceDestroyed(QObject *source);
    ChannelManagerCommon *channelManager() const;
    void setValue(const QVariant &value);
    void setDisplayValue(const QString &displayValue);
    void setUnits(const QString &units);

    // Not owned; guarded, so a source destroyed first reads as none.
    QPointer<RealtimeChannelData> m_source;
    const QObject *m_sourceObject = nullptr; // compared only, never used
    KavoriId::Raw m_channelId = 0;
    QVariant m_value;
    QString m_displayValue;
    QString m_units;
    bool m_valid = false;
    bool m_stale = false;
    bool m_timedOut = false;
};
