// CompactLog containers: header, trailer, the stored, LZ4 and Zstandard bodies and the block
// parser, read into the series store and into the framed record stream.
#include "fuzzsupport.h"

#include "compactlogsinks.h"
#include "log.pb.h"
#include "openprofiler.h"

#include <QBuffer>

#include <cstdlib>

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
        // The groups' threads read what one thread reads: the same code and series, bit for bit.
        LogSeriesStore one;
        LogSeriesStore lanes;
        api::LogFileHeader header;
        const int oneCode = compactlogloader::readCompactLogToSeries(&input, one, &constants, &header,
                                                                     compactlogloader::CompactLogRoad::SingleThread);
        const int lanesCode = compactlogloader::readCompactLogToSeries(&input, lanes, &constants, &header,
                                                                       compactlogloader::CompactLogRoad::GroupThreads);
        const auto bytes = [](const QList<double> *list) {
            return list ? QByteArray(reinterpret_cast<const char *>(list->constData()),
                                     list->size() * qsizetype(sizeof(double)))
                        : QByteArray("none");
        };
        if (oneCode != lanesCode || one.channelOrder != lanes.channelOrder)
            std::abort();
        for (KavoriId id : one.channelOrder) {
            const ChannelSeries *a = one.series(id);
            const ChannelSeries *b = lanes.series(id);
            if (!a || !b || bytes(a->times.get()) != bytes(b->times.get()) || bytes(&a->values) != bytes(&b->values))
                std::abort();
        }
    }
    std::vector<uint8_t> frames;
    compactlogloader::readCompactLogToAaFrames(&input, frames, &constants);
    return 0;
}
