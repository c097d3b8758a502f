// The framed record stream's parsers over raw bytes, and the decompressor's memory form.
#include "fuzzsupport.h"

#include "framedrecordstream.h"
#include "logdecompressor.h"
#include "logmessage.h"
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
    const FramePrefix prefix = parseAaFrameHeader(data, qsizetype(size));
    if (prefix.code == LogFileError(0))
        (void)checkAfterHeader(data, qint64(size), prefix.payloadEnd);
    (void)parseVarint(data, qsizetype(size));
    for (size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
        LogMessage m;
        m.fromAaFrame(data + at);
    }

    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    std::vector<unsigned char> output;
    ChannelConstants constants;
    // One decompressor for the run, as a log opener reuses its buffers.
    static LogDecompressor decompressor;
    decompressor.decompressToBuffer(input, output, {}, constants);
    return 0;
}
