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

#include <cstdlib>
#include <map>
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

// Whether a CompactLog holds an event of a channel of the group whose values came last: the
// series road adds its value to that channel without a time, the records road a record at its
// time, so there the roads differ by their rule.
class GroupChannelEvents : public compactlogloader::CompactLogSink
{
public:
    void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds, quint32) override
    {
        m_groups.emplace(groupId, channelIds);
    }
    void onFrameStart(quint32 groupId, quint64) override
    {
        const auto it = m_groups.find(groupId);
        m_current = it == m_groups.end() ? nullptr : &it->second;
    }
    void onEvent(quint64, quint32 id, double) override
    {
        found = found
            || ((id & 0x20000000u) == 0 && m_current
                && std::find(m_current->cbegin(), m_current->cend(), id) != m_current->cend());
    }
    void onSample(int, quint32, quint64, double) override { }
    bool found = false;

private:
    std::map<quint32, std::vector<quint32>> m_groups;
    const std::vector<quint32> *m_current = nullptr;
};

bool hasGroupChannelEvents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    GroupChannelEvents probe;
    compactlogloader::readCompactLog(&file, probe, nullptr, nullptr, nullptr);
    return probe.found;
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
    if (compactLog && hasGroupChannelEvents(path))
        return 0;
    std::abort();
}