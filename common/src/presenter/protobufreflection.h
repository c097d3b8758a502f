#pragma once

#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantMap>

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

// A field path into the path of the message holding the field and the field's name.
std::pair<QString, QString> splitFieldPath(const QString &path);

// The path with the negative indices of every piece but the last replaced by the index they
// stand for in this message ("channels[-1].name" -> "channels[2].name"); unchanged when a piece
// does not resolve. Only reads: an unset part of the message stays unset.
QString resolveNegativeIndices(const google::protobuf::Message *message, const QString &path);

// How a test path stands to a reference path, by the text of their pieces alone.
enum class PathRelation : int {
    Same = 0,
    Sibling = 1,
    Child = 2,
    Grandchild = 3,
    Descendant = 4,
    Parent = 5,
    Grandparent = 6,
    Ancestor = 7,
    Unrelated = 8,
};

PathRelation comparePaths(const QString &testPath, const QString &referencePath);

// The path with every negative index replaced, the last piece's too ("channels[-1]" ->
// "channels[2]", also for an element of a repeated scalar field), so that it keeps naming the
// element it names now after a later append. Pieces that do not resolve stay as written. Only
// reads.
QString resolveAllNegativeIndices(const google::protobuf::Message *message, const QString &path);

// How a path that a configuration root reports as changed stands to an observer's path, with the
// negative indices of both resolved: the reported one now, in `message`; the observer's as it
// resolved it when it last found what it shows (resolveAllNegativeIndices), so that a model on
// "list[-1]" hears about "list[2].name" and keeps hearing about the element it shows.
PathRelation changedPathRelation(const google::protobuf::Message *message, const QString &changedPath,
                                 const QString &resolvedObserverPath);

// What a changed path holds beyond a list's own path: "[row].field" (the field may be dotted);
// captures the row and the field.
const QRegularExpression &elementFieldPattern();

// The sub-message one path piece names, and the element index used; null and 0 when the piece
// names no singular message field, or no existing element of a repeated message field. An unset
// singular sub-message is created, as mutable access does.
std::pair<google::protobuf::Message *, int> resolvePathPiece(google::protobuf::Message *message, const QString &piece);

// The message a path names: the message itself for the empty path, null when a piece does not
// resolve.
google::protobuf::Message *findMessageByPath(google::protobuf::Message *message, const QString &path);

// The same walk for reading only: an unset singular sub-message is not created but read as its
// type's default instance, so looking at a message never changes its serialized bytes.
const google::protobuf::Message *readMessageByPath(const google::protobuf::Message *message, const QString &path);

// The whole field: a list with one entry per element for a repeated field.
QVariant fieldValue(const google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field);

// One element of a repeated field; invalid outside 0 to size - 1, and for bytes elements.
QVariant repeatedFieldValue(const google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field,
                            int index);

// Every singular field that is not a message, by name, as fieldValue gives it.
QVariantMap singularFieldValues(const google::protobuf::Message &message);

// The number of elements of a repeated field; 0 for anything else.
int fieldSize(const google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field);

// Writes a singular scalar, enumeration, string or bytes field; message fields, repeated fields
// and fields of another message type are left untouched.
void setFieldValue(google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field,
                   const QVariant &value);

// Overwrites one existing element of a repeated scalar, enumeration or string field; never
// appends, and leaves bytes, message fields and fields of another message type untouched.
void setRepeatedFieldValue(google::protobuf::Message *message, const google::protobuf::FieldDescriptor *field,
                           int index, const QVariant &value);

// The object of a JSON text as a hash; empty for anything else.
QVariantHash jsonToVariantHash(const std::string &text);

// The colour of a value on a scale of stops spread evenly from bottom to top: the first stop at
// or below the bottom, black above the top (and for a value that compares with nothing, NaN).
QColor gradientColour(double top, double bottom, const QList<QColor> &stops, double value);

// The opaque colour at `value` on the straight line from lowColour at lowPosition to highColour
// at highPosition, each component kept within 0 to 1.
QColor blendColours(double lowPosition, double highPosition, const QColor &lowColour, const QColor &highColour,
                    double value);

// onLight over a light background, onDark over a dark one (BT.709 luma against one half).
QColor contrastingColour(const QColor &background, const QColor &onLight, const QColor &onDark);
