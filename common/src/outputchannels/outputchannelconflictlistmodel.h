#pragma once

#include <outputchannelconflictvalidator.h>

#include <QAbstractListModel>
#include <QList>

// The output-channel conflicts of the last scan, one row per channel, for the conflict panel.
class OutputChannelConflictListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        ChannelIdRole = Qt::UserRole + 1,
        ChannelNameRole,
        WriterCountRole,
        WritersRole,
        SummaryRole,
    };
    Q_ENUM(Roles)

    explicit OutputChannelConflictListModel(QObject *parent = nullptr);
    ~OutputChannelConflictListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Always one model reset, also for an unchanged list, so views re-read every row.
    void setConflicts(const QList<OutputChannelConflict> &conflicts);

private:
    QList<OutputChannelConflict> m_conflicts;
};
