// Log2 files: the reader's checks and frame walk, and the loader's conversion to a record stream and
// straight into series.
#include "fuzzsupport.h"

#include "log22log.h"
#include "log2loader.h"
#include "logseriesstore.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    log22::Log log(std::vector<uint8_t>(data, data + size));
    if (log.isValid()) {
        int frames = 0;
        while (log.nextFrame() && ++frames < 1000000) {
        }
    }
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    QByteArray converted;
    QBuffer output(&converted);
    output.open(QIODevice::WriteOnly);
    convertLog2File(&input, &output);
    input.seek(0);
    LogSeriesStore store;
    Log2SeriesFacts facts;
    readLog2ToSeries(input, store, facts);
    return 0;
}
