// YAML documents to variant trees and back, as the sidecar and table readers use them.
#include "fuzzsupport.h"

#include "yamlconversion.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    YamlError error;
    if (const auto value = yamlToVariant(text, &error))
        (void)variantToYamlText(*value);
    return 0;
}
