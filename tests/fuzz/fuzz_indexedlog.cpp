// The indexed log's trailer index and its reader, with lazy channel loading forced.
#include "fuzzsupport.h"

#include "kalog11reader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Kalog11Index index;
    parseKalog11Index(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), index);
    Kalog11Reader reader;
    reader.open(FuzzSupport::writeScratch(data, size));
    return 0;
}
