#pragma once

#include "kavoriid.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>
#include <utility>

class ChannelManagerCommon;

// A source of live channel values: the latest value and receive time of every live channel,
// and the channel manager that knows their texts. Sources live on the GUI thread.
class RealtimeChannelData : public QObject
{
    Q_OBJECT

public:
    enum ChannelStatus {
        Active = 0,
        Stale = 1,
        TimedOut = 2
    };
    Q_ENUM(ChannelStatus)

    static constexpr qint64 staleAfterMs = 1500;
    static constexpr qint64 timedOutAfterMs = 5000;

    using QObject::QObject;

    // The latest value received for the channel; invalid when none has come.
    virtual QVariant getChannelValue(KavoriId::Raw channelId) const = 0;
    virtual ChannelStatus channelStatus(KavoriId::Raw channelId) const = 0;
    virtual ChannelManagerCommon *channelManager() const = 0;

    // The rating of a channel whose last value is ageMs old on the monotonic clock (none: no
    // value yet); a channel that is never stale is always active.
    static ChannelStatus statusForAge(bool neverStale, std::optional<qint64> ageMs);

signals:
    void realtimeChannelValuesChanged(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> newValues);
    void realtimeChannelStatusChanged();
};
