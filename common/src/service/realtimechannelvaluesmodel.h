#pragma once

#include "kavoriid.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <utility>

#include <QQmlPropertyMap>

// The latest live value of every channel as one property map for QML, keyed "id" followed by the
// decimal raw channel id, so an expression binds to a channel by name. Values only; no ages.
class RealtimeChannelValuesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlPropertyMap *channelValues READ channelValues NOTIFY channelValuesChanged)

public:
    explicit RealtimeChannelValuesModel(QObject *parent = nullptr);

    QQmlPropertyMap *channelValues() const { return m_channelValues; }

    static QString keyFor(KavoriId::Raw id);

signals:
    void channelValuesChanged(QQmlPropertyMap *channelValues);

public slots:
    void updateChannelValues(qulonglong timestampMonotonic, QList<std::pair<KavoriId, QVariant>> newValues);

private:
    QQmlPropertyMap *m_channelValues;
};
