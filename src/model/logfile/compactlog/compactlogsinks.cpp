#include "compactlogsinks.h"

#include "framedrecordstream.h"
#include "logdecompressor.h"
#include "logfileerror.h"
#include "logformatloaders.h"
#include "logformatreader.h"
#include "openprofiler.h"
#include "varint.h"

#include "log.pb.h"

#include <QElapsedTimer>
#include <QFileDevice>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace compactlogloader {

namespace {

constexpr size_t kMinRecordGrowth = 1024 * 1024;

// Events are few: their lists grow as QList does, through realloc.
void appendGrowing(QList<double> &list, double value)
{
    list.append(value);
}

// Lists start small and double: a file of many groups, or of groups redefined again and
// again, must not reserve a large block for each list it may never fill.
constexpr qsizetype kInitialListCapacity = 1024;
// Pages faulted in ahead of a list's end, in values.
constexpr qsizetype kPopulateStep = 8 * 1024;
// A list past this many values grows at once to a block that malloc always maps on its own
// (glibc serves requests from its heap up to a threshold that freeing large blocks raises, up to
// 32 MB): a mapped block grows by remapping its pages, where a block of the heap is copied at
// every doubling. Only the pages written are faulted in, so the block's size costs address
// space alone.
constexpr qsizetype kMappedGrowthFrom = 8 * 1024;
constexpr qsizetype kMappedCapacity = (qsizetype(32) << 20) / qsizetype(sizeof(double));

ChannelConstants toChannelConstants(const CompactLogConstants &constants)
{
    ChannelConstants out;
    for (auto it = constants.cbegin(); it != constants.cend(); ++it)
        out.insert(KavoriId(KavoriId::Raw(it.key())), it.value());
    return out;
}

} // namespace

SeriesSink::GrowingList::GrowingList(GrowingList &&other) noexcept
    : m_data(std::exchange(other.m_data, QArrayDataPointer<double>())), m_capacity(std::exchange(other.m_capacity, 0)),
      m_populated(std::exchange(other.m_populated, 0)), m_staged(std::exchange(other.m_staged, 0)),
      m_stageLimit(std::exchange(other.m_stageLimit, kLine))
{
    std::copy_n(other.m_stage, m_staged, m_stage);
}

SeriesSink::GrowingList &SeriesSink::GrowingList::operator=(GrowingList &&other) noexcept
{
    if (this != &other) {
        m_data = std::exchange(other.m_data, QArrayDataPointer<double>());
        m_capacity = std::exchange(other.m_capacity, 0);
        m_populated = std::exchange(other.m_populated, 0);
        m_staged = std::exchange(other.m_staged, 0);
        m_stageLimit = std::exchange(other.m_stageLimit, kLine);
        std::copy_n(other.m_stage, m_staged, m_stage);
    }
    return *this;
}

void SeriesSink::GrowingList::reserveForStage()
{
    if (m_data.size + kLine <= m_capacity)
        return;
    const double *before = m_data.data();
    if (!m_data.d_ptr())
        m_data = QArrayDataPointer<double>(QTypedArrayData<double>::allocate(kInitialListCapacity));
    else
        m_data->reallocate(m_capacity >= kMappedGrowthFrom ? std::max(2 * m_capacity, kMappedCapacity) : 2 * m_capacity,
                           QArrayData::KeepSize);
    Q_CHECK_PTR(m_data.data());
    m_capacity = m_data.constAllocatedCapacity();
    // A block copied elsewhere has only its values' pages faulted in.
    if (m_data.data() != before)
        m_populated = std::min(m_populated, m_data.size);
}

void SeriesSink::GrowingList::reserve(qsizetype count)
{
    count = std::max(count, m_data.size + m_staged + kLine);
    if (count <= m_capacity)
        return;
    if (!m_data.d_ptr())
        m_data = QArrayDataPointer<double>(QTypedArrayData<double>::allocate(count));
    else
        m_data->reallocate(count, QArrayData::KeepSize);
    Q_CHECK_PTR(m_data.data());
    m_capacity = m_data.constAllocatedCapacity();
    m_populated = std::min(m_populated, m_data.size);
}

void SeriesSink::GrowingList::flush()
{
    reserveForStage();
    if (m_data.size + kLine > m_populated) {
        const qsizetype upTo = std::min(m_capacity, m_data.size + kPopulateStep);
        populatePages(m_data.ptr + m_data.size, m_data.ptr + upTo);
        m_populated = upTo;
    }
    double *out = m_data.ptr + m_data.size;
#ifdef __SSE2__
    if (m_staged == kLine && (reinterpret_cast<uintptr_t>(out) & 63) == 0) {
        for (int i = 0; i < kLine; i += 2)
            _mm_stream_pd(out + i, _mm_load_pd(m_stage + i));
    } else
#endif
    {
        std::copy_n(m_stage, m_staged, out);
    }
    m_data.size += m_staged;
    m_staged = 0;
    // Up to the next line boundary: later lines then go out whole.
    const auto next = reinterpret_cast<uintptr_t>(m_data.ptr + m_data.size);
    m_stageLimit = int((64 - (next & 63)) / sizeof(double));
    if (m_stageLimit == 0)
        m_stageLimit = kLine;
}

double *SeriesSink::GrowingList::openEnd(double *&room)
{
    // Once the staged values are out a flush with none staged makes room for a line.
    flush();
    if (m_data.size + kLine > std::min(m_capacity, m_populated))
        flush();
    room = m_data.ptr + std::min(m_capacity, m_populated);
    return m_data.ptr + m_data.size;
}

void SeriesSink::GrowingList::truncate(qsizetype count)
{
    if (count >= size())
        return;
    if (count >= m_data.size)
        m_staged = int(count - m_data.size);
    else
        closeEnd(m_data.ptr + count);
}

void SeriesSink::GrowingList::closeEnd(double *end)
{
    m_data.size = qsizetype(end - m_data.ptr);
    m_staged = 0;
    const auto next = reinterpret_cast<uintptr_t>(end);
    m_stageLimit = int((64 - (next & 63)) / sizeof(double));
    if (m_stageLimit == 0)
        m_stageLimit = kLine;
}

QList<double> SeriesSink::GrowingList::take()
{
    if (m_staged > 0)
        flush();
#ifdef __SSE2__
    // Lines stored past the cache are seen by other threads once fenced.
    _mm_sfence();
#endif
    if (m_data.d_ptr() && m_data.size > 0 && m_data.size < m_capacity)
        m_data->reallocate(m_data.size, QArrayData::KeepSize);
    m_capacity = 0;
    m_populated = 0;
    m_stageLimit = kLine;
    return QList<double>(std::exchange(m_data, QArrayDataPointer<double>()));
}

void AaFrameSink::onEvent(quint64 time, quint32 id, double value)
{
    // No series holds a channel 0: its records would only move the log's first and last time.
    if (id != 0)
        appendAaFrameRecord(m_output, time, id, value);
}

CompactLogTakenBack AaFrameSink::takeBackUnverified()
{
    size_t from = m_verified;
    // With no mark yet the stream header leads the buffer: its records follow its framing.
    if (from == 0 && !m_output.empty() && m_output.front() == kFrameMarker) {
        quint64 size = 0;
        const uint8_t *p = m_output.data() + 1;
        const uint8_t *const end = m_output.data() + m_output.size();
        if (varint::decode(end, p, size, varint::kMaxBytes64) == varint::Decode::Ok && size <= quint64(end - p))
            from = size_t(p - m_output.data()) + size_t(size);
    }
    CompactLogTakenBack lost;
    for (size_t at = from; at + size_t(kRecordSize) <= m_output.size(); at += size_t(kRecordSize)) {
        quint64 time = 0;
        for (int i = 4; i >= 0; --i)
            time = (time << 8) | m_output[at + 1 + size_t(i)];
        lost.add(double(time));
    }
    m_output.resize(m_verified);
    return lost;
}

SeriesSink::OneValueRecord *SeriesSink::bindOne(quint32 groupId, CompactLogGroup &group, const CompactLogTimeBase &base)
{
    qint64 micros = 0;
    quint64 timeOrigin = 0;
    if (groupId >= SmallIdCache<GroupSeries>::kLimit || group.channelCount != 1 || group.referenceTimestamp == 0)
        return nullptr;
    const bool listed = groupId < m_oneSources.size() && m_oneSources[groupId].listed;
    if (!listed && m_bound.size() >= kBoundSlots)
        return nullptr;
    // A group past the records' 40 bits is read on the general road, which keeps times as they do.
    if (!base.countInMicros(group.referenceTimestamp, micros, timeOrigin) || quint64(micros) > kTimestampMask)
        return nullptr;
    GroupSeries *series = m_lanes.front().groupCache.find(groupId, [this](quint32 id) { return findGroup(id); });
    if (!series || series->values.size() != 1 || !series->times)
        return nullptr;
    if (groupId >= m_oneRecords.size()) {
        const size_t size = std::max<size_t>(groupId + 1, 2 * m_oneRecords.size());
        m_oneRecords.resize(size);
        m_oneSources.resize(size);
    }
    if (m_boundCounts.empty()) {
        m_boundCounts.resize(kBoundSlots);
        m_boundMarks.resize(kBoundSlots);
    }
    OneValueRecord &record = m_oneRecords[groupId];
    record.micros = micros;
    record.current = group.single.current;
    record.factor = group.single.factor;
    record.period = group.period;
    record.times = series->times;
    record.out = series->values.front().openEnd(record.room);
    record.stagedFrom = OneValueRecord::place(record.out);
    OneValueSource &source = m_oneSources[groupId];
    source.series = series;
    source.group = &group;
    source.timeOrigin = timeOrigin;
    if (!source.listed) {
        source.listed = true;
        source.slot = quint32(m_bound.size());
        m_bound.push_back(groupId);
    }
    noteWrite(*series, m_marks);
    record.timeCount = &m_boundCounts[source.slot];
    *record.timeCount = series->timeCount;
    m_boundMarks[source.slot] = series->markCount;
    return &record;
}

void SeriesSink::unbind(quint32 groupId, bool intoGroup)
{
    OneValueRecord &record = m_oneRecords[groupId];
    const OneValueSource &source = m_oneSources[groupId];
    if (const quint32 upTo = OneValueRecord::place(record.out); upTo > record.stagedFrom)
        std::copy(record.stage + record.stagedFrom, record.stage + upTo, record.out - upTo + record.stagedFrom);
    source.series->values.front().closeEnd(record.out);
    source.series->times = record.times;
    source.series->timeCount = *record.timeCount;
    // As if written since the last checksum: its length there is known either way.
    source.series->markEpoch = m_marks;
    source.series->markCount = m_boundMarks[source.slot];
    if (intoGroup) {
        source.group->referenceTimestamp = source.timeOrigin + 1000 * quint64(record.micros);
        source.group->single.current = record.current;
    }
    record.out = nullptr;
}

void SeriesSink::unbindAll(bool intoGroups)
{
    for (quint32 id : m_bound) {
        if (boundOne(id))
            unbind(id, intoGroups);
        m_oneSources[id].listed = false;
    }
    m_bound.clear();
}

void SeriesSink::appendOneTimeElsewhere(OneValueRecord &record, double time)
{
    GroupSeries &series = *m_oneSources[size_t(&record - m_oneRecords.data())].series;
    series.times = record.times;
    series.timeCount = *record.timeCount;
    appendTimeElsewhere(m_lanes.front(), series, time);
    record.times = series.times;
    *record.timeCount = series.timeCount;
}

void SeriesSink::flushOne(OneValueRecord &record, quint32 upTo)
{
    double *lineStart = record.out - upTo;
#ifdef __SSE2__
    if (upTo == 8 && record.stagedFrom == 0) {
        for (int i = 0; i < 8; i += 2)
            _mm_stream_pd(lineStart + i, _mm_load_pd(record.stage + i));
    } else
#endif
    {
        std::copy(record.stage + record.stagedFrom, record.stage + upTo, lineStart + record.stagedFrom);
    }
    record.stagedFrom = OneValueRecord::place(record.out);
    if (record.out != record.room)
        return;
    GrowingList &values = m_oneSources[size_t(&record - m_oneRecords.data())].series->values.front();
    values.closeEnd(record.out);
    record.out = values.openEnd(record.room);
    record.stagedFrom = OneValueRecord::place(record.out);
}

void SeriesSink::onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds, quint32 period)
{
    // The bound groups' state goes back before the parser's table and the series may move.
    unbindAll();
    // Inserting may move the groups; the next frame finds its group again.
    m_current = nullptr;
    for (Lane &lane : m_lanes)
        lane.groupCache.clear();
    auto it = m_groups.find(groupId);
    if (it != m_groups.end()) {
        if (std::equal(channelIds.cbegin(), channelIds.cend(), it->second.channelIds.cbegin(),
                       it->second.channelIds.cend())) {
            it->second.period = period;
            return;
        }
        GroupSeries &old = it->second;
        takeLists(old, false);
        old.replacedEpoch = m_marks;
        m_replaced.push_back(std::move(old));
        m_groups.erase(it);
    } else {
        m_groupOrder.append(groupId);
    }
    GroupSeries group;
    group.values.resize(channelIds.size());
    group.channelIds = QList<quint32>(channelIds.cbegin(), channelIds.cend());
    group.period = period;
    group.id = groupId;
    group.markEpoch = group.definedEpoch = m_marks;
    m_groups.emplace(groupId, std::move(group));
}

void SeriesSink::onFrameStart(quint32 groupId, quint64 time)
{
    m_current = m_lanes.front().groupCache.find(groupId, [this](quint32 id) { return findGroup(id); });
    if (m_current) {
        noteWrite(*m_current, m_lanes.front().marks);
        appendTime(m_lanes.front(), *m_current, seriesTime(time));
    }
}

void SeriesSink::onSample(int index, quint32, quint64, double value)
{
    if (m_current && index >= 0 && size_t(index) < m_current->values.size())
        m_current->values[size_t(index)].append(value);
}

void SeriesSink::onFrameEnd(quint32)
{
    if (!m_current)
        return;
    const qsizetype n = m_current->timeCount;
    for (GrowingList &values : m_current->values)
        while (values.size() < n)
            values.append(std::numeric_limits<double>::quiet_NaN());
}

SeriesSink::TimeList *SeriesSink::newTimeList(Lane &lane)
{
    TimeList &list = lane.timeLists.emplace_back();
    list.users = 1;
    list.lane = &lane;
    return &list;
}

void SeriesSink::appendTimeElsewhere(Lane &lane, GroupSeries &group, double time)
{
    TimeList *list = group.times;
    if (!list) {
        // A group's first frame: a list of the same period that started at the same time is
        // taken to be the same times until one differs.
        auto [it, added] = lane.openTimeLists.try_emplace({group.period, time}, nullptr);
        if (!added) {
            list = it->second;
            ++list->users;
            group.times = list;
            group.timeCount = 1;
            return;
        }
        list = it->second = newTimeList(lane);
        list->append(time);
        group.times = list;
        group.timeCount = 1;
        return;
    }
    const qsizetype count = group.timeCount;
    if (count < list->size && list->times.at(count) == time) {
        ++group.timeCount;
        return;
    }
    // The group's times leave the list's here: it goes on with its own copy.
    TimeList *own = newTimeList(lane);
    for (qsizetype i = 0; i < count; ++i)
        own->append(list->times.at(i));
    own->append(time);
    leaveTimeList(group);
    group.times = own;
    group.timeCount = count + 1;
}

void SeriesSink::unlistTimeList(const TimeList *list)
{
    auto &open = list->lane->openTimeLists;
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->second == list) {
            open.erase(it);
            return;
        }
    }
}

void SeriesSink::leaveTimeList(GroupSeries &group)
{
    TimeList *list = group.times;
    group.times = nullptr;
    if (!list || --list->users > 0)
        return;
    // No group counts on the list any more: no later one may join it, and its memory goes.
    unlistTimeList(list);
    list->times = GrowingList();
    list->size = 0;
}

SharedTimes SeriesSink::takeTimes(GroupSeries &group, bool readDone)
{
    TimeList *list = group.times;
    if (!list)
        return std::make_shared<QList<double>>();
    const qsizetype count = group.timeCount;
    if (!list->taken && list->users > 1 && !readDone) {
        // Other groups still write the list: this one leaves with a copy of its part.
        QList<double> part;
        part.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            part.append(list->times.at(i));
        leaveTimeList(group);
        return std::make_shared<QList<double>>(std::move(part));
    }
    if (!list->taken) {
        list->taken = std::make_shared<QList<double>>(list->times.take());
        unlistTimeList(list);
    }
    SharedTimes taken = list->taken;
    group.times = nullptr;
    if (--list->users == 0)
        list->taken.reset();
    // A group that stopped before the others that shared its list keeps its own part.
    if (taken->size() != count)
        return std::make_shared<QList<double>>(taken->mid(0, count));
    return taken;
}

SeriesSink::GroupSeries *SeriesSink::findGroup(quint32 groupId)
{
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : &it->second;
}

void SeriesSink::takeLists(GroupSeries &group, bool readDone)
{
    group.takenWentBack = group.times && group.times->wentBack;
    group.takenTimes = takeTimes(group, readDone);
    group.takenValues.clear();
    group.takenValues.reserve(qsizetype(group.values.size()));
    for (GrowingList &values : group.values)
        group.takenValues.append(values.take());
    group.values.clear();
}

// Every event keeps its own time, whatever its id: putting a value into a channel's list
// without a time would shift that channel by one sample from then on.
void SeriesSink::onEvent(quint64 time, quint32 id, double value)
{
    auto it = m_events.find(id);
    if (it == m_events.end()) {
        m_eventOrder.append(id);
        it = m_events.insert(id, {});
        it->markEpoch = m_marks;
    }
    if (it->markEpoch != m_marks) {
        it->markEpoch = m_marks;
        it->markCount = it->times.size();
    }
    appendGrowing(it->times, seriesTime(time));
    appendGrowing(it->values, value);
}

void SeriesSink::onVerified()
{
    eventsVerified();
    m_lanes.front().verified();
    // A slot whose group was unbound alone keeps a stale length, set again when it is bound.
    std::copy(m_boundCounts.cbegin(), m_boundCounts.cbegin() + qsizetype(m_bound.size()), m_boundMarks.begin());
}

CompactLogTakenBack SeriesSink::takeBackUnverified()
{
    unbindAll(false);
    CompactLogTakenBack lost;
    const auto note = [&lost](const GroupSeries &group, qsizetype from) {
        if (group.times) {
            for (qsizetype i = from; i < group.timeCount; ++i)
                lost.add(group.times->times.at(i));
        } else if (group.takenTimes) {
            for (qsizetype i = from; i < group.takenTimes->size(); ++i)
                lost.add(group.takenTimes->at(i));
        }
    };
    m_current = nullptr;
    for (Lane &lane : m_lanes)
        lane.groupCache.clear();
    const quint32 now = m_marks;
    // A group written since the last checksum that held ends where it was written up to then.
    // Every writer counts the same checksums by the blocks it has taken, so a group whose mark is
    // an earlier one has had none of its frames since.
    const auto cut = [now, &note](GroupSeries &group) {
        if (group.markEpoch != now)
            return;
        note(group, group.markCount);
        group.timeCount = std::min(group.timeCount, group.markCount);
        for (GrowingList &values : group.values)
            values.truncate(group.markCount);
        // A group the read replaced holds its lists taken already.
        const qsizetype count = group.markCount;
        if (group.takenTimes && group.takenTimes->size() > count) {
            if (group.takenTimes.use_count() == 1)
                group.takenTimes->resize(count);
            else
                group.takenTimes = std::make_shared<QList<double>>(group.takenTimes->mid(0, count));
        }
        for (QList<double> &values : group.takenValues)
            values.resize(std::min(values.size(), count));
    };
    // Groups defined since then go whole, and a group they replaced comes back, its lists as they
    // were taken.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (it->second.definedEpoch == now) {
            note(it->second, 0);
            leaveTimeList(it->second);
            it = m_groups.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_replaced.end(); it != m_replaced.begin();) {
        --it;
        if (it->definedEpoch == now) {
            note(*it, 0);
            it = m_replaced.erase(it);
        } else if (it->replacedEpoch == now) {
            const quint32 id = it->id;
            m_groups.emplace(id, std::move(*it));
            it = m_replaced.erase(it);
        }
    }
    for (auto &[id, group] : m_groups)
        cut(group);
    for (GroupSeries &group : m_replaced)
        cut(group);
    // A time list shared by groups ends where the longest of them now ends.
    std::unordered_map<TimeList *, qsizetype> longest;
    for (const auto &[id, group] : m_groups) {
        if (group.times) {
            qsizetype &count = longest[group.times];
            count = std::max(count, group.timeCount);
        }
    }
    for (const auto &[list, count] : longest) {
        if (list->size > count) {
            list->times.truncate(count);
            list->size = count;
            list->last = count > 0 ? list->times.at(count - 1) : 0;
        }
    }
    for (EventSeries &events : m_events) {
        if (events.markEpoch == now) {
            for (qsizetype i = events.markCount; i < events.times.size(); ++i)
                lost.add(events.times.at(i));
            events.times.resize(events.markCount);
            events.values.resize(events.markCount);
        }
    }
    return lost;
}

void SeriesSink::moveSeriesInto(LogSeriesStore &store)
{
    // The read is over: the parser's groups may be gone, and only the series are wanted back.
    unbindAll(false);
    // Replaced definitions come first: their samples are the older ones.
    std::vector<GroupSeries *> order;
    for (GroupSeries &group : m_replaced)
        order.push_back(&group);
    for (quint32 id : std::as_const(m_groupOrder)) {
        if (GroupSeries *group = findGroup(id))
            order.push_back(group);
    }
    // Groups of one rate and phase log the same times: they share one list.
    std::vector<SharedTimes> times(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (!order[i]->takenTimes)
            takeLists(*order[i], true);
        times[i] = std::move(order[i]->takenTimes);
    }
    shareEqualTimes(times);
    // Damage, or a group's time that steps back, may send times back: those series are put in
    // order here, as the records road orders its records, and the rest go as they are.
    for (size_t i = 0; i < order.size(); ++i) {
        GroupSeries &group = *order[i];
        for (qsizetype j = 0; j < group.takenValues.size(); ++j) {
            QList<double> &values = group.takenValues[j];
            if (!group.takenWentBack || !times[i]) {
                store.addSeries(group.channelIds.at(j), times[i], std::move(values));
                continue;
            }
            QList<double> own = times[i]->first(std::min(times[i]->size(), values.size()));
            values.resize(own.size());
            sortSamplesByTime(own, values);
            store.addSeries(group.channelIds.at(j), std::make_shared<QList<double>>(std::move(own)), std::move(values));
        }
    }
    for (quint32 id : std::as_const(m_eventOrder)) {
        EventSeries &events = m_events[id];
        sortSamplesByTime(events.times, events.values);
        store.addSeries(id, std::make_shared<QList<double>>(std::move(events.times)), std::move(events.values));
    }
    m_groups.clear();
    m_replaced.clear();
    m_lanes.clear();
    m_lanes.emplace_back();
    m_groupOrder.clear();
    m_events.clear();
    m_eventOrder.clear();
    m_marks = 0;
    m_current = nullptr;
}

api::LogFileHeader logFileHeaderFromGroups(const CompactLogGroupTable &groups)
{
    api::LogFileHeader header = plainLogFileHeader();
    QList<quint32> ids = groups.keys();
    std::sort(ids.begin(), ids.end());
    QSet<quint32> listed;
    for (quint32 groupId : std::as_const(ids)) {
        for (const CompactLogChannel &channel : groups.value(groupId).channels) {
            if (listed.contains(channel.id))
                continue;
            listed.insert(channel.id);
            api::LogChannelInfo *info = header.add_channelinfo();
            info->set_id(channel.id);
            // The file's bytes, which damage reaches, as the UTF-8 the header's text must be: the
            // records road parses the header again and refuses it otherwise.
            if (!channel.name.isEmpty())
                info->set_name(QString::fromUtf8(channel.name).toStdString());
            if (!channel.units.isEmpty())
                info->set_units(QString::fromUtf8(channel.units).toStdString());
        }
    }
    return header;
}

int appendAaFrameHeader(std::vector<uint8_t> &output, const CompactLogGroupTable &groups)
{
    return appendHeaderRecord(output, logFileHeaderFromGroups(groups)) == LogFileNoError ? LogFileNoError
                                                                                         : LogFileHeaderNotDecoded;
}

void appendAaFrameRecord(std::vector<uint8_t> &output, quint64 time, quint32 id, double value)
{
    if (output.capacity() - output.size() < size_t(kRecordSize))
        output.reserve(output.size() + std::max(output.size() / 2, kMinRecordGrowth));
    // Times at or above 2^40 microseconds keep their low 40 bits, as the record holds no more.
    appendRecord(output, LogMessage{double(time & kTimestampMask), id, value, true});
}

int readCompactLogToSeries(QIODevice *device, LogSeriesStore &store, CompactLogConstants *constants,
                           api::LogFileHeader *header, CompactLogRoad road, CompactLogTakenBack *takenBack)
{
    store.clear();
    SeriesSink sink;
    CompactLogGroupTable groups;
    const int code = readCompactLog(device, sink, nullptr, constants, &groups, road, takenBack);
    // A read that broke off still hands over the series built before the break, when there are any.
    sink.moveSeriesInto(store);
    if (code != LogFileNoError && store.totalSamples == 0) {
        store.clear();
        return code;
    }
    OpenProfiler::instance().addCounter(QStringLiteral("seriesChannels"), store.channelOrder.size());
    OpenProfiler::instance().addCounter(QStringLiteral("seriesSamples"), store.totalSamples);
    if (header)
        *header = logFileHeaderFromGroups(groups);
    return code;
}

int readCompactLogToAaFrames(QIODevice *device, std::vector<uint8_t> &output, CompactLogConstants *constants,
                             CompactLogTakenBack *takenBack)
{
    AaFrameSink sink(output);
    return readCompactLog(device, sink, &output, constants, nullptr, CompactLogRoad::Automatic, takenBack);
}

int convertCompactLogToAaFrameFile(QIODevice *device, QFileDevice *output, CompactLogConstants *constants,
                                   CompactLogTakenBack *takenBack)
{
    if (!output || !output->isOpen())
        return LogFileReadWriteFailed;
    std::vector<uint8_t> buffer;
    // The records before a break are written as well: the opener decides whether they are enough.
    const int code = readCompactLogToAaFrames(device, buffer, constants, takenBack);
    QElapsedTimer timer;
    timer.start();
    const qint64 written = output->write(reinterpret_cast<const char *>(buffer.data()), qint64(buffer.size()));
    const bool flushed = output->flush();
    OpenProfiler::instance().addSpan(QStringLiteral("compactlog.writeTempFile"), timer.elapsed());
    if (written != qint64(buffer.size()) || !flushed)
        return LogFileReadWriteFailed;
    return code;
}

int compactLogToSeries(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants, api::LogFileHeader *header,
                       LogTakenBackTimes &takenBack)
{
    CompactLogConstants read;
    CompactLogTakenBack lost;
    const int code = readCompactLogToSeries(&input, store, &read, header, CompactLogRoad::Automatic, &lost);
    constants = toChannelConstants(read);
    takenBack = {lost.from, lost.to};
    return code;
}

int compactLogToBuffer(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants,
                       LogTakenBackTimes &takenBack)
{
    CompactLogConstants read;
    CompactLogTakenBack lost;
    const int code = readCompactLogToAaFrames(&input, output, &read, &lost);
    constants = toChannelConstants(read);
    takenBack = {lost.from, lost.to};
    return code;
}

int compactLogToDevice(QIODevice &input, QFileDevice &output, ChannelConstants &constants,
                       LogTakenBackTimes &takenBack)
{
    CompactLogConstants read;
    CompactLogTakenBack lost;
    const int code = convertCompactLogToAaFrameFile(&input, &output, &read, &lost);
    constants = toChannelConstants(read);
    takenBack = {lost.from, lost.to};
    return code;
}

} // namespace compactlogloader
