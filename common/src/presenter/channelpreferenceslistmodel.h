#pragma once

#include "channellistmodel.h"

#include <QIdentityProxyModel>

class ChannelPreferencesPresenter;

// The catalogue's channels with the user's preferences of each: the units it converts to, its
// low-pass frequency, its shown decimal places and its export flag, read at each request.
class ChannelPreferencesListModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum PreferenceRole : int {
        AvailableUnits = ChannelRole::IsUser + 1,
        LowpassFilterHz,
        DecimalPlaces,
        ExportEnabled,
    };

    explicit ChannelPreferencesListModel(ChannelPreferencesPresenter *presenter, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    ChannelPreferencesPresenter *m_presenter;
};
