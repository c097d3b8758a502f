#pragma once

// The two sinks of the CompactLog reader and the entry points the log file object uses: straight
// into the per-channel series store, or into the framed record stream (in memory or a file).

#include "compactlogreader.h"
#include "logformatloaders.h"
#include "logformatreader.h"
#include "logmessage.h"
#include "logseriesstore.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

class QFileDevice;
class QIODevice;
namespace api {
class LogFileHeader;
}

namespace compactlogloader {

// A time as the series keep it: in the record's 40 bits, as the records road keeps it, so that
// a time that damage sent past them reads the same on both roads.
inline double seriesTime(quint64 time)
{
    return double(time & kTimestampMask);
}

// Writes one 18-byte record per value and per event behind the stream header.
class AaFrameSink : public CompactLogSink
{
public:
    explicit AaFrameSink(std::vector<uint8_t> &output) : m_output(output) { }
    void onEvent(quint64 time, quint32 id, double value) override;
    bool wantsHeader() const override { return true; }
    void onVerified() override { m_verified = m_output.size(); }
    CompactLogTakenBack takeBackUnverified() override;

private:
    std::vector<uint8_t> &m_output;
    size_t m_verified = 0; // the bytes written up to the last checksum that held
};

// Builds one time list per group, shared by its channels, and one value list per channel;
// events keep their own times. A group redefined with other channels starts new lists, so
// values after the redefinition go to the channels it names.
class SeriesSink final : public CompactLogSink
{
public:
    // A list being read: appends write straight into its block, which grows through realloc
    // (a large block moves by remapping its pages, not by copying them), and take() cuts it
    // to its exact size in place and hands it over as a QList, without a copy.
    //
    // A log interleaves the samples of hundreds of lists, more streams than the processor's
    // prefetchers follow: each store to a new cache line would wait for that line to be read
    // first. Values are staged up to the next line boundary and go out as whole lines that
    // bypass the cache.
    class GrowingList
    {
    public:
        GrowingList() = default;
        GrowingList(GrowingList &&other) noexcept;
        GrowingList &operator=(GrowingList &&other) noexcept;
        GrowingList(const GrowingList &) = delete;
        GrowingList &operator=(const GrowingList &) = delete;

        void append(double value)
        {
            m_stage[m_staged++] = value;
            if (m_staged == m_stageLimit)
                flush();
        }
        qsizetype size() const { return m_data.size + m_staged; }
        // Drops the values from `count` on.
        void truncate(qsizetype count);
        // Room for `count` values in all, so that a list whose length is foreseen grows once.
        void reserve(qsizetype count);
        double at(qsizetype i) const { return i < m_data.size ? m_data.ptr[i] : m_stage[i - m_data.size]; }
        QList<double> take();
        // For appends written straight to the block: the staged values go out, and the list's
        // end comes back with `room`, where the pages faulted in (and the block) end, past it.
        double *openEnd(double *&room);
        // Takes the list back from the writer of openEnd, which stopped at `end`.
        void closeEnd(double *end);

    private:
        static constexpr int kLine = 8; // doubles a cache line
        void flush();
        void reserveForStage();

        QArrayDataPointer<double> m_data;
        qsizetype m_capacity = 0;
        qsizetype m_populated = 0; // values from the block's start whose pages are faulted in
        int m_staged = 0;
        int m_stageLimit = kLine;
        alignas(64) double m_stage[kLine];
    };

    // Groups of one rate and phase log the same times: while the log is read they write one
    // list, the first to reach its end appending and the others only counting, so the shared
    // times reach memory once. A group whose time differs from the list's goes on with a copy
    // of its part.
    struct Lane;
    struct TimeList
    {
        // What a group that only counts reads, in the first line: the size and last time.
        qsizetype size = 0;
        double last = 0;
        int users = 0; // groups counting on the list
        Lane *lane = nullptr; // whose open lists it may be among
        SharedTimes taken;
        GrowingList times;

        // Set once a time comes before the one ahead of it: the list is then sorted when handed
        // over, as the series need it. Times are never below 0, where `last` starts.
        bool wentBack = false;

        void append(double time)
        {
            times.append(time);
            wentBack |= time < last;
            last = time;
            ++size;
        }
    };

    // What a plain delta block of a group of one channel reads and writes on the one-thread
    // road, in two neighbouring lines: the parser's time and value of the group and the ends of
    // its series, then the line of values on its way to the value list (staged and written
    // whole past the cache, as GrowingList does). While a group is bound, its record holds that
    // state rather than the parser's group and the group's series; unbinding puts it back.
    struct alignas(128) OneValueRecord
    {
        qint64 micros = 0; // the parser's time of the group, as CompactLogTimeBase::countInMicros counts it
        qint64 current = 0;
        double factor = 1;
        double *out = nullptr; // the value list's end; null while the group is not bound
        double *room = nullptr; // where out may go before the list needs more room
        TimeList *times = nullptr;
        // The group's length, in the bound groups' dense list of lengths (m_boundCounts), so
        // that a checksum notes every bound group's length with one copy of that list.
        qsizetype *timeCount = nullptr;
        quint32 period = 0; // ticks of 100 microseconds
        // The stage holds the values of out's line from this place on (a place is out's
        // position within its line).
        quint32 stagedFrom = 0;
        alignas(64) double stage[8];

        static quint32 place(const double *at) { return quint32(reinterpret_cast<uintptr_t>(at) >> 3) & 7; }
    };

    // The fields every frame reads come first, in the group's first line.
    struct alignas(64) GroupSeries
    {
        TimeList *times = nullptr; // null until the group's first frame
        qsizetype timeCount = 0; // the list's first timeCount times are the group's
        std::vector<GrowingList> values;
        // The group's frames up to the last checksum that held before its latest frame, and
        // that checksum's mark: a take back cuts a group written since the last one there.
        qsizetype markCount = 0;
        quint32 markEpoch = 0;
        quint32 period = 0;
        QList<quint32> channelIds;
        quint32 id = 0;
        // The marks when it was defined and when a later definition replaced it.
        quint32 definedEpoch = 0;
        quint32 replacedEpoch = 0;
        // What take() made of the lists, once a later definition replaced the group, and
        // whether its times may go back.
        SharedTimes takenTimes;
        bool takenWentBack = false;
        QList<QList<double>> takenValues;
    };

    // What one thread that stores some of the groups' frames writes, apart from the others: a
    // group's frames all go through one lane, and groups share a time list only within a lane
    // (lists of equal times from several lanes become one when the series are handed over).
    struct Lane
    {
        // The checksums that held before the blocks this lane stores now (as markOf counts).
        quint32 marks = 0;
        void verified() { marks = nextMark(marks); }
        SmallIdCache<GroupSeries> groupCache;
        std::deque<TimeList> timeLists;
        // Lists groups may join on their first frame, by period and first time.
        std::map<std::pair<quint32, double>, TimeList *> openTimeLists;
    };

    SeriesSink() { m_lanes.emplace_back(); }
    // Lane 0 is the one of the calls below that name none; the lanes go with moveSeriesInto.
    Lane &lane(size_t index)
    {
        while (m_lanes.size() <= index)
            m_lanes.emplace_back().marks = m_marks;
        return m_lanes[index];
    }

    void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds, quint32 period) override;
    void onFrameStart(quint32 groupId, quint64 time) override;
    void onEvent(quint64 time, quint32 id, double value) override;
    void onSample(int index, quint32 channelId, quint64 time, double value) override;
    void onFrameEnd(quint32 groupId) override;
    void onFrame(quint32 groupId, quint64 time, const quint32 *channelIds, const double *values, size_t count) override
    {
        appendFrame(groupId, time, values, count);
    }
    void onVerified() override;
    // onVerified for the events and definitions alone, while the groups' threads take the frames
    // and learn of the checksum themselves.
    void eventsVerified() { m_marks = nextMark(m_marks); }
    // Cuts every list back to its length at the last checksum that held and drops the groups and
    // events first seen since, once the reader has unbound every group.
    CompactLogTakenBack takeBackUnverified() override;
    // The reader asks for the group of the block after the one it hands over, so that its
    // state is on the way while this one is stored.
    void prefetchGroup(quint32 groupId) const
    {
        if (groupId < m_oneRecords.size())
            __builtin_prefetch(&m_oneRecords[groupId]);
        if (const GroupSeries *group = m_lanes.front().groupCache.peek(groupId))
            __builtin_prefetch(group);
    }
    // The reader calls this on its own fast road, bypassing the virtual call.
    void appendFrame(quint32 groupId, quint64 time, const double *values, size_t count)
    {
        appendFrame(m_lanes.front(), groupId, time, values, count);
    }
    // The record of a bound group, or null: its frames may go to appendOne, and its parser's
    // state is read and written there.
    OneValueRecord *boundOne(quint32 groupId)
    {
        if (groupId < m_oneRecords.size()) {
            OneValueRecord &record = m_oneRecords[groupId];
            if (record.out)
                return &record;
        }
        return nullptr;
    }
    // Binds `group`, the parser's group of one channel that has had a frame, and returns its
    // record; null when the group cannot be bound (an id past the cache's, no frame yet, a time
    // that `base` cannot count in microseconds). The group must stay where it is until unbound:
    // a definition unbinds every group.
    OneValueRecord *bindOne(quint32 groupId, CompactLogGroup &group, const CompactLogTimeBase &base);
    // Puts every bound group's state back (the parser's too, when `intoGroups`); a definition
    // and moveSeriesInto unbind every group themselves.
    void unbindAll(bool intoGroups = true);
    void unbindOne(quint32 groupId)
    {
        if (boundOne(groupId))
            unbind(groupId, true);
    }
    // appendFrame of one value, to a bound group, at a time within the records' 40 bits (the
    // parser leaves any other to appendFrame). Its length at the last checksum that held is
    // noted by onVerified, for every bound group at once, not here.
    void appendOne(OneValueRecord &record, quint64 time, double value)
    {
        const double t = double(qint64(time));
        if (!appendTimeInPlace(record.times, *record.timeCount, t))
            appendOneTimeElsewhere(record, t);
        double *at = record.out;
        const quint32 place = OneValueRecord::place(at);
        record.stage[place] = value;
        record.out = at + 1;
        if (place == 7 || Q_UNLIKELY(record.out == record.room))
            flushOne(record, place + 1);
    }
    // Threads may append at once, each through its own lane and to groups of no other lane,
    // while no group is defined.
    void appendFrame(Lane &lane, quint32 groupId, quint64 time, const double *values, size_t count)
    {
        GroupSeries *group = lane.groupCache.find(groupId, [this](quint32 id) { return findGroup(id); });
        if (!group)
            return;
        noteWrite(*group, lane.marks);
        appendTime(lane, *group, seriesTime(time));
        GrowingList *lists = group->values.data();
        const size_t listCount = group->values.size();
        if (Q_LIKELY(count == listCount)) {
            for (size_t i = 0; i < count; ++i)
                lists[i].append(values[i]);
            return;
        }
        const size_t shared = std::min(count, listCount);
        for (size_t i = 0; i < shared; ++i)
            lists[i].append(values[i]);
        for (size_t i = shared; i < listCount; ++i)
            lists[i].append(std::numeric_limits<double>::quiet_NaN());
    }

    // Hands every list to the store (groups in definition order, then events in order of
    // first appearance) and leaves the sink empty.
    void moveSeriesInto(LogSeriesStore &store);

private:
    // Checksums that held are counted modulo 2^32, which no log comes near.
    static quint32 nextMark(quint32 marks) { return marks + 1; }
    // Before a group's frame: its length at the last checksum that held, when this is its first
    // frame since. Hundreds of groups take turns, so whether it is cannot be foreseen: no branch.
    static void noteWrite(GroupSeries &group, quint32 marks)
    {
        group.markCount = group.markEpoch == marks ? group.markCount : group.timeCount;
        group.markEpoch = marks;
    }
    GroupSeries *findGroup(quint32 groupId);
    // `readDone`: no group writes any more, so a shared list is handed over whole.
    void takeLists(GroupSeries &group, bool readDone);
    // A time goes to a group's own list where it can: at the list's end, or as the time the list
    // already ends with. False when it must go elsewhere.
    static bool appendTimeInPlace(TimeList *list, qsizetype &timeCount, double time)
    {
        if (!list)
            return false;
        const qsizetype n = list->size;
        if (timeCount == n) {
            list->append(time);
            ++timeCount;
            return true;
        }
        if (timeCount == n - 1 && list->last == time) {
            ++timeCount;
            return true;
        }
        return false;
    }
    void appendTime(Lane &lane, GroupSeries &group, double time)
    {
        if (!appendTimeInPlace(group.times, group.timeCount, time))
            appendTimeElsewhere(lane, group, time);
    }
    void appendTimeElsewhere(Lane &lane, GroupSeries &group, double time);
    void appendOneTimeElsewhere(OneValueRecord &record, double time);
    // Writes the staged values up to place `upTo` (its line's end when 8) to the list.
    void flushOne(OneValueRecord &record, quint32 upTo);
    void unbind(quint32 groupId, bool intoGroup);
    TimeList *newTimeList(Lane &lane);
    void leaveTimeList(GroupSeries &group);
    void unlistTimeList(const TimeList *list);
    SharedTimes takeTimes(GroupSeries &group, bool readDone);

    // Entries stay where they are when others are added, so the cache may point at them.
    std::unordered_map<quint32, GroupSeries> m_groups;
    // Never empty; a deque, so that a lane stays where it is when others are added.
    std::deque<Lane> m_lanes;
    // Series of groups that a later definition replaced, and the definition order of all.
    std::vector<GroupSeries> m_replaced;
    QList<quint32> m_groupOrder;
    struct EventSeries
    {
        QList<double> times;
        QList<double> values;
        qsizetype markCount = 0; // as GroupSeries's
        quint32 markEpoch = 0;
    };
    QHash<quint32, EventSeries> m_events;
    QList<quint32> m_eventOrder;
    // The checksums that held, as the events and definitions see them.
    quint32 m_marks = 0;
    GroupSeries *m_current = nullptr;
    // The bound groups' records by group id, where they came from, and the ids bound.
    struct OneValueSource
    {
        GroupSeries *series = nullptr;
        CompactLogGroup *group = nullptr;
        quint64 timeOrigin = 0; // of the record's micros
        bool listed = false; // in m_bound
        quint32 slot = 0; // where in m_bound, while listed
    };
    std::vector<OneValueRecord> m_oneRecords;
    std::vector<OneValueSource> m_oneSources;
    std::vector<quint32> m_bound;
    // By slot, the place of a group in m_bound: the bound groups' lengths, and their lengths at
    // the last checksum that held, which onVerified copies from the first. Both are as long as
    // the slots may go, so that the records may point into the first. A group past the slots
    // is not bound: copying its length at every checksum would cost more than it saves.
    static constexpr size_t kBoundSlots = 2048;
    std::vector<qsizetype> m_boundCounts;
    std::vector<qsizetype> m_boundMarks;
};

// Each returns the reader's code; after a read that broke off (a damaged block, a decompression
// failure) the store, the buffer or the file still holds what was read before the break.
// `takenBack` gets the times of what damage took back (readCompactLog).
int readCompactLogToSeries(QIODevice *device, LogSeriesStore &store, CompactLogConstants *constants,
                           api::LogFileHeader *header, CompactLogRoad road = CompactLogRoad::Automatic,
                           CompactLogTakenBack *takenBack = nullptr);
int readCompactLogToAaFrames(QIODevice *device, std::vector<uint8_t> &output, CompactLogConstants *constants,
                             CompactLogTakenBack *takenBack = nullptr);
// LogFileReadWriteFailed without reading the input when the output is not open, or when the write fails.
int convertCompactLogToAaFrameFile(QIODevice *device, QFileDevice *output, CompactLogConstants *constants,
                                   CompactLogTakenBack *takenBack = nullptr);

int appendAaFrameHeader(std::vector<uint8_t> &output, const CompactLogGroupTable &groups);
// Channels of every group, groups by ascending id, each channel id once (its first entry).
api::LogFileHeader logFileHeaderFromGroups(const CompactLogGroupTable &groups);
void appendAaFrameRecord(std::vector<uint8_t> &output, quint64 time, quint32 id, double value);

// The CompactLog reader's decodes (CompactLogFormatReader): the container's constants as channel
// constants, and the times of what damage took back.
int compactLogToSeries(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                       api::LogFileHeader *header, LogTakenBackTimes &takenBack);
int compactLogToBuffer(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants,
                       LogTakenBackTimes &takenBack);
int compactLogToDevice(QIODevice &input, QFileDevice &output, ChannelConstants &constants,
                       LogTakenBackTimes &takenBack);

} // namespace compactlogloader
