// Any bytes opened as a log file: recognition by magic, both decompression roads, and every
// container reader installed as at start-up, the zipped CSV archive included. Each input opens
// on the memory road and through the temporary file: where a framed stream opens on both, they
// hold the same samples of every channel. On the memory road the records that record access walks, dropped after the
// open or kept, must be the converted and sorted stream, as far as the open kept it.
#include "fuzzsupport.h"

#include "logfile.h"
#include "logfixtures.h"
#include "logformatloaders.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Each channel's samples, time and value bits, in time order: a CompactLog's series keep a
// damaged block's time where it lies, which the records sort.
using Samples = std::map<quint32, std::vector<std::pair<quint64, quint64>>>;

Samples samplesOf(LogFile &log)
{
    Samples samples;
    for (KavoriId id : log.channelIds()) {
        const ChannelSeries *s = log.series().series(id);
        auto &list = samples[id.raw()];
        for (qsizetype i = 0; s && i < s->sampleCount(); ++i)
            list.emplace_back(std::bit_cast<quint64>(s->times->at(i)), std::bit_cast<quint64>(s->values.at(i)));
        std::sort(list.begin(), list.end());
    }
    return samples;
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
    bool opened[2] = {false, false};
    for (const bool tempRoad : {false, true}) {
        qputenv("PELLARIS_LOG_TEMP_FILE", tempRoad ? "1" : "0");
        LogFile log;
        if (log.open(path) != LogFileError(0))
            continue;
        opened[tempRoad] = true;
        roads[tempRoad] = samplesOf(log);
        (void)log.startTime();
        (void)log.endTime();
        if (!tempRoad && log.dataSize() > 0) {
            const QByteArray walked(reinterpret_cast<const char *>(log.data()), log.dataSize());
            if (walked != sortedRecordStream(path, log.dataSize()))
                std::abort();
        }
    }
    // A framed stream goes the same way on both roads but for its decoder; the containers' own
    // series roads differ from their records by their rules (an event of a group's channel adds a
    // value without a time to the series, a record to the stream).
    if (size > 1 && data[1] == 0xAA && opened[0] && opened[1] && roads[0] != roads[1])
        std::abort();
    return 0;
}
