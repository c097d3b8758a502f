#include "protobufreflection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantList>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

bool belongsTo(const Message *message, const FieldDescriptor *field)
{
    return message && field && field->containing_type() == message->GetDescriptor();
}

QVariant messageAsHash(const Message &message)
{
    google::protobuf::util::JsonPrintOptions options;
    options.add_whitespace = true;
    std::string text;
    if (!google::protobuf::util::MessageToJsonString(message, &text, options).ok())
        return QVariantHash();
    return jsonToVariantHash(text);
}

QVariant bytesAsList(const std::string &bytes)
{
    QVariantList list;
    list.reserve(qsizetype(bytes.size()));
    for (unsigned char byte : bytes)
        list.append(int(byte));
    return list;
}

std::string listAsBytes(const QVariant &value)
{
    std::string bytes;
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

std::pair<QString, int> splitIndexedName(const QString &piece)
{
    if (piece.size() < 4 || !piece.contains(QLatin1Char('[')))
        return {QString(), 0};
    const qsizetype open = piece.lastIndexOf(QLatin1Char('['));
    const int index = piece.mid(open + 1, piece.size() - open - 2).toInt();
    return {piece.left(open), index};
}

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
        if (size < 1 || index < -size || index >= size)
            return {nullptr, 0};
        const int used = index < 0 ? index + size : index;
        return {reflection->MutableRepeatedMessage(message, field, used), used};
    }
    const FieldDescriptor *field = descriptor->FindFieldByName(piece.toStdString());
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return {nullptr, 0};
    return {reflection->MutableMessage(message, field), 0};
}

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
    switch (field->type()) {
    case FieldDescriptor::TYPE_DOUBLE:
        return one ? r->GetDouble(*message, field) : r->GetRepeatedDouble(*message, field, index);
    case FieldDescriptor::TYPE_FLOAT:
        return one ? r->GetFloat(*message, field) : r->GetRepeatedFloat(*message, field, index);
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_SINT64:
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
        return one ? bytesAsList(r->GetString(*message, field)) : QVariant();
    case FieldDescriptor::TYPE_MESSAGE:
        return messageAsHash(one ? r->GetMessage(*message, field) : r->GetRepeatedMessage(*message, field, index));
    case FieldDescriptor::TYPE_GROUP:
        return {};
    }
    return {};
}

const Message *readMessageByPath(const Message *message, const QString &path)
{
    if (path.isEmpty())
        return message;
    const Message *current = message;
    for (const QString &piece : path.split(QLatin1Char('.'))) {
        if (!current)
            return nullptr;
        const auto *reflection = current->GetReflection();
        const bool indexed = piece.contains(QLatin1Char('['));
        const auto [name, index] = indexed ? splitIndexedName(piece) : std::make_pair(piece, 0);
        const FieldDescriptor *field =
            name.isNull() ? nullptr : current->GetDescriptor()->FindFieldByName(name.toStdString());
        if (!field || field->is_repeated() != indexed || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            return nullptr;
        if (!indexed) {
            current = &reflection->GetMessage(*current, field);
            continue;
        }
        const int size = reflection->FieldSize(*current, field);
        if (size < 1 || index < -size || index >= size)
            return nullptr;
        current = &reflection->GetRepeatedMessage(*current, field, index < 0 ? index + size : index);
    }
    return current;
}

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
    if (!belongsTo(message, field) || !field->is_repeated() || index < 0 || index >= fieldSize(message, field))
        return {};
    return convertedValue(message, field, index);
}

int fieldSize(const Message *message, const FieldDescriptor *field)
{
    if (!belongsTo(message, field) || !field->is_repeated())
        return 0;
    return message->GetReflection()->FieldSize(*message, field);
}

void setFieldValue(Message *message, const FieldDescriptor *field, const QVariant &value)
{
    if (!belongsTo(message, field) || field->is_repeated())
        return;
    const auto *reflection = message->GetReflection();
    switch (field->type()) {
    case FieldDescriptor::TYPE_DOUBLE:
        reflection->SetDouble(message, field, value.toDouble());
        break;
    case FieldDescriptor::TYPE_FLOAT:
        reflection->SetFloat(message, field, value.toFloat());
        break;
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_SINT64:
        reflection->SetInt64(message, field, value.toLongLong());
        break;
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_FIXED64:
        reflection->SetUInt64(message, field, value.toULongLong());
        break;
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_SINT32:
        reflection->SetInt32(message, field, value.toInt());
        break;
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_FIXED32:
        reflection->SetUInt32(message, field, value.toUInt());
        break;
    case FieldDescriptor::TYPE_BOOL:
        reflection->SetBool(message, field, value.toBool());
        break;
    case FieldDescriptor::TYPE_STRING:
        reflection->SetString(message, field, value.toString().toStdString());
        break;
    case FieldDescriptor::TYPE_ENUM:
        reflection->SetEnumValue(message, field, value.toInt());
        break;
    case FieldDescriptor::TYPE_BYTES:
        reflection->SetString(message, field, listAsBytes(value));
        break;
    case FieldDescriptor::TYPE_MESSAGE:
    case FieldDescriptor::TYPE_GROUP:
        break;
    }
}

QVariantHash jsonToVariantHash(const std::string &text)
{
    if (text.empty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return document.isObject() ? document.object().toVariantHash() : QVariantHash();
}
