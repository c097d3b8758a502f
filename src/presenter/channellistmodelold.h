#pragma once

#include <QAbstractListModel>

class LogsDataPresenter;

// Every channel the open logs know, read from the presenter at the moment a view asks. QML sees
// it only through the presenter's two proxies: the channels, and the event channels.
class ChannelListModelOLD : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        NameRole = Qt::UserRole,
        UnitsRole,
        ChannelIdRole,
        PresentInLogRole,
        VariableNameRole,
        EventRole,
    };

    ChannelListModelOLD(QObject *parent, LogsDataPresenter *presenter);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    LogsDataPresenter *m_presenter;
};
