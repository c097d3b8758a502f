#pragma once

#include "kavoriid.h"
#include "logfilequery.h"
#include "logseriesstore.h"

#include <QList>
#include <QSet>

#include <optional>
#include <vector>

class LogFile;

struct ChannelSample
{
    quint32 channel = 0;
    double time = 0; // microseconds
    double value = 0;
};

// The samples of several channels of one log from t0 to t1 (both included), merged in time
// order; on equal times the channel listed first comes first. Reads the series store when it
// holds channels, else the record stream. Construct, call next() until it gives nothing,
// destroy; the log must outlive the query.
class MultiChannelQuery
{
public:
    MultiChannelQuery(QList<KavoriId> channels, LogFile *log, double t0, double t1);
    // The set's ids in ascending order, so ties do not depend on hash order.
    MultiChannelQuery(const QSet<KavoriId> &channels, LogFile *log, double t0, double t1);

    std::optional<ChannelSample> next();

    MultiChannelQuery(const MultiChannelQuery &) = delete;
    MultiChannelQuery &operator=(const MultiChannelQuery &) = delete;

private:
    // Holds its own references to the lists, so a store that replaces or detaches a list
    // while the query lives leaves the cursor reading the lists it started with.
    struct ChannelCursor
    {
        quint32 channel = 0;
        SharedTimes times;
        QList<double> values;
        const double *timeData = nullptr;
        const double *valueData = nullptr;
        int nextIndex = 0;
        int endIndex = 0;
        int order = 0;
    };

    bool before(int a, int b) const;

    LogFileQuery m_messageQuery;
    LogFileQuery::iterator m_messageIt;
    QList<KavoriId> m_channels;
    QSet<KavoriId> m_channelSet;
    bool m_seriesMode = false;
    std::vector<ChannelCursor> m_cursors;
    // Cursors with samples left, as a binary heap on (next time, list position): the order of a
    // linear scan at logarithmic cost, for queries over hundreds of channels.
    std::vector<int> m_heap;
};
