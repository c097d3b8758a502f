/*
 * Writes a channel's text or decimal places into a QML property and repeats the write when
 * something it depends on changes. setTarget() receives the property, finds the shared manager and
 * subscribes to it; the manager's signals and this object's own property changes then all end in
 * update().
 */
#include "channelproperty.h"

#include "channelmanager.h"
#include "channelmanagercommon.h"
#include "propertysetter.h"

QPointer<ChannelManagerCommon> ChannelProperty::s_cachedChannelManager;

ChannelProperty::ChannelProperty(QObject *parent) : QObject(parent)
{
    connect(this, &ChannelProperty::propertyChanged, this, &ChannelProperty::update);
    connect(this, &ChannelProperty::channelIdChanged, this, &ChannelProperty::update);
}

ChannelManagerCommon *ChannelProperty::cachedChannelManager()
{
    return s_cachedChannelManager;
}

void ChannelProperty::setTarget(const QQmlProperty &target)
{
    if (!s_cachedChannelManager)
        s_cachedChannelManager = channelManagerFromQmlContext(this);
    if (ChannelManagerCommon *manager = s_cachedChannelManager) {
        // The signal names one channel, so changes to the units of others are ignored here.
        connect(manager, &ChannelManagerCommon::channelUnitsChanged, this, [this](KavoriId id) {
            if (id.raw() == KavoriId::Raw(m_channelId))
                update();
        });
        connect(manager, &ChannelManagerCommon::channelPropertiesChanged, this, &ChannelProperty::update);
    }
    m_target = target;
    update();
}

bool ChannelProperty::set_property(PropertyType property)
{
    return assignAndNotify(this, m_property, property, &ChannelProperty::propertyChanged);
}

bool ChannelProperty::set_channelId(int channelId)
{
    return assignAndNotify(this, m_channelId, channelId, &ChannelProperty::channelIdChanged);
}

void ChannelProperty::update()
{
    ChannelManagerCommon *manager = s_cachedChannelManager;
    // With a valid target but no manager the property is blanked. Writing to an invalid target has
    // no effect, so an update() that runs before setTarget() changes nothing.
    if (!manager || !m_target.isValid()) {
        m_target.write(QString());
        return;
    }
    const auto id = KavoriId::Raw(m_channelId);
    switch (m_property) {
    case Name:
        m_target.write(manager->name(id));
        break;
    case Units:
        m_target.write(manager->units(id));
        break;
    case NameWithUnits:
        // One arg() call fills both places, so a %2 inside a name is not replaced. Speed and km/h
        // give "Speed (km/h)".
        m_target.write(QStringLiteral("%1 (%2)").arg(manager->name(id), manager->units(id)));
        break;
    case DecPlaces:
        m_target.write(manager->decPlaces(id));
        break;
    }
}
