#pragma once

#include <QAbstractListModel>

class PlotPresenter;

// The channels of one plot pane as rows for the plot setup views. It keeps no rows of its own:
// every row is read from the pane's channel settings and every edit goes back through the pane.
class ChannelSetupModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        ChannelIDRole = Qt::UserRole,
        PlotColorRole,
        LapStatModeRole,
        MinMaxOverrideRole,
        MinOverrideRole,
        MaxOverrideRole,
        ColorPointsRole,
        HiddenRole,
        ColorOverrideRole,
        HighlightedRole,
    };
    Q_ENUM(Roles)

    ChannelSetupModel(PlotPresenter *plot, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void moveRow(int from, int to);

public slots:
    void onChannelSettingsChanged();

private:
    bool validRow(const QModelIndex &index) const;

    PlotPresenter *m_plot;
};
