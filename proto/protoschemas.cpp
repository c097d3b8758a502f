/*
 * Thin wrappers that keep the generated constants header and protobuf's stubs out of the header
 * callers include.
 */
#include "protoschemas.h"

#include "constants.pb.h"

#include <google/protobuf/stubs/common.h>

namespace api {

void verifyProtobufRuntime()
{
    GOOGLE_PROTOBUF_VERIFY_VERSION;
}

const google::protobuf::EnumDescriptor *reflectionAnchor()
{
    return EnumReflectionAnchor_descriptor();
}

void shutdownProtobufRuntime()
{
    google::protobuf::ShutdownProtobufLibrary();
}

} // namespace api
