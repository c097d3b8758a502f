/*
 * Finds one element of a repeated message field by its key and publishes its fields as a property
 * map for QML. A new path, key field, key or mounted message leads to resolve(), which finds the
 * field, and from there through pathResolved to lookUp(), which walks the elements. The two steps
 * share the message, field and reflection pointers, which are found again on each pass. clear() is
 * the exit both take when the field cannot be used.
 */
#include "configmapmodel.h"

#include "configroot.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include <QDebug>
#include <QQmlPropertyMap>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

ConfigMapModel::ConfigMapModel(QObject *parent) : QObject(parent)
{
    connect(this, &ConfigMapModel::pathChanged, this, &ConfigMapModel::resolve);
    connect(this, &ConfigMapModel::keyChanged, this, &ConfigMapModel::resolve);
    connect(this, &ConfigMapModel::keyFieldChanged, this, &ConfigMapModel::resolve);
    // A connection within one object runs directly, so lookUp() has finished by the time the emit
    // in resolve() returns.
    connect(this, &ConfigMapModel::pathResolved, this, &ConfigMapModel::lookUp);
}

void ConfigMapModel::setRoot(ConfigRoot *root)
{
    // False means that this root is already followed: its connections stand, and nothing has to be
    // looked up again.
    if (!followConfigRoot(this, m_root, root,
                          ConfigRootHandlers<ConfigMapModel>{
                              .messageChanged = &ConfigMapModel::resolve,
                              .dataChanged = &ConfigMapModel::rootDataChanged,
                              .beginInsertRows = &ConfigMapModel::rootBeginInsertRows,
                              .endInsertRows = &ConfigMapModel::rootEndInsertRows,
                              .beginRemoveRows = &ConfigMapModel::rootBeginRemoveRows,
                              .endRemoveRows = &ConfigMapModel::rootEndRemoveRows,
                          }))
        return;
    emit rootChanged(root);
    resolve();
}

bool ConfigMapModel::set_path(const QString &path)
{
    return assignAndNotify(this, m_path, path, &ConfigMapModel::pathChanged);
}

bool ConfigMapModel::set_keyField(const QString &keyField)
{
    return assignAndNotify(this, m_keyField, keyField, &ConfigMapModel::keyFieldChanged);
}

bool ConfigMapModel::set_key(const QVariant &key)
{
    return assignAndNotify(this, m_key, key, &ConfigMapModel::keyChanged);
}

bool ConfigMapModel::set_data(QQmlPropertyMap *data)
{
    return assignAndNotify(this, m_data, data, &ConfigMapModel::dataChanged);
}

void ConfigMapModel::resolve()
{
    if (m_path.isEmpty() || !m_root || !m_root->hasMessage()) {
        clear();
        return;
    }
    // The last segment names the field and the rest names the message that holds it: "a.items"
    // gives "a" and "items".
    const auto [parentPath, name] = splitFieldPath(m_path);
    m_message = findMessageByPath(m_root->message(), parentPath);
    if (!m_message) {
        clear();
        return;
    }
    m_reflection = m_message->GetReflection();
    m_field = m_message->GetDescriptor()->FindFieldByName(name.toStdString());
    if (m_field)
        emit pathResolved();
    else
        clear();
}

void ConfigMapModel::lookUp()
{
    if (!m_field || !m_message || !m_reflection) {
        clear();
        return;
    }
    if (!m_field->is_repeated()) {
        qInfo() << "ConfigMapModel must point at a repeated field";
        clear();
        return;
    }
    // Only a list of messages has fields to match. A list of numbers or texts gets a null key
    // field here and ends like an unknown key name.
    const FieldDescriptor *keyField = m_field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE
        ? m_field->message_type()->FindFieldByName(m_keyField.toStdString())
        : nullptr;
    if (!keyField) {
        qInfo() << "Failed to get key field descriptor, invalid key name?";
        clear();
        return;
    }
    const int size = m_reflection->FieldSize(*m_message, m_field);
    // The length counts the whole list, and is published even if no element has the key.
    setLength(size);
    bool found = false;
    // The search ends at the first match, so with duplicate keys the element with the lowest index
    // is shown.
    for (int i = 0; i < size && !found; ++i) {
        const Message &element = m_reflection->GetRepeatedMessage(*m_message, m_field, i);
        if (fieldValue(&element, keyField) != m_key)
            continue;
        found = true;
        // Having this model as parent is also the mark by which a later lookup knows the map as
        // its own to delete.
        auto *map = new QQmlPropertyMap(this);
        const QVariantMap values = singularFieldValues(element);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            map->insert(it.key(), it.value());
        // Bindings may still hold the old map; a map that someone else set is theirs to delete.
        if (m_data && m_data->parent() == this)
            m_data->deleteLater();
        m_data = map;
        emit dataChanged(m_data);
        setValid(true);
        // The index found is appended to the path as it was set: a match at i = 2 under "items"
        // gives "items[2]".
        setDataPath(QStringLiteral("%1[%2]").arg(m_path).arg(i));
    }
    // An empty list never enters the loop and so reports the key as missing too.
    setMissingKey(!found);
}

// Leaves m_data alone, so bindings keep the last map; the valid flag tells them that it no longer
// stands for an element.
void ConfigMapModel::clear()
{
    m_message = nullptr;
    m_reflection = nullptr;
    m_field = nullptr;
    setValid(false);
    setDataPath(QString());
    // Without a usable list there is nowhere to append an element, so the key does not count as
    // missing.
    setMissingKey(false);
    setLength(0);
}

// Nothing to prepare before rows move: the lookup reads the list once the change is complete.
void ConfigMapModel::rootBeginInsertRows(const QString &, int, int) { }

void ConfigMapModel::rootBeginRemoveRows(const QString &, int, int) { }

void ConfigMapModel::followChange(const QString &path)
{
    // Resolved afresh every time: protobuf hands a removed element to the next append, so a
    // parent kept from before could now be another element.
    if (!m_path.isEmpty() && path.startsWith(m_path))
        resolve();
}

void ConfigMapModel::rootEndInsertRows(const QString &path)
{
    followChange(path);
}

void ConfigMapModel::rootEndRemoveRows(const QString &path)
{
    followChange(path);
}

void ConfigMapModel::rootDataChanged(const QString &path)
{
    followChange(path);
}

void ConfigMapModel::setValid(bool valid)
{
    assignAndNotify(this, m_valid, valid, &ConfigMapModel::validChanged);
}

void ConfigMapModel::setDataPath(const QString &dataPath)
{
    assignAndNotify(this, m_dataPath, dataPath, &ConfigMapModel::dataPathChanged);
}

void ConfigMapModel::setLength(int length)
{
    assignAndNotify(this, m_length, length, &ConfigMapModel::lengthChanged);
}

void ConfigMapModel::setMissingKey(bool missingKey)
{
    assignAndNotify(this, m_missingKey, missingKey, &ConfigMapModel::missingKeyChanged);
}
