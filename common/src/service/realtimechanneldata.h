#pragma once

#include "channelaging.h"
#include "kavoriid.h"
#include "livevaluebatch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>
#include <utility>

class ChannelManager;
class QTimer;

// The store of live device values: the latest value of every channel a live-value source has
// sent, and from the age of each channel's last value its status. Lives on one thread; a source
// elsewhere reaches it through a queued connection.
class RealtimeChannelData : public QObject
{
    Q_OBJECT

public:
    enum class ChannelStatus {
        Active = 0,
        Stale = 1,
        TimedOut = 2
    };
    Q_ENUM(ChannelStatus)

    static constexpr qint64 staleAfterMs = 1500;
    static constexpr qint64 timedOutAfterMs = 5000;
    static constexpr int scanIntervalMs = 250;

    // The channel manager must outlive the store: every status asks it. The clock is where the
    // ages are read; it must outlive the store too.
    explicit RealtimeChannelData(ChannelManager *channelManager, QObject *parent = nullptr,
                                 const Clock &clock = Clock::steady());

    // Computed at the current clock time, not read from the stored statuses.
    ChannelStatus channelStatus(KavoriId id) const;
    ChannelManager *channelManager() const { return m_channelManager; }

    // The rating of a channel whose last value is ageMs old (none: no value yet); a channel that
    // is never stale is always active.
    static ChannelStatus statusForAge(bool neverStale, std::optional<qint64> ageMs);
    // The status at the given clock time of a channel aged by `aging`, asking the manager whether
    // the channel is never stale (a missing manager marks none).
    static ChannelStatus statusAt(const ChannelManager *manager, const ChannelAging &aging, KavoriId id, qint64 time);

signals:
    void realtimeChannelValuesChanged(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> newValues);
    void realtimeChannelStatusChanged();

public slots:
    void realtimeChannelValuesUpdate(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> newValues);
    QVariant getChannelValue(KavoriId::Raw channelId) const;
    void setStatusAgingPaused(bool paused);

private slots:
    void scanChannelStatus();

private:
    ChannelStatus statusAt(KavoriId id, qint64 time) const { return statusAt(m_channelManager, m_aging, id, time); }

    QHash<KavoriId, QVariant> m_values;
    QHash<KavoriId, ChannelStatus> m_statuses;
    ChannelAging m_aging;
    QTimer *m_scanTimer;
    ChannelManager *m_channelManager;
};
