#pragma once

#include <QString>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// A message as indented JSON text for the clipboard: fields in declaration order under their JSON
// names, fields without presence printed at their defaults too, enumerations by name, bytes in
// base 64. A 64-bit integer is printed bare when a double holds it exactly, so that a spreadsheet
// or script reads it as the number it is; otherwise it is quoted, as a double would change it.
QString messageToJson(const google::protobuf::Message &message);
