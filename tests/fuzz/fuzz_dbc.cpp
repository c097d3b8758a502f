// DBC text from other tools, in both parser modes; whatever reads is written again, read back,
// and each of its messages decoded and re-encoded over a payload taken from the input.
#include "dbccodec.h"
#include "dbcparser.h"
#include "dbcwriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::uint8_t payload[64] = {};
    std::memcpy(payload, data, size < sizeof payload ? size : sizeof payload);
    for (const bool strict : {false, true}) {
        DbcParseError error;
        const auto db = parseDbcText(text, strict, &error);
        if (!db) {
            if (error.message.empty() || error.line < 0)
                std::abort();
            continue;
        }
        // The writer's own text always reads, in the strict mode too: its node line is content.
        const std::string written = writeDbcText(*db);
        if (!parseDbcText(written, true, nullptr)) {
            std::fprintf(stderr, "written text does not read back:\n%s\n", written.c_str());
            std::abort();
        }
        for (const DbcMessage &message : db->messages) {
            const std::size_t bytes = message.size < sizeof payload ? message.size : sizeof payload;
            std::uint8_t copy[64];
            std::memcpy(copy, payload, sizeof copy);
            for (const DbcDecodedSignal &row : decodeMessage(message, payload, bytes))
                (void)row;
            for (const DbcSignal &signal : message.signals) {
                if (const auto physical = decodeSignalPhysical(signal, payload, bytes))
                    (void)encodeSignalPhysical(signal, *physical, copy, bytes);
                (void)motorolaLsbFromStartBit(signal.startBit, signal.length);
            }
            (void)decodeMessage(message, copy, bytes, 1);
        }
    }
    return 0;
}
