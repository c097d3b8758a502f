// Legacy data-log files: the unpacker, the segment table and every pointer the reader follows.
#include "fuzzsupport.h"

#include "legacydlf.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataLog log;
    readLegacyDlf(reinterpret_cast<const char *>(data), size, log);
    return 0;
}
