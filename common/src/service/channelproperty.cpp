#include "channelproperty.h"

#include "channelmanager.h"
#include "channelmanagercommon.h"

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
    if (m_property == property)
        return false;
    m_property = property;
    emit propertyChanged(m_property);
    return true;
}

bool ChannelProperty::set_channelId(int channelId)
{
    if (m_channelId == channelId)
        return false;
    m_channelId = channelId;
    emit channelIdChanged(m_channelId);
    return true;
}

void ChannelProperty::update()
{
    ChannelManagerCommon *manager = s_cachedChannelManager;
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
        m_target.write(QStringLiteral("%1 (%2)").arg(manager->name(id), manager->units(id)));
        break;
    case DecPlaces:
        m_target.write(manager->decPlaces(id));
        break;
    }
}
