/*
 * Turns the block parser's reports into one of two results: per-channel sample lists moved into a
 * LogSeriesStore, or a flat byte buffer of records that can also be written to a file. For series,
 * a definition creates a group's lists, a frame start adds its time, samples fill the columns and
 * the frame end evens them out, so these calls must arrive in that order. Events bypass the groups
 * and keep time and value lists of their own. The function at the end hooks the three conversions
 * into the shared loader table, translating the constants on the way out.
 */
#include "compactlogsinks.h"

#include "framedrecordstream.h"
#include "logformatloaders.h"
#include "openprofiler.h"

#include "log.pb.h"

#include <QElapsedTimer>
#include <QFileDevice>
#include <QSet>

#include <algorithm>
#include <limits>

namespace compactlogloader {

namespace {

// Lists start small and double: a file of many groups, or of groups redefined again and
// again, must not reserve a large block for each list it may never fill.
constexpr qsizetype kInitialListCapacity = 1024;
// Smallest step, in bytes, by which the record buffer grows.
constexpr size_t kMinRecordGrowth = 1024 * 1024;

// Capacity goes 1024, 2048, 4096 and so on, so appending stays cheap on average however long the
// list gets.
void appendGrowing(QList<double> &list, double value)
{
    if (list.size() == list.capacity())
        list.reserve(list.isEmpty() ? kInitialListCapacity : 2 * list.size());
    list.append(value);
}

ChannelConstants toChannelConstants(const CompactLogConstants &constants)
{
    ChannelConstants out;
    for (auto it = constants.cbegin(); it != constants.cend(); ++it)
        out.insert(KavoriId(KavoriId::Raw(it.key())), it.value());
    return out;
}

} // namespace

void AaFrameSink::onEvent(quint64 time, quint32 id, double value)
{
    appendAaFrameRecord(m_output, time, id, value);
}

// A repeated definition with the same ids in the same order keeps filling the existing lists. A
// different one sets the old lists aside and starts new ones, while the group id keeps its first
// place in m_groupOrder and is not entered twice, which would have its series added twice.
void SeriesSink::onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds)
{
    // Inserting may move the groups; the next frame finds its group again.
    m_current = nullptr;
    auto it = m_groups.find(groupId);
    if (it != m_groups.end()) {
        if (std::equal(channelIds.cbegin(), channelIds.cend(), it->channelIds.cbegin(), it->channelIds.cend()))
            return;
        // The set-aside lists get no more samples, so the spare room left by doubling is given
        // back. The move has to come before the erase, because `old` refers to the entry in
        // m_groups.
        GroupSeries &old = *it;
        old.times->squeeze();
        for (QList<double> &values : old.values)
            values.squeeze();
        m_replaced.append(std::move(old));
        m_groups.erase(it);
    } else {
        m_groupOrder.append(groupId);
    }
    GroupSeries group;
    group.times = std::make_shared<QList<double>>();
    group.values.resize(qsizetype(channelIds.size()));
    for (qsizetype i = 0; i < group.values.size(); ++i) {
        group.channelIds.append(channelIds[size_t(i)]);
        group.indexById.insert(channelIds[size_t(i)], int(i));
    }
    m_groups.insert(groupId, std::move(group));
}

// An unknown group leaves m_current null, and its samples are then dropped until the next frame
// start.
void SeriesSink::onFrameStart(quint32 groupId, quint64 time)
{
    auto it = m_groups.find(groupId);
    m_current = it == m_groups.end() ? nullptr : &*it;
    if (m_current)
        appendGrowing(*m_current->times, double(time));
}

// The value goes to the end of its column without a time; it belongs to the time added by
// onFrameStart. An index outside the group's columns is ignored.
void SeriesSink::onSample(int index, quint32, quint64, double value)
{
    if (m_current && index >= 0 && index < m_current->values.size())
        appendGrowing(m_current->values[index], value);
}

// Pads short columns with NaN so that entry i of each column belongs to entry i of the shared
// times. With 5 times and a column of 4 values, one NaN is added; without it the next frame's
// value would land on this frame's time.
void SeriesSink::onFrameEnd(quint32)
{
    if (!m_current)
        return;
    const qsizetype n = m_current->times->size();
    for (QList<double> &values : m_current->values)
        while (values.size() < n)
            appendGrowing(values, std::numeric_limits<double>::quiet_NaN());
}

// Every event keeps its own time, whatever its id: putting a value into a channel's list
// without a time would shift that channel by one sample from then on.
void SeriesSink::onEvent(quint64 time, quint32 id, double value)
{
    auto it = m_eventTimes.find(id);
    if (it == m_eventTimes.end()) {
        m_eventOrder.append(id);
        it = m_eventTimes.insert(id, {});
    }
    appendGrowing(*it, double(time));
    appendGrowing(m_eventValues[id], value);
}

// Hands the lists over by move and leaves the sink empty. The channels of one group share a single
// time list, whereas each event id brings its own.
void SeriesSink::moveSeriesInto(LogSeriesStore &store)
{
    auto add = [&store](GroupSeries &group) {
        for (qsizetype j = 0; j < group.values.size(); ++j)
            store.addSeries(group.channelIds.at(j), group.times, std::move(group.values[j]));
    };
    // Replaced definitions come first: their samples are the older ones.
    for (GroupSeries &group : m_replaced)
        add(group);
    for (quint32 id : std::as_const(m_groupOrder)) {
        auto it = m_groups.find(id);
        if (it != m_groups.end())
            add(*it);
    }
    for (quint32 id : std::as_const(m_eventOrder))
        store.addSeries(id, std::make_shared<QList<double>>(std::move(m_eventTimes[id])),
                        std::move(m_eventValues[id]));
    m_groups.clear();
    m_replaced.clear();
    m_groupOrder.clear();
    m_eventTimes.clear();
    m_eventValues.clear();
    m_eventOrder.clear();
    // The pointer led into m_groups, which has just been cleared.
    m_current = nullptr;
}

// Group ids are sorted because a QHash has no dependable order, which makes the channel list the
// same on each run. A channel found in several groups is listed once, from the lowest group id: if
// groups 2 and 5 both hold channel 7, the name and units come from group 2.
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
            if (!channel.name.isEmpty())
                info->set_name(channel.name.toStdString());
            if (!channel.units.isEmpty())
                info->set_units(channel.units.toStdString());
        }
    }
    return header;
}

int appendAaFrameHeader(std::vector<uint8_t> &output, const CompactLogGroupTable &groups)
{
    return appendHeaderRecord(output, logFileHeaderFromGroups(groups)) == LogFileNoError ? 0 : 16;
}

void appendAaFrameRecord(std::vector<uint8_t> &output, quint64 time, quint32 id, double value)
{
    // Grows by half the current size but at least 1 MiB: a full 10 MiB buffer reserves 15 MiB, an
    // empty one 1 MiB. Reserving room for just one record would reallocate on nearly every call.
    if (output.capacity() - output.size() < size_t(kRecordSize))
        output.reserve(output.size() + std::max(output.size() / 2, kMinRecordGrowth));
    // Times at or above 2^40 microseconds keep their low 40 bits, as the record holds no more.
    appendRecord(output, LogMessage{double(time & kTimestampMask), id, value, true});
}

// The store is cleared first and filled only after the whole read succeeds, so a failure leaves it
// empty rather than half filled. `header` may be null and is left untouched on failure.
int readCompactLogToSeries(QIODevice *device, LogSeriesStore &store, CompactLogConstants *constants,
                           api::LogFileHeader *header)
{
    store.clear();
    SeriesSink sink;
    CompactLogGroupTable groups;
    const int code = readCompactLog(device, sink, nullptr, constants, &groups);
    if (code != 0)
        return code;
    sink.moveSeriesInto(store);
    OpenProfiler::instance().addCounter(QStringLiteral("seriesChannels"), store.channelOrder.size());
    OpenProfiler::instance().addCounter(QStringLiteral("seriesSamples"), store.totalSamples);
    if (header)
        *header = logFileHeaderFromGroups(groups);
    return 0;
}

// The sink and the reader are given the same vector, so whatever either of them appends ends up in
// one stream.
int readCompactLogToAaFrames(QIODevice *device, std::vector<uint8_t> &output, CompactLogConstants *constants)
{
    AaFrameSink sink(output);
    return readCompactLog(device, sink, &output, constants, nullptr);
}

// The whole result is built in memory before the first write, so a log that fails to read leaves
// the output file untouched. Code 15 also covers a missing or closed output, a short write and a
// failed flush; after a short write, part of the data may already be in the file.
int convertCompactLogToAaFrameFile(QIODevice *device, QFileDevice *output, CompactLogConstants *constants)
{
    if (!output || !output->isOpen())
        return 15;
    std::vector<uint8_t> buffer;
    if (const int code = readCompactLogToAaFrames(device, buffer, constants); code != 0)
        return code;
    QElapsedTimer timer;
    timer.start();
    const qint64 written = output->write(reinterpret_cast<const char *>(buffer.data()), qint64(buffer.size()));
    const bool flushed = output->flush();
    OpenProfiler::instance().addSpan(QStringLiteral("compactlog.writeTempFile"), timer.elapsed());
    return written == qint64(buffer.size()) && flushed ? 0 : 15;
}

} // namespace compactlogloader

// Each loader replaces the caller's constants even when the code is not 0, so after a failure they
// hold whatever was read up to that point.
void installCompactLogLoader()
{
    using namespace compactlogloader;
    LogFormatLoaders &loaders = logFormatLoaders();
    loaders.compactLogToSeries = [](QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                                    api::LogFileHeader *header) {
        CompactLogConstants read;
        const int code = readCompactLogToSeries(&input, store, &read, header);
        constants = toChannelConstants(read);
        return code;
    };
    loaders.compactLogToBuffer = [](QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants) {
        CompactLogConstants read;
        const int code = readCompactLogToAaFrames(&input, output, &read);
        constants = toChannelConstants(read);
        return code;
    };
    loaders.compactLogToDevice = [](QIODevice &input, QFileDevice &output, ChannelConstants &constants) {
        CompactLogConstants read;
        const int code = convertCompactLogToAaFrameFile(&input, &output, &read);
        constants = toChannelConstants(read);
        return code;
    };
}
