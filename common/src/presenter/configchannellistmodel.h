#pragma once

#include "configlistmodel.h"

#include <QMap>

// The channel definitions kept in a configuration (a repeated api::ChannelProperties field, such
// as "userChannels.channels") under the channel role table of the channel database's list model,
// so that one delegate shows both. Fields are renumbered onto the channel roles; the roles packed
// into the channel identity are computed from "id".
class ConfigChannelListModel : public ConfigListModel
{
    Q_OBJECT

public:
    explicit ConfigChannelListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    // Re-announces a change of base roles as the channel roles views know.
    void interceptBaseDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QList<int> &roles = QList<int>());

protected:
    void announceRowsChanged(int first, int last, const QList<int> &roles) override;
    void roleTableRebuilt() const override;

private:
    int baseRoleOf(const char *fieldName) const;

    mutable QHash<int, QByteArray> m_baseRoleNames;
    mutable QMap<int, int> m_channelToBaseRole;
    mutable QMap<int, int> m_baseToChannelRole;
};
