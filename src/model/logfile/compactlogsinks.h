#pragma once

// The two sinks of the CompactLog reader and the entry points the log file object uses: straight
// into the per-channel series store, or into the framed record stream (in memory or a file).

#include "compactlogreader.h"
#include "logseriesstore.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <vector>

class QFileDevice;
class QIODevice;
namespace api {
class LogFileHeader;
}

namespace compactlogloader {

// Writes one 18-byte record per value and per event behind the stream header.
class AaFrameSink : public CompactLogSink
{
public:
    explicit AaFrameSink(std::vector<uint8_t> &output) : m_output(output) {}
    void onEvent(quint64 time, quint32 id, double value) override;
    bool wantsHeader() const override { return true; }

private:
    std::vector<uint8_t> &m_output;
};

// Builds one time list per group, shared by its channels, and one value list per channel;
// events keep their own times. A group redefined with other channels starts new lists, so
// values after the redefinition go to the channels it names.
class SeriesSink : public CompactLogSink
{
public:
    struct GroupSeries
    {
        SharedTimes times;
        QList<QList<double>> values;
        QList<quint32> channelIds;
        QHash<quint32, int> indexById;
    };

    void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds) override;
    void onFrameStart(quint32 groupId, quint64 time) override;
    void onEvent(quint64 time, quint32 id, double value) override;
    void onSample(int index, quint32 channelId, quint64 time, double value) override;
    void onFrameEnd(quint32 groupId) override;

    // Hands every list to the store (groups in definition order, then events in order of
    // first appearance) and leaves the sink empty.
    void moveSeriesInto(LogSeriesStore &store);

private:
    QHash<quint32, GroupSeries> m_groups;
    // Series of groups that a later definition replaced, and the definition order of all.
    QList<GroupSeries> m_replaced;
    QList<quint32> m_groupOrder;
    QHash<quint32, QList<double>> m_eventTimes;
    QHash<quint32, QList<double>> m_eventValues;
    QList<quint32> m_eventOrder;
    GroupSeries *m_current = nullptr;
};

int readCompactLogToSeries(QIODevice *device, LogSeriesStore &store, CompactLogConstants *constants,
                           api::LogFileHeader *header);
int readCompactLogToAaFrames(QIODevice *device, std::vector<uint8_t> &output, CompactLogConstants *constants);
// 15 without reading the input when the output is not open; on failure nothing is written.
int convertCompactLogToAaFrameFile(QIODevice *device, QFileDevice *output, CompactLogConstants *constants);

int appendAaFrameHeader(std::vector<uint8_t> &output, const CompactLogGroupTable &groups);
// Channels of every group, groups by ascending id, each channel id once (its first entry).
api::LogFileHeader logFileHeaderFromGroups(const CompactLogGroupTable &groups);
void appendAaFrameRecord(std::vector<uint8_t> &output, quint64 time, quint32 id, double value);

} // namespace compactlogloader

// Puts the CompactLog entry points into the log opener's loader set. Start-up calls it before
// logs open.
void installCompactLogLoader();
