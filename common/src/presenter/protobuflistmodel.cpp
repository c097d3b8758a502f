/*
 * Shows a repeated message field as rows without keeping pointers to its elements. setMessage
 * checks the field inside a model reset; rowCount and data then go through holder, which walks the
 * path from the root on each call. roleNames numbers the roles and fills the table that data uses
 * to turn a role back into a field name. The length property is a stored copy of the row count,
 * refreshed by setMessage and clear.
 */
#include "protobuflistmodel.h"

#include "propertysetter.h"
#include "protobufreflection.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

ProtobufListModel::ProtobufListModel(QObject *parent) : QAbstractListModel(parent) { }

void ProtobufListModel::setMessage(std::shared_ptr<Message> message, const char *repeatedFieldName)
{
    setMessage(std::move(message), QString(), repeatedFieldName);
}

void ProtobufListModel::setMessage(std::shared_ptr<Message> root, const QString &messagePath,
                                   const char *repeatedFieldName)
{
    beginResetModel();
    m_message = std::move(root);
    m_messagePath = messagePath;
    // Has to be cleared before holder() is called: holder compares the containing type of m_field
    // with the message it finds, so a field left from a previous message type would make it return
    // null.
    m_field = nullptr;
    m_reflection = nullptr;
    const Message *message = holder();
    if (message) {
        m_reflection = message->GetReflection();
        m_field = repeatedFieldName ? message->GetDescriptor()->FindFieldByName(repeatedFieldName) : nullptr;
    }
    // Only a repeated message field can be shown: reflection stops the program on anything else.
    if (!m_field || !m_field->is_repeated() || m_field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
        qWarning() << "Could not find repeated field:" << (repeatedFieldName ? repeatedFieldName : "");
        m_field = nullptr;
    }
    endResetModel();
    // Comes after the reset has ended, so a handler of lengthChanged meets a model that is ready
    // to be read.
    set_length(rowCount());
}

void ProtobufListModel::clear()
{
    beginResetModel();
    m_field = nullptr;
    m_reflection = nullptr;
    m_message.reset();
    m_messagePath.clear();
    set_length(0);
    endResetModel();
}

bool ProtobufListModel::set_length(int length)
{
    return assignAndNotify(this, m_length, length, &ProtobufListModel::lengthChanged);
}

const Message *ProtobufListModel::holder() const
{
    if (!m_message)
        return nullptr;
    const Message *message = readMessageByPath(m_message.get(), m_messagePath);
    // A field descriptor may only be used with messages of its own type, so a mismatch counts as
    // no message.
    if (message && m_field && m_field->containing_type() != message->GetDescriptor())
        return nullptr;
    return message;
}

int ProtobufListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    if (!m_field)
        return 0;
    return fieldSize(holder(), m_field);
}

QHash<int, QByteArray> ProtobufListModel::roleNames() const
{
    if (!m_message || !m_field)
        return {};
    m_roleFields.clear();
    QHash<int, QByteArray> names;
    const auto *elementType = m_field->message_type();
    // Repeated fields use up no number: for fields a, b (repeated) and c, a gets UserRole and c
    // gets UserRole + 1.
    int role = Qt::UserRole;
    for (int i = 0; i < elementType->field_count(); ++i) {
        const FieldDescriptor *field = elementType->field(i);
        if (field->is_repeated())
            continue;
        const QString name = QString::fromStdString(field->name());
        m_roleFields.insert(role, name);
        names.insert(role, name.toUtf8());
        ++role;
    }
    return names;
}

QVariant ProtobufListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_field || !m_reflection)
        return {};
    const Message *message = holder();
    if (!message || index.row() >= fieldSize(message, m_field))
        return {};
    // Called for its side effect of filling m_roleFields, in case data is asked for before any
    // view has fetched the role names.
    if (m_roleFields.isEmpty())
        roleNames();
    const QString name = m_roleFields.value(role);
    if (name.isEmpty())
        return {};
    const Message &element = m_reflection->GetRepeatedMessage(*message, m_field, index.row());
    const FieldDescriptor *field = element.GetDescriptor()->FindFieldByName(name.toStdString());
    return field ? fieldValue(&element, field) : QVariant();
}
