/*
 * Keeps the newest value of each channel in a property map that the model owns as its child; a
 * later batch overwrites a channel's entry under the same key.
 */
#include "realtimechannelvaluesmodel.h"

#include "livevaluebatch.h"

#include <QQmlPropertyMap>

RealtimeChannelValuesModel::RealtimeChannelValuesModel(QObject *parent)
    : QObject(parent), m_channelValues(new QQmlPropertyMap(this))
{
    registerLiveValueBatchType();
}

QString RealtimeChannelValuesModel::keyFor(KavoriId::Raw id)
{
    // Raw id 42 gives "id42": the letters in front make the key usable as a QML property name.
    return QStringLiteral("id%1").arg(id);
}

void RealtimeChannelValuesModel::updateChannelValues(qulonglong, QList<std::pair<KavoriId, QVariant>> newValues)
{
    for (const auto &[id, value] : std::as_const(newValues))
        m_channelValues->insert(keyFor(id.raw()), value);
    // One notice for the whole batch: bindings read through channelValues re-evaluate once.
    emit channelValuesChanged(m_channelValues);
}
