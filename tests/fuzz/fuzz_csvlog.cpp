// The zipped log's CSV text: header, rows and the sliced conversion to the record stream, and the
// same text read into series in chunks, which must count the same records and skipped rows. The
// first byte picks the slice count, whether a column map is given, and the chunk size.
#include "fuzzsupport.h"

#include "klfloader.h"

#include <QDataStream>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int slices = 1 + (data[0] & 7);
    ChannelIdTranslation map;
    if (data[0] & 8)
        map = {{1, 16777360}, {12, 7}, {5, 0}};
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    qsizetype dataStart = 0;
    parseCsvHeader(text, map, &dataStart);
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    parseCsvLog(text, map, stream, slices);

    const CsvRecords records = parseCsvRecords(text, map, slices);
    CsvSeriesReader reader(map, 1 + (data[0] >> 4) * 5);
    for (qsizetype done = 0; done < text.size();) {
        qint64 room = 0;
        char *to = reader.space(room);
        const qsizetype n = std::min<qsizetype>(qsizetype(room), text.size() - done);
        std::memcpy(to, text.constData() + done, size_t(n));
        done += n;
        if (!reader.filled(n))
            break;
    }
    const CsvSeries read = reader.finish();
    if (!read.rowsOutOfOrder && !read.outOfMemory && !records.outOfMemory
        && (read.recordCount != records.recordCount() || read.skippedRows != records.skippedRows))
        __builtin_trap();
    return 0;
}
