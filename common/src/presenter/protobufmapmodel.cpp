/*
 * Copies the singular non-message fields of a message into a QML property map and writes QML edits
 * back. setMessage fills the keys from a read-only lookup; an edit arrives in
 * modifyProtobufObject, which finds the message again by its path, stores the value and emits
 * userEdited with the root message.
 */
#include "protobufmapmodel.h"

#include "propertysetter.h"
#include "protobufreflection.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

ProtobufMapModel::ProtobufMapModel(QObject *parent) : QQmlPropertyMap(this, parent)
{
    // QQmlPropertyMap emits valueChanged for writes from QML but not for insert(), so filling the
    // map in setMessage does not come back here as an edit.
    connect(this, &QQmlPropertyMap::valueChanged, this, &ProtobufMapModel::modifyProtobufObject);
}

bool ProtobufMapModel::set_data(QQmlPropertyMap *data)
{
    return assignAndNotify(this, m_data, data, &ProtobufMapModel::dataChanged);
}

bool ProtobufMapModel::set_valid(bool valid)
{
    return assignAndNotify(this, m_valid, valid, &ProtobufMapModel::validChanged);
}

void ProtobufMapModel::setMessage(std::shared_ptr<Message> message)
{
    setMessage(std::move(message), QString());
}

void ProtobufMapModel::setMessage(std::shared_ptr<Message> root, const QString &messagePath)
{
    m_message = std::move(root);
    m_messagePath = messagePath;
    const Message *message = m_message ? readMessageByPath(m_message.get(), m_messagePath) : nullptr;
    if (!message) {
        // The keys keep their earlier values; only valid tells that they no longer stand for a
        // message.
        set_valid(false);
        return;
    }
    const auto *descriptor = message->GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor *field = descriptor->field(i);
        if (field->is_repeated() || field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        insert(QString::fromStdString(field->name()), fieldValue(message, field));
    }
    set_valid(true);
}

Message *ProtobufMapModel::target() const
{
    // Unlike the read-only lookup in setMessage, this one creates unset sub-messages along the
    // path, so it is kept for writes.
    return m_message ? findMessageByPath(m_message.get(), m_messagePath) : nullptr;
}

void ProtobufMapModel::modifyProtobufObject(const QString &key, const QVariant &value)
{
    if (!m_message)
        return;
    Message *message = target();
    if (!message) {
        qWarning().noquote() << "ProtobufMapModel: no message at" << m_messagePath << "for" << key;
        return;
    }
    const FieldDescriptor *field = message->GetDescriptor()->FindFieldByName(key.toStdString());
    // Only the keys this map was given stand for fields; anything else would need other setters.
    if (!field || field->is_repeated() || field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        qWarning().noquote() << "Could not find field: " + key;
        return;
    }
    setFieldValue(message, field, value);
    emit userEdited(m_message);
}
