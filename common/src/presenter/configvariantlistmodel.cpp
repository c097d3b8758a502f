#include "configvariantlistmodel.h"

#include "configroot.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include <QDebug>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

ConfigVariantListModel::ConfigVariantListModel(QObject *parent) : QObject(parent)
{
    connect(this, &ConfigVariantListModel::pathChanged, this, &ConfigVariantListModel::reload);
}

void ConfigVariantListModel::setRoot(ConfigRoot *root)
{
    if (!followConfigRoot(this, m_root, root,
                          ConfigRootHandlers<ConfigVariantListModel>{
                              .messageChanged = &ConfigVariantListModel::reload,
                              .dataChanged = &ConfigVariantListModel::rootDataChanged,
                              .endInsertRows = &ConfigVariantListModel::rootEndInsertRows,
                              .endRemoveRows = &ConfigVariantListModel::rootEndRemoveRows,
                          }))
        return;
    emit rootChanged(root);
    reload();
}

bool ConfigVariantListModel::set_path(const QString &path)
{
    return assignAndNotify(this, m_path, path, &ConfigVariantListModel::pathChanged);
}

void ConfigVariantListModel::reload()
{
    if (m_path.isEmpty() || !m_root || !m_root->hasMessage()) {
        setValid(false);
        return;
    }
    const auto [parentPath, name] = splitFieldPath(m_path);
    const Message *parent = findMessageByPath(m_root->message(), parentPath);
    if (!parent) {
        setValid(false);
        return;
    }
    const FieldDescriptor *field = parent->GetDescriptor()->FindFieldByName(name.toStdString());
    if (!field || !field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
        qInfo() << "ConfigVariantListModel must point at a repeated field which is a message type";
        setValid(false);
        return;
    }
    const auto *reflection = parent->GetReflection();
    QVariantList list;
    const int size = reflection->FieldSize(*parent, field);
    list.reserve(size);
    for (int i = 0; i < size; ++i)
        list.append(singularFieldValues(reflection->GetRepeatedMessage(*parent, field, i)));
    assignAndNotify(this, m_list, list, &ConfigVariantListModel::listChanged);
    setValid(true);
}

void ConfigVariantListModel::setValid(bool valid)
{
    assignAndNotify(this, m_valid, valid, &ConfigVariantListModel::validChanged);
}

void ConfigVariantListModel::rootEndInsertRows(const QString &path)
{
    if (!m_path.isEmpty() && path.startsWith(m_path))
        reload();
}

void ConfigVariantListModel::rootEndRemoveRows(const QString &path)
{
    rootEndInsertRows(path);
}

void ConfigVariantListModel::rootDataChanged(const QString &path)
{
    rootEndInsertRows(path);
}
