#pragma once

#include <array>
#include <string_view>

namespace google::protobuf {
class EnumDescriptor;
}

namespace api {

// The schema files in the order the generated pool receives them (imports first).
inline constexpr std::array<std::string_view, 6> kSchemaFiles = {"constants.proto",         "serial.proto",
                                                                 "messages.proto",          "messages_pellaris.proto",
                                                                 "messages_tollbrae.proto", "log.proto"};

// Stops the program when the linked protobuf runtime does not match the generated code.
void verifyProtobufRuntime();

// The descriptor whose file lies in the generated pool; the configuration editors look
// enumerations up by full name through its pool.
const google::protobuf::EnumDescriptor *reflectionAnchor();

// Releases the runtime's global state; only destruction of messages may follow.
void shutdownProtobufRuntime();

} // namespace api
