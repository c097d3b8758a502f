#pragma once

#include "kavoriid.h"

#include <QObject>
#include <QPointer>
#include <QQmlProperty>
#include <QQmlPropertyValueSource>

class ChannelManagerCommon;

// Drives one property of a QML item with a channel's name, units, name with units or decimal
// places, and keeps it current when the channel's units or the channel catalogue change. The
// channel manager comes from the QML context property "channelManager".
class ChannelProperty : public QObject, public QQmlPropertyValueSource
{
    Q_OBJECT
    Q_INTERFACES(QQmlPropertyValueSource)
    Q_PROPERTY(PropertyType property READ propertyType WRITE set_property NOTIFY propertyChanged)
    Q_PROPERTY(int channelId READ channelId WRITE set_channelId NOTIFY channelIdChanged)

public:
    enum PropertyType {
        Name = 0,
        Units = 1,
        NameWithUnits = 2,
        DecPlaces = 3
    };
    Q_ENUM(PropertyType)

    explicit ChannelProperty(QObject *parent = nullptr);

    PropertyType propertyType() const { return m_property; }
    int channelId() const { return m_channelId; }

    void setTarget(const QQmlProperty &target) override;

    // The manager every value source of the process shares, once one has found it.
    static ChannelManagerCommon *cachedChannelManager();

public slots:
    bool set_property(PropertyType property);
    bool set_channelId(int channelId);
    void update();

signals:
    void propertyChanged(PropertyType property);
    void channelIdChanged(int channelId);

private:
    PropertyType m_property = Name;
    int m_channelId = 0;
    QQmlProperty m_target;
    // Guarded: a manager that is destroyed reads as none and is looked up again.
    static QPointer<ChannelManagerCommon> s_cachedChannelManager;
};
