#pragma once

#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <string>
#include <utility>

namespace google::protobuf {
class FieldDescriptor;
class Message;
} // namespace google::protobuf

// Reading and writing the fields of any protobuf message through reflection, and addressing its
// sub-messages by a dotted path such as "groups[1].expressions[-1]" (a negative index counts
// from the end). Failures give null, an invalid variant or an untouched field; nothing throws.
// Every function takes the message by pointer without taking ownership.

// "name[index]" into the name and the index; a null name and 0 for a piece without an index.
std::pair<QString, int> splitIndexedName(const QString &piece);

// The sub-message one path piece names, and the element index used; null and 0 when the piece
// names no singular message field, or no existing element of a repeated message field. An unset
// singular sub-message is created, as mutable access does.
std::pair<google::protobuf::Message *, int> resolvePathPiece(google::protobuf::Message *message,
                                                             const QString &piece);

// The message a path names: the message itself for the empty path, null when a piece does not
// resolve.
google::protobuf::Message *findMessageByPath(google::protobuf::Message *message, const QString &path);

// The same walk for reading only: an unset singular sub-message is not created but read as its
// type's default instance, so looking at a message never changes its serialized bytes.
const google::protobuf::Message *readMessageByPath(const google::protobuf::Message *message,
                                                   const QString &path);

// The whole field: a list with one entry per element for a repeated field.
QVariant fieldValue(const google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field);

// One element of a repeated field; invalid outside 0 to size - 1, and for bytes elements.
QVariant repeatedFieldValue(const google::protobuf::Message *message,
                            const google::protobuf::FieldDescriptor *field, int index);

// The number of elements of a repeated field; 0 for anything else.
int fieldSize(const google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field);

// Writes a singular scalar, enumeration, string or bytes field; message fields, repeated fields
// and fields of another message type are left untouched.
void setFieldValue(google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field,
                   const QVariant &value);

// The object of a JSON text as a hash; empty for anything else.
QVariantHash jsonToVariantHash(const std::string &text);
