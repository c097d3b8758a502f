/*
 * Turns one configuration message into a map of named values for QML. A new path, root or mounted
 * message runs resolve(), which finds the message, and then rebuild(), which copies its fields
 * into a fresh map. Row and data signals first have their path compared with the resolved path,
 * and rebuild only when the change can affect a key of the map. Which keys exist is decided in
 * insertFields(), and showsAsKey() and the relation lists below have to agree with it.
 */
#include "configmodel.h"

#include "configroot.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include <QQmlPropertyMap>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

ConfigModel::ConfigModel(QObject *parent) : QObject(parent)
{
    connect(this, &ConfigModel::pathChanged, this, &ConfigModel::resolveAndRebuild);
}

void ConfigModel::setRoot(ConfigRoot *root)
{
    // The signals sent before a change are not followed: the map is a copy and stays readable
    // while rows move.
    if (!followConfigRoot(this, m_root, root,
                          ConfigRootHandlers<ConfigModel>{
                              .messageChanged = &ConfigModel::resolveAndRebuild,
                              .dataChanged = &ConfigModel::rootDataChanged,
                              .endInsertRows = &ConfigModel::rootEndInsertRows,
                              .endRemoveRows = &ConfigModel::rootEndRemoveRows,
                          }))
        return;
    emit rootChanged(root);
    resolveAndRebuild();
}

bool ConfigModel::set_path(const QString &path)
{
    return assignAndNotify(this, m_path, path, &ConfigModel::pathChanged);
}

bool ConfigModel::set_data(QQmlPropertyMap *data)
{
    return assignAndNotify(this, m_data, data, &ConfigModel::dataChanged);
}

void ConfigModel::resolveAndRebuild()
{
    // The order matters, as rebuild() reads the pointers that resolve() sets. When nothing was
    // found, rebuild() merely invalidates again, which emits no second signal.
    resolve();
    rebuild();
}

void ConfigModel::resolve()
{
    if (!m_root || !m_root->hasMessage()) {
        invalidate();
        return;
    }
    Message *rootMessage = m_root->message();
    // An empty path and "/" both stand for the whole mounted message.
    const bool whole = m_path.isEmpty() || m_path == QLatin1String("/");
    // Also while the path does not resolve: an append at or above it may make it resolve.
    m_resolvedPath = whole ? m_path : resolveAllNegativeIndices(rootMessage, m_path);
    Message *message = whole ? rootMessage : findMessageByPath(rootMessage, m_path);
    if (!message) {
        invalidate();
        return;
    }
    m_message = message;
    m_descriptor = message->GetDescriptor();
}

// The last map stays in m_data, so bindings keep reading old values; validChanged tells them that
// these are out of date.
void ConfigModel::invalidate()
{
    m_message = nullptr;
    m_descriptor = nullptr;
    if (m_valid) {
        m_valid = false;
        emit validChanged(false);
    }
}

// Keys in declaration order; a singular sub-message is read through its own fields, so that a
// binding finds "table_columnCount" without walking a hash.
static void insertFields(QQmlPropertyMap *map, const Message &message)
{
    const auto *descriptor = message.GetDescriptor();
    const auto *reflection = message.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor *field = descriptor->field(i);
        const QString name = QString::fromStdString(field->name());
        const bool isMessage = field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
        // Lists of numbers or texts become one key each. Lists of messages are left out here, so
        // row changes in them need no rebuild.
        if (field->is_repeated()) {
            if (!isMessage)
                map->insert(name, fieldValue(&message, field));
            continue;
        }
        if (!isMessage) {
            map->insert(name, fieldValue(&message, field));
            continue;
        }
        // Read as its defaults when unset: looking creates nothing.
        const Message &sub = reflection->GetMessage(message, field);
        const auto *subDescriptor = sub.GetDescriptor();
        for (int k = 0; k < subDescriptor->field_count(); ++k) {
            const FieldDescriptor *subField = subDescriptor->field(k);
            // Lists inside a sub-message get no key, whatever their element type.
            if (subField->is_repeated())
                continue;
            map->insert(name + QLatin1Char('_') + QString::fromStdString(subField->name()), fieldValue(&sub, subField));
        }
    }
}

void ConfigModel::rebuild()
{
    if (!m_message || !m_descriptor) {
        invalidate();
        return;
    }
    // The parent set here is what the ownership test below recognises when this map is replaced in
    // turn.
    auto *map = new QQmlPropertyMap(this);
    insertFields(map, *m_message);
    // Bindings may still hold the old map while they re-evaluate; a map that someone else set is
    // theirs to delete.
    if (m_data && m_data->parent() == this)
        m_data->deleteLater();
    m_data = map;
    emit dataChanged(m_data);
    // Announced after the new map is in place, so a slot that reacts to validChanged(true) already
    // reads the new values.
    if (!m_valid) {
        m_valid = true;
        emit validChanged(true);
    }
}

// Hands the relation over as an int, which callers cast back to PathRelation; the class
// declaration thus does without that type. On false the output is left untouched.
bool ConfigModel::relationOf(const QString &changedPath, int *relation) const
{
    if (!m_root || !m_root->hasMessage() || m_path.isEmpty())
        return false;
    *relation = int(changedPathRelation(m_root->message(), changedPath, m_resolvedPath));
    return true;
}

void ConfigModel::rowsChanged(const QString &path)
{
    // Row signals name the list itself and not an element: "a[1].items" is accepted,
    // "a[1].items[2]" is not.
    Q_ASSERT(!path.split('.').last().contains('['));
    int relation = 0;
    if (!relationOf(path, &relation))
        return;
    switch (PathRelation(relation)) {
    case PathRelation::Same:
    case PathRelation::Parent:
    case PathRelation::Grandparent:
    case PathRelation::Ancestor:
        // Rows added or removed at or above the message can shift it or put another element in its
        // place, so it is looked up again.
        resolveAndRebuild();
        break;
    case PathRelation::Child:
        // A list of numbers or texts of the message is one of the map's keys.
        if (showsAsKey(splitFieldPath(path).second))
            resolveAndRebuild();
        break;
    // Rows of lists deeper down, such as one inside a sub-message, have no key in the map.
    default:
        break;
    }
}

// The same test by which insertFields() gives a repeated field a key; change both together.
// Without a resolved message no field counts.
bool ConfigModel::showsAsKey(const QString &fieldName) const
{
    const FieldDescriptor *field = m_descriptor ? m_descriptor->FindFieldByName(fieldName.toStdString()) : nullptr;
    return field && field->is_repeated() && field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE;
}

void ConfigModel::rootEndInsertRows(const QString &path)
{
    rowsChanged(path);
}

void ConfigModel::rootEndRemoveRows(const QString &path)
{
    rowsChanged(path);
}

void ConfigModel::rootDataChanged(const QString &path)
{
    int relation = 0;
    if (!relationOf(path, &relation))
        return;
    switch (PathRelation(relation)) {
    case PathRelation::Same:
    case PathRelation::Child:
    // Fields of a sub-message are keys as well ("table_columnCount"), so an edit two levels down
    // changes the map.
    case PathRelation::Grandchild:
    case PathRelation::Parent:
    case PathRelation::Grandparent:
    case PathRelation::Ancestor:
        resolveAndRebuild();
        break;
    default:
        break;
    }
}
