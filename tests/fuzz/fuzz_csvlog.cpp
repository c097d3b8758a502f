// The zipped log's CSV text: header, rows and the sliced conversion to the record stream. The
// first byte picks the slice count and whether a column map is given.
#include "fuzzsupport.h"

#include "klfloader.h"

#include <QDataStream>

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
    return 0;
}
