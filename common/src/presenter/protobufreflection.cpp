/*
 * Reads and writes protobuf messages by reflection, with QVariant as the value type and text paths
 * such as "groups[0].name" as addresses. Paths are walked piece by piece in two variants: one for
 * writing, which creates unset sub-messages on its way, and one for reading, which leaves the
 * message untouched. The value functions check field and index first and then share one conversion
 * switch for reading and one for writing. Further helpers turn negative indices into real ones,
 * tell how two paths are related, and compute colours.
 */
#include "protobufreflection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantList>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// Guards the reflection calls: protobuf ends the program when a field is used with a message of
// another type. Null arguments count as not belonging.
bool belongsTo(const Message *message, const FieldDescriptor *field)
{
    return message && field && field->containing_type() == message->GetDescriptor();
}

// Values follow protobuf's JSON mapping and so differ from those of convertedValue: 64-bit
// integers arrive as strings, enumerations as names and bytes as base64 text. A message that
// cannot be printed gives an empty hash.
QVariant messageAsHash(const Message &message)
{
    google::protobuf::util::JsonPrintOptions options;
    options.add_whitespace = true;
    // The keys are the names the schema declares and every field is there, zeros too, so a
    // caller finds a field under its own name whatever its value.
    options.always_print_primitive_fields = true;
    options.preserve_proto_field_names = true;
    std::string text;
    if (!google::protobuf::util::MessageToJsonString(message, &text, options).ok())
        return QVariantHash();
    return jsonToVariantHash(text);
}

QVariant bytesAsList(const std::string &bytes)
{
    QVariantList list;
    list.reserve(qsizetype(bytes.size()));
    // Reading through unsigned char keeps bytes in 0 to 255; with a signed char, 0xFF would become
    // -1.
    for (unsigned char byte : bytes)
        list.append(int(byte));
    return list;
}

std::string listAsBytes(const QVariant &value)
{
    std::string bytes;
    // Only the low eight bits of an element are kept: 255 and -1 both give 0xFF, and 256 gives 0.
    // An element that does not convert to a number is stored as 0.
    for (const QVariant &element : value.toList())
        bytes.push_back(char(element.toInt() & 0xFF));
    return bytes;
}

QString textOf(const std::string &utf8)
{
    // The text ends at the first zero byte, as a C string would.
    return QString::fromUtf8(utf8.c_str());
}

} // namespace

// A null name means that the piece has no usable index. For "groups[2]" the bracket is at 6 and
// the length is 9, so one character (9 - 6 - 2) is read from position 7, giving {"groups", 2}.
std::pair<QString, int> splitIndexedName(const QString &piece)
{
    // The shortest piece with an index has four characters, as in "a[0]".
    if (piece.size() < 4 || !piece.contains(QLatin1Char('[')))
        return {QString(), 0};
    const qsizetype open = piece.lastIndexOf(QLatin1Char('['));
    const int index = piece.mid(open + 1, piece.size() - open - 2).toInt();
    return {piece.left(open), index};
}

// Returns the sub-message together with the index really used, which is 0 for a singular field.
// Only message fields resolve, and the brackets have to match the field: a repeated field needs
// them and a singular one must not have them.
std::pair<Message *, int> resolvePathPiece(Message *message, const QString &piece)
{
    if (!message)
        return {nullptr, 0};
    const auto *descriptor = message->GetDescriptor();
    const auto *reflection = message->GetReflection();
    if (piece.contains(QLatin1Char('['))) {
        const auto [name, index] = splitIndexedName(piece);
        const FieldDescriptor *field = name.isNull() ? nullptr : descriptor->FindFieldByName(name.toStdString());
        if (!field || !field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            return {nullptr, 0};
        const int size = reflection->FieldSize(*message, field);
        // Negative indices count from the end: with 3 elements, -3 to 2 are accepted, and -1
        // becomes 2 below.
        if (size < 1 || index < -size || index >= size)
            return {nullptr, 0};
        const int used = index < 0 ? index + size : index;
        return {reflection->MutableRepeatedMessage(message, field, used), used};
    }
    const FieldDescriptor *field = descriptor->FindFieldByName(piece.toStdString());
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return {nullptr, 0};
    // MutableMessage creates the sub-message if it is unset, so merely resolving a path this way
    // can change what is present in the message.
    return {reflection->MutableMessage(message, field), 0};
}

// The result points into the tree of the given message and must not be deleted or kept across
// edits that may remove it. If a later piece fails, sub-messages created for earlier pieces stay.
Message *findMessageByPath(Message *message, const QString &path)
{
    if (path.isEmpty())
        return message;
    Message *current = message;
    for (const QString &piece : path.split(QLatin1Char('.'))) {
        current = resolvePathPiece(current, piece).first;
        if (!current)
            return nullptr;
    }
    return current;
}

// One value converted by the field's type: the singular field for index -1, else that element.
static QVariant convertedValue(const Message *message, const FieldDescriptor *field, int index)
{
    const auto *r = message->GetReflection();
    const bool one = index < 0;
    // Switches on type() and not on cpp_type(), because strings and bytes share one C++ type but
    // are converted differently.
    switch (field->type()) {
    case FieldDescriptor::TYPE_DOUBLE:
        return one ? r->GetDouble(*message, field) : r->GetRepeatedDouble(*message, field, index);
    case FieldDescriptor::TYPE_FLOAT:
        return one ? r->GetFloat(*message, field) : r->GetRepeatedFloat(*message, field, index);
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_SINT64:
        // The cast picks a type QVariant has a constructor for; int64_t is long on some platforms,
        // which would make the call ambiguous.
        return qlonglong(one ? r->GetInt64(*message, field) : r->GetRepeatedInt64(*message, field, index));
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_FIXED64:
        return qulonglong(one ? r->GetUInt64(*message, field) : r->GetRepeatedUInt64(*message, field, index));
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_SINT32:
        return int(one ? r->GetInt32(*message, field) : r->GetRepeatedInt32(*message, field, index));
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_FIXED32:
        return uint(one ? r->GetUInt32(*message, field) : r->GetRepeatedUInt32(*message, field, index));
    case FieldDescriptor::TYPE_BOOL:
        return one ? r->GetBool(*message, field) : r->GetRepeatedBool(*message, field, index);
    case FieldDescriptor::TYPE_STRING:
        return textOf(one ? r->GetString(*message, field) : r->GetRepeatedString(*message, field, index));
    case FieldDescriptor::TYPE_ENUM:
        return one ? r->GetEnumValue(*message, field) : r->GetRepeatedEnumValue(*message, field, index);
    case FieldDescriptor::TYPE_BYTES:
        // Elements of a repeated bytes field read as an invalid QVariant, matching
        // storeConvertedValue, which does not write them either.
        return one ? bytesAsList(r->GetString(*message, field)) : QVariant();
    case FieldDescriptor::TYPE_MESSAGE:
        return messageAsHash(one ? r->GetMessage(*message, field) : r->GetRepeatedMessage(*message, field, index));
    case FieldDescriptor::TYPE_GROUP:
        return {};
    }
    return {};
}

// The sub-message one piece names, read only: an unset singular sub-message is its type's default
// instance. The same rules as resolvePathPiece.
static std::pair<const Message *, int> readPathPiece(const Message *message, const QString &piece)
{
    if (!message)
        return {nullptr, 0};
    const auto *reflection = message->GetReflection();
    const bool indexed = piece.contains(QLatin1Char('['));
    const auto [name, index] = indexed ? splitIndexedName(piece) : std::make_pair(piece, 0);
    const FieldDescriptor *field = name.isNull() ? nullptr
                                                 : message->GetDescriptor()->FindFieldByName(name.toStdString());
    // The middle test rejects both mismatches at once: a repeated field without an index and a
    // singular field with one.
    if (!field || field->is_repeated() != indexed || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return {nullptr, 0};
    if (!indexed)
        return {&reflection->GetMessage(*message, field), 0};
    const int size = reflection->FieldSize(*message, field);
    if (size < 1 || index < -size || index >= size)
        return {nullptr, 0};
    const int used = index < 0 ? index + size : index;
    return {&reflection->GetRepeatedMessage(*message, field, used), used};
}

// Leaves the message unchanged, so it suits display and lookup. An unset sub-message on the path
// yields a default instance that is not part of the message, so null means a path that does not
// resolve, not an unset field.
const Message *readMessageByPath(const Message *message, const QString &path)
{
    if (path.isEmpty())
        return message;
    const Message *current = message;
    for (const QString &piece : path.split(QLatin1Char('.'))) {
        current = readPathPiece(current, piece).first;
        if (!current)
            return nullptr;
    }
    return current;
}

// Splits at the last dot: "groups[0].name" gives {"groups[0]", "name"}, and "name" gives an empty
// parent with "name".
std::pair<QString, QString> splitFieldPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(QLatin1String("")), path};
    return {path.left(dot), path.mid(dot + 1)};
}

// Rewrites every piece but the last, which may name a field that is no message. With 3 groups,
// "groups[-1].items[-1]" becomes "groups[2].items[-1]". If a piece does not resolve, the path
// comes back as it was given, without the pieces already rewritten.
QString resolveNegativeIndices(const Message *message, const QString &path)
{
    if (!path.contains(QLatin1Char('-')))
        return path;
    QStringList pieces = path.split(QLatin1Char('.'));
    const Message *current = message;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        QString &piece = pieces[i];
        const auto [next, used] = readPathPiece(current, piece);
        if (!next)
            return path;
        const qsizetype minus = piece.indexOf(QLatin1Char('-'));
        // In "groups[-1]" the minus is at 7 and the bracket at 9, so the two characters "-1" are
        // replaced.
        const qsizetype close = piece.indexOf(QLatin1Char(']'));
        // Only an index written as "[-n]" is rewritten; a "-" after the bracket is left as written.
        if (minus >= 0 && close > minus)
            piece.replace(minus, close - minus, QString::number(used));
        current = next;
    }
    return pieces.join(QLatin1Char('.'));
}

// The answer says what testPath is to referencePath: "groups[0].name" tested against "groups[0]"
// is a Child, and the other way round a Parent. The comparison is purely textual, so negative
// indices have to be resolved beforehand.
PathRelation comparePaths(const QString &testPath, const QString &referencePath)
{
    const QStringList test = testPath.split(QLatin1Char('.'));
    const QStringList reference = referencePath.split(QLatin1Char('.'));
    const qsizetype depth = qAbs(test.size() - reference.size());
    if (depth > 0) {
        // Because this is a prefix test, a list named without an index also covers its elements:
        // "groups[1].name" is a Child of "groups".
        if (testPath.startsWith(referencePath))
            return depth == 1 ? PathRelation::Child : depth == 2 ? PathRelation::Grandchild : PathRelation::Descendant;
        if (referencePath.startsWith(testPath))
            return depth == 1 ? PathRelation::Parent : depth == 2 ? PathRelation::Grandparent : PathRelation::Ancestor;
        return PathRelation::Unrelated;
    }
    const bool testIndexed = test.last().contains(QLatin1Char('['));
    const bool referenceIndexed = reference.last().contains(QLatin1Char('['));
    // A list and one of its elements count as the same place, so "groups" and "groups[2]" give
    // Same, while "groups[1]" and "groups[2]" fall through to Sibling.
    if (testIndexed != referenceIndexed) {
        const QString &indexed = testIndexed ? testPath : referencePath;
        const QString &other = testIndexed ? referencePath : testPath;
        if (indexed.left(indexed.lastIndexOf(QLatin1Char('['))) == other)
            return PathRelation::Same;
    }
    if (testPath == referencePath)
        return PathRelation::Same;
    if (test.size() == 1)
        return PathRelation::Sibling;
    return splitFieldPath(testPath).first == splitFieldPath(referencePath).first ? PathRelation::Sibling
                                                                                 : PathRelation::Unrelated;
}

// Covers the last piece too. With 2 groups and 5 values in the last one, "groups[-1].values[-2]"
// becomes "groups[1].values[3]".
QString resolveAllNegativeIndices(const Message *message, const QString &path)
{
    if (!path.contains(QLatin1Char('-')))
        return path;
    const auto [parentPath, last] = splitFieldPath(path);
    QString parent = parentPath;
    if (parent.contains(QLatin1Char('-'))) {
        // Every piece of the parent path is an inner piece once a last piece follows it.
        parent = resolveNegativeIndices(message, parentPath + QStringLiteral(".x"));
        // Takes off the two characters of ".x". This also holds when the parent could not be
        // resolved, since the path then comes back with its suffix still on.
        parent.chop(2);
    }
    QString piece = last;
    // The last piece may be a repeated scalar, which the path walkers refuse, so its size is taken
    // from the message that holds it.
    if (piece.contains(QLatin1String("[-"))) {
        const Message *holder = readMessageByPath(message, parentPath);
        const auto [name, index] = splitIndexedName(last);
        const FieldDescriptor *field = holder && !name.isEmpty()
            ? holder->GetDescriptor()->FindFieldByName(name.toStdString())
            : nullptr;
        const int size = field && field->is_repeated() ? holder->GetReflection()->FieldSize(*holder, field) : 0;
        // An index that reaches too far back stays as written: -6 with 5 elements gives -1. With
        // size 0, for an unknown field or an empty list, no negative index passes.
        if (index < 0 && index + size >= 0)
            piece = name + QLatin1Char('[') + QString::number(index + size) + QLatin1Char(']');
    }
    return parent.isEmpty() ? piece : parent + QLatin1Char('.') + piece;
}

// Finds an index and the field path after it: "groups[2].name" captures "2" and "name". The
// pattern is built on the first call and shared from then on, so the reference stays valid while
// the program runs.
const QRegularExpression &elementFieldPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\[([\\-0-9]+)\\]\\.([a-zA-Z0-9.]+)"));
    return pattern;
}

// Resolves only the changed path; the observer's path has to be resolved already. Negative indices
// are counted against the message as it is at the time of the call, so -1 names another element
// once one has been appended.
PathRelation changedPathRelation(const Message *message, const QString &changedPath,
                                 const QString &resolvedObserverPath)
{
    return comparePaths(resolveAllNegativeIndices(message, changedPath), resolvedObserverPath);
}

// A repeated field gives a list with one entry per element, empty when there are none. An invalid
// QVariant means a null argument or a field of another message type.
QVariant fieldValue(const Message *message, const FieldDescriptor *field)
{
    if (!belongsTo(message, field))
        return {};
    if (!field->is_repeated())
        return convertedValue(message, field, -1);
    QVariantList list;
    const int size = fieldSize(message, field);
    list.reserve(size);
    for (int i = 0; i < size; ++i)
        list.append(convertedValue(message, field, i));
    return list;
}

QVariant repeatedFieldValue(const Message *message, const FieldDescriptor *field, int index)
{
    // The test for a negative index matters beyond the range check, because convertedValue takes a
    // negative index as a request for the singular field.
    if (!belongsTo(message, field) || !field->is_repeated() || index < 0 || index >= fieldSize(message, field))
        return {};
    return convertedValue(message, field, index);
}

// The map is sorted by field name, so the order in which the schema declares the fields is lost.
QVariantMap singularFieldValues(const Message &message)
{
    QVariantMap values;
    const auto *descriptor = message.GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor *field = descriptor->field(i);
        if (!field->is_repeated() && field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            values.insert(QString::fromStdString(field->name()), fieldValue(&message, field));
    }
    return values;
}

// Gives 0 for null arguments, foreign fields and singular fields, so callers can use it as a loop
// bound or range check without testing those cases first.
int fieldSize(const Message *message, const FieldDescriptor *field)
{
    if (!belongsTo(message, field) || !field->is_repeated())
        return 0;
    return message->GetReflection()->FieldSize(*message, field);
}

// Stores one value converted by the field's type: the singular field for index -1, else that
// existing element. Message, group and repeated bytes fields are never written.
static void storeConvertedValue(Message *message, const FieldDescriptor *field, int index, const QVariant &value)
{
    const auto *r = message->GetReflection();
    const bool one = index < 0;
    // A value that does not convert is stored as zero or false, since the QVariant conversions
    // return that on failure: the text "abc" sets a double field to 0.
    switch (field->type()) {
    case FieldDescriptor::TYPE_DOUBLE:
        one ? r->SetDouble(message, field, value.toDouble())
            : r->SetRepeatedDouble(message, field, index, value.toDouble());
        break;
    case FieldDescriptor::TYPE_FLOAT:
        one ? r->SetFloat(message, field, value.toFloat())
            : r->SetRepeatedFloat(message, field, index, value.toFloat());
        break;
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_SINT64:
        one ? r->SetInt64(message, field, value.toLongLong())
            : r->SetRepeatedInt64(message, field, index, value.toLongLong());
        break;
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_FIXED64:
        one ? r->SetUInt64(message, field, value.toULongLong())
            : r->SetRepeatedUInt64(message, field, index, value.toULongLong());
        break;
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_SINT32:
        one ? r->SetInt32(message, field, value.toInt()) : r->SetRepeatedInt32(message, field, index, value.toInt());
        break;
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_FIXED32:
        one ? r->SetUInt32(message, field, value.toUInt())
            : r->SetRepeatedUInt32(message, field, index, value.toUInt());
        break;
    case FieldDescriptor::TYPE_BOOL:
        one ? r->SetBool(message, field, value.toBool()) : r->SetRepeatedBool(message, field, index, value.toBool());
        break;
    case FieldDescriptor::TYPE_STRING:
        one ? r->SetString(message, field, value.toString().toStdString())
            : r->SetRepeatedString(message, field, index, value.toString().toStdString());
        break;
    case FieldDescriptor::TYPE_ENUM:
        one ? r->SetEnumValue(message, field, value.toInt())
            : r->SetRepeatedEnumValue(message, field, index, value.toInt());
        break;
    case FieldDescriptor::TYPE_BYTES:
        if (one)
            r->SetString(message, field, listAsBytes(value));
        break;
    case FieldDescriptor::TYPE_MESSAGE:
    case FieldDescriptor::TYPE_GROUP:
        break;
    }
}

// Does nothing, without any message, when the field is repeated or belongs to another type. A
// caller that has to report such cases checks first, as ProtobufMapModel does.
void setFieldValue(Message *message, const FieldDescriptor *field, const QVariant &value)
{
    if (!belongsTo(message, field) || field->is_repeated())
        return;
    storeConvertedValue(message, field, -1, value);
}

void setRepeatedFieldValue(Message *message, const FieldDescriptor *field, int index, const QVariant &value)
{
    // A negative index must not get past this point: storeConvertedValue would use the singular
    // setter on a repeated field, which ends the program.
    if (!belongsTo(message, field) || !field->is_repeated() || index < 0 || index >= fieldSize(message, field))
        return;
    storeConvertedValue(message, field, index, value);
}

// Empty text, malformed JSON and JSON whose top level is not an object all give an empty hash.
QVariantHash jsonToVariantHash(const std::string &text)
{
    if (text.empty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return document.isObject() ? document.object().toVariantHash() : QVariantHash();
}

// Spreads the stops evenly from bottom to top and blends the two around the value. For 0 to 100
// with three stops the step is 50; a value of 75 lies in the band 50 to 100, halfway between the
// second and third stop. Values at or below the bottom take the first stop, while values above the
// top, and NaN, come out black.
QColor gradientColour(double top, double bottom, const QList<QColor> &stops, double value)
{
    const qsizetype n = stops.size();
    if (n == 0)
        return QColor(QStringLiteral("black"));
    if (n == 1)
        return stops.first();
    if (value <= bottom)
        return stops.first();
    // A single stop has returned by now, so the divisor is at least 1.
    const double step = (top - bottom) / double(n - 1);
    for (qsizetype k = 1; k < n; ++k) {
        // The last band ends at the top itself: bottom + (n - 1) x step can round below it, and the
        // largest value would then fall off the scale.
        const double high = k == n - 1 ? top : bottom + double(k) * step;
        // Bands are tried from the bottom up, so a value exactly on a border belongs to the lower
        // band, where the blend comes out as the stop at that border.
        if (high >= value)
            return blendColours(bottom + double(k - 1) * step, high, stops[k - 1], stops[k], value);
    }
    return QColor(QStringLiteral("black"));
}

QColor blendColours(double lowPosition, double highPosition, const QColor &lowColour, const QColor &highColour,
                    double value)
{
    // Avoids dividing by zero for a band of no width.
    if (lowPosition == highPosition)
        return lowColour;
    const double slope = (value - lowPosition) / (highPosition - lowPosition);
    // Rounding can carry a component a hair outside 0 to 1, and a NaN position gives no number at
    // all; QColor would refuse either.
    const auto component = [slope](float low, float high) {
        const double mixed = double(low) + (double(high) - double(low)) * slope;
        return mixed >= 0.0 ? std::min(mixed, 1.0) : 0.0;
    };
    // The result is always opaque; the alpha of both input colours is ignored.
    return QColor::fromRgbF(float(component(lowColour.redF(), highColour.redF())),
                            float(component(lowColour.greenF(), highColour.greenF())),
                            float(component(lowColour.blueF(), highColour.blueF())), 1.0f);
}

QColor contrastingColour(const QColor &background, const QColor &onLight, const QColor &onDark)
{
    const double luma = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    return luma >= 0.5 ? onLight : onDark;
}
