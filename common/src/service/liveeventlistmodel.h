#pragma once

#include "kavoriid.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariant>

#include <functional>
#include <utility>

class ChannelManagerCommon;

// The most recent live events of a device, newest at the top, at most ten; each row names the
// event channel and the wall-clock time at which it arrived. Events of channels rated OEM or
// above are not shown.
class LiveEventListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole,
        ChannelIdRole,
        TimeStampRole
    };

    static constexpr int maxRows = 10;

    // The manager must outlive the model. `wallClockMs` gives milliseconds since 1970; the system
    // clock unless a test sets its own.
    explicit LiveEventListModel(ChannelManagerCommon *channelManager, std::function<qint64()> wallClockMs = {});

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void clear();
    void updateEvents(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> events);

private:
    struct Row
    {
        KavoriId channelId;
        qint64 timeStamp = 0;
    };

    void insertAtTop(const QList<Row> &entries);
    void overwriteFromTop(const QList<Row> &entries);
    void channelPropertiesChanged();

    QList<Row> m_rows;
    ChannelManagerCommon *m_channelManager;
    std::function<qint64()> m_wallClockMs;
};
