#pragma once

#include "channelaging.h"
#include "kavoriid.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVariant>

#include <utility>

class ChannelManager;
class QTimer;

// One row for every channel a live-value source has reported, with its name, display value,
// units, identity, access level and age status, ordered by base identifier. It keeps its own copy
// of the values and ages them by the same rule as the live value store, so a list can colour
// stale and timed-out values.
class LiveDataListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole,
        ValueRole,
        UnitsRole,
        ChannelIdRole,
        AccessLevelRole,
        StatusRole
    };

    // The channel manager and the clock must outlive the model.
    explicit LiveDataListModel(ChannelManager *channelManager, QObject *parent = nullptr,
                               const Clock &clock = Clock::steady());

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void updateValues(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> values);
    void setStatusAgingPaused(bool paused);
    void clear();
    QList<KavoriId> allChannelIds() const;

private slots:
    void scanChannelStatus();

private:
    int statusAt(KavoriId id, qint64 time) const;
    void rebuildRows();
    void allRowsChanged(const QList<int> &roles);
    void channelUnitsChanged(KavoriId id);

    QHash<KavoriId, QVariant> m_values;
    QHash<KavoriId, int> m_statuses;
    QList<KavoriId> m_rows;
    ChannelAging m_aging;
    QTimer *m_scanTimer;
    ChannelManager *m_channelManager;
};
