#pragma once

#include "kavoriid.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// One channel that can be exported, as the export dialog lists it.
struct ExportChannelEntry
{
    KavoriId id;
    QString name;
    bool selected = false;
};

// The export dialog's channel list: every exportable channel with its tick, shown through a text
// filter. It is the only holder of the ticks and the filter, so the dialog keeps no copy of the list.
class ExportChannelModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    enum Role {
        ChannelIdRole = Qt::UserRole,
        ChannelNameRole,
        SelectedRole
    };

    explicit ExportChannelModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Lists `ids` in their order, labelled from `channelProps`; ids still listed keep their tick.
    void setChannels(const QList<KavoriId::Raw> &ids, const QVariantMap &channelProps);

    Q_INVOKABLE void setSelectedById(KavoriId::Raw channelId, bool selected);
    Q_INVOKABLE void setAllSelected(bool selected);
    Q_INVOKABLE void setFilter(const QString &filter);
    Q_INVOKABLE QVariantList selectedIds() const;

    int selectedCount() const;

signals:
    void selectionChanged();

private:
    void rebuildVisibleRows();

    QList<ExportChannelEntry> m_entries;
    QList<int> m_visibleRows;
    QString m_filter;
};
