// Any bytes opened as a log file: recognition by magic, both decompression roads (the first
// byte's low bit picks the temporary-file road), and every container reader installed as at
// start-up, the zipped CSV archive included. On the memory road the records that record access
// walks, dropped after the open or kept, must be the converted and sorted stream.
#include "fuzzsupport.h"

#include "logfile.h"
#include "logfixtures.h"
#include "logformatloaders.h"

#include <cstdlib>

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
    if (size < 1)
        return 0;
    qputenv("PELLARIS_LOG_TEMP_FILE", (data[0] & 1) ? "1" : "0");
    const QString path = FuzzSupport::writeScratch(data + 1, size - 1);
    LogFile log;
    if (log.open(path) == LogFileError(0)) {
        // Touch what an opened log offers: every series, the time range.
        for (KavoriId id : log.channelIds())
            log.series().series(id);
        (void)log.startTime();
        (void)log.endTime();
        if (!(data[0] & 1) && log.dataSize() > 0) {
            const QByteArray walked(reinterpret_cast<const char *>(log.data()), log.dataSize());
            if (walked != sortedRecordStream(path))
                std::abort();
        }
    }
    return 0;
}
