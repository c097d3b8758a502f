// Any bytes opened as a log file: recognition by magic, both decompression roads, and every
// container reader installed as at start-up, the zipped CSV archive included. Each input opens
// on the memory road and through the temporary file, which give the same answer: the same code,
// and the same samples of every channel in the order each delivers them. On the memory road the
// records that record access walks, dropped after the open or kept, must be the converted and
// sorted stream, as far as the open kept it.
#include "fuzzsupport.h"

#include "compactlogreader.h"
#include "logfile.h"
#include "logfixtures.h"
#include "logformatloaders.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

// Each channel's samples, time and value bits, as the series deliver them.
using Samples = std::map<quint32, std::vector<std::pair<quint64, quint64>>>;

Samples samplesOf(LogFile &log)
{
    Samples samples;
    for (KavoriId id : log.channelIds()) {
        const ChannelSeries *s = log.series().series(id);
        auto &list = samples[id.raw()];
        for (qsizetype i = 0; s && i < s->sampleCount(); ++i)
            list.emplace_back(std::bit_cast<quint64>(s->times->at(i)), std::bit_cast<quint64>(s->values.at(i)));
    }
    return samples;
}

// Whether a CompactLog gives a channel samples from more than one place: two group definitions
// (a group defined again among them), or a group and events. The series road merges those into one
// series and keeps one sample of equal times, and adds an event of a group's channel to it
// without a time, where the records road keeps each record: there the roads differ by their rule.
class MergedChannels : public compactlogloader::CompactLogSink
{
public:
    void onGroupDefined(quint32, const std::vector<quint32> &channelIds, quint32) override
    {
        for (const quint32 id : channelIds)
            found = ++m_sources[id] > 1 || m_events.count(id) > 0 || found;
    }
    void onEvent(quint64, quint32 id, double) override
    {
        m_events.insert(id);
        found = found || m_sources.count(id) > 0;
    }
    void onSample(int, quint32, quint64, double) override { }
    bool found = false;

private:
    std::map<quint32, int> m_sources;
    std::set<quint32> m_events;
};

bool hasMergedChannels(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    MergedChannels probe;
    compactlogloader::readCompactLog(&file, probe, nullptr, nullptr, nullptr);
    return probe.found;
}

// What the roads disagree on, for the one who reads the finding.
void tellDifference(const LogFileError codes[2], const Samples roads[2])
{
    std::fprintf(stderr, "fuzz check failed: the roads differ: code %d in memory, %d through the temporary file\n",
                 int(codes[0]), int(codes[1]));
    for (const bool tempRoad : {false, true})
        for (const auto &[id, samples] : roads[tempRoad])
            if (roads[!tempRoad].count(id) == 0)
                std::fprintf(stderr, "  channel 0x%x only %s\n", id, tempRoad ? "through the temporary file" : "in memory");
    for (const auto &[id, samples] : roads[0]) {
        const auto other = roads[1].find(id);
        if (other == roads[1].end() || other->second == samples)
            continue;
        const auto &theirs = other->second;
        size_t i = 0;
        while (i < samples.size() && i < theirs.size() && samples[i] == theirs[i])
            ++i;
        std::fprintf(stderr, "  channel 0x%x: %zu samples in memory, %zu through the temporary file, first differing at %zu",
                     id, samples.size(), theirs.size(), i);
        if (i < samples.size())
            std::fprintf(stderr, "; memory (%.17g, %.17g)", std::bit_cast<double>(samples[i].first),
                         std::bit_cast<double>(samples[i].second));
        if (i < theirs.size())
            std::fprintf(stderr, "; file (%.17g, %.17g)", std::bit_cast<double>(theirs[i].first),
                         std::bit_cast<double>(theirs[i].second));
        std::fprintf(stderr, "\n");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    // The seeds' archive password; a modest entry limit keeps a declared size within the run's memory.
    LogReaderSettings settings;
    settings.klfPassword = "fuzz";
    settings.logIntegrityKey = FuzzSupport::logIntegrityKey();
    settings.klfEntrySizeLimit = qint64(64) << 20;
    installLogReaders(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte once chose the road; the seeds keep it.
    if (size < 1)
        return 0;
    const QString path = FuzzSupport::writeScratch(data + 1, size - 1);
    Samples roads[2];
    LogFileError codes[2] = {LogFileNoError, LogFileNoError};
    for (const bool tempRoad : {false, true}) {
        qputenv("PELLARIS_LOG_TEMP_FILE", tempRoad ? "1" : "0");
        LogFile log;
        codes[tempRoad] = log.open(path);
        if (codes[tempRoad] != LogFileNoError)
            continue;
        roads[tempRoad] = samplesOf(log);
        (void)log.startTime();
        (void)log.endTime();
        if (!tempRoad && log.dataSize() > 0) {
            const QByteArray walked(reinterpret_cast<const char *>(log.data()), log.dataSize());
            if (walked != sortedRecordStream(path, log.dataSize()))
                std::abort();
        }
    }
    if (codes[0] == codes[1] && roads[0] == roads[1])
        return 0;
    const bool compactLog = size > 8 && (std::memcmp(data + 1, "KALOG1.0", 8) == 0 || std::memcmp(data + 1, "KALOG1.1", 8) == 0);
    if (compactLog && codes[0] == codes[1] && hasMergedChannels(path))
        return 0;
    tellDifference(codes, roads);
    std::abort();
}
