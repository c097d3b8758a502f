#pragma once

#include "channelvaluemodel.h"
#include "kavoriid.h"
#include "realtimechanneldata.h"

#include <QPointer>

class ChannelManagerCommon;

// Follows one channel of a live data source for QML: its latest value, that value as text in
// the channel's display units, the units, and whether it is valid, stale or timed out. Without
// a source every property stays empty.
class RealtimeChannelValueModel : public ChannelValueModel
{
    Q_OBJECT
    Q_PROPERTY(RealtimeChannelData *realTimeDataSource READ realTimeDataSource WRITE set_realTimeDataSource NOTIFY
                   realTimeDataSourceChanged)

public:
    explicit RealtimeChannelValueModel(QObject *parent = nullptr);

    RealtimeChannelData *realTimeDataSource() const { return m_source; }

public slots:
    bool set_realTimeDataSource(RealtimeChannelData *source);
    void updateChannelValue();
    void updateChannelStatus();
    void updateUnits();
    void channelManagerChannelUnitsChanging(KavoriId id);

signals:
    void realTimeDataSourceChanged(RealtimeChannelData *realTimeDataSource);

private:
    void connectDataSource();
    void dataSourceDestroyed(QObject *source);
    ChannelManagerCommon *channelManager() const;

    // Not owned; guarded, so a source destroyed first reads as none.
    QPointer<RealtimeChannelData> m_source;
    const QObject *m_sourceObject = nullptr; // compared only, never used
};
