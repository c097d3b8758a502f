// CompactLog containers: header, trailer, the stored, LZ4 and Zstandard bodies and the block
// parser, read into the series store and into the framed record stream.
#include "fuzzsupport.h"

#include "compactlogsinks.h"
#include "log.pb.h"
#include "openprofiler.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // What the readers note for the open profile is dropped at each open; so here at each input.
    OpenProfiler::instance().reset();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    compactlogloader::CompactLogConstants constants;
    {
        LogSeriesStore store;
        api::LogFileHeader header;
        if (compactlogloader::readCompactLogToSeries(&input, store, &constants, &header) == 0) {
            for (KavoriId id : store.channelOrder)
                store.series(id);
        }
    }
    std::vector<uint8_t> frames;
    compactlogloader::readCompactLogToAaFrames(&input, frames, &constants);
    return 0;
}
