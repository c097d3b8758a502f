#include "configfieldlistmodel.h"

#include "configroot.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include <QDebug>
#include <QRegularExpression>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::Message;

ConfigFieldListModel::ConfigFieldListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(this, &ConfigFieldListModel::pathChanged, this, &ConfigFieldListModel::resolvePath);
}

void ConfigFieldListModel::setRoot(ConfigRoot *root)
{
    if (!followConfigRoot(this, m_root, root,
                          ConfigRootHandlers<ConfigFieldListModel>{
                              .messageChanged = &ConfigFieldListModel::resolvePath,
                              .dataChanged = &ConfigFieldListModel::rootDataChanged,
                              .beginInsertRows = &ConfigFieldListModel::rootBeginInsertRows,
                              .endInsertRows = &ConfigFieldListModel::rootEndInsertRows,
                              .beginRemoveRows = &ConfigFieldListModel::rootBeginRemoveRows,
                              .endRemoveRows = &ConfigFieldListModel::rootEndRemoveRows,
                          }))
        return;
    emit rootChanged(root);
    resolvePath();
}

bool ConfigFieldListModel::set_path(const QString &path)
{
    return assignAndNotify(this, m_path, path, &ConfigFieldListModel::pathChanged);
}

void ConfigFieldListModel::clearResolution()
{
    m_parent = nullptr;
    m_field = nullptr;
    m_reflection = nullptr;
    if (m_valid) {
        m_valid = false;
        emit validChanged(false);
    }
}

void ConfigFieldListModel::resolvePath()
{
    m_insertOpen = m_removeOpen = false;
    m_resolvedPath = m_path;
    beginResetModel();
    if (m_path.isEmpty() || !m_root || !m_root->hasMessage()) {
        clearResolution();
    } else {
        const auto [parentPath, name] = splitFieldPath(m_path);
        // The live parent, created where unset, as the presenter's appends create it: rows
        // appended later land in this very message.
        m_parent = findMessageByPath(m_root->message(), parentPath);
        m_field = m_parent ? m_parent->GetDescriptor()->FindFieldByName(name.toStdString()) : nullptr;
        if (m_field && m_field->is_repeated()) {
            m_reflection = m_parent->GetReflection();
            m_resolvedPath = resolveAllNegativeIndices(m_root->message(), m_path);
        } else {
            clearResolution();
        }
    }
    endResetModel();
    assignAndNotify(this, m_valid, m_field != nullptr, &ConfigFieldListModel::validChanged);
}

int ConfigFieldListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_field)
        return 0;
    return m_reflection->FieldSize(*m_parent, m_field);
}

QVariant ConfigFieldListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 || !m_field
        || role != Qt::DisplayRole)
        return {};
    return repeatedFieldValue(m_parent, m_field, index.row());
}

PathRelation ConfigFieldListModel::relationOf(const QString &changedPath) const
{
    if (!m_root || !m_root->hasMessage() || m_path.isEmpty() || changedPath.isEmpty())
        return PathRelation::Unrelated;
    return changedPathRelation(m_root->message(), changedPath, m_resolvedPath);
}

static bool isAbove(PathRelation relation)
{
    return relation == PathRelation::Parent || relation == PathRelation::Grandparent
        || relation == PathRelation::Ancestor;
}

void ConfigFieldListModel::rootBeginInsertRows(const QString &path, int first, int last)
{
    if (path != m_path || !m_field)
        return;
    qInfo() << "ConfigFieldListModel::rootBeginInsertRows" << first << last;
    beginInsertRows(QModelIndex(), first, last);
    m_insertOpen = true;
}

void ConfigFieldListModel::rootEndInsertRows(const QString &path)
{
    if (path == m_path && m_insertOpen) {
        m_insertOpen = false;
        endInsertRows();
    } else if (const PathRelation relation = relationOf(path); relation == PathRelation::Same || isAbove(relation)) {
        // Rows of this very field announced under another spelling ("[-1]") were not passed on:
        // the views learn the new length from a reset.
        resolvePath();
    }
}

void ConfigFieldListModel::rootBeginRemoveRows(const QString &path, int first, int last)
{
    if (path != m_path || !m_field)
        return;
    beginRemoveRows(QModelIndex(), first, last);
    m_removeOpen = true;
}

void ConfigFieldListModel::rootEndRemoveRows(const QString &path)
{
    if (path == m_path && m_removeOpen) {
        m_removeOpen = false;
        endRemoveRows();
    } else if (const PathRelation relation = relationOf(path); relation == PathRelation::Same || isAbove(relation)) {
        resolvePath();
    }
}

void ConfigFieldListModel::rootDataChanged(const QString &path)
{
    const PathRelation relation = relationOf(path);
    // A change above the field may have replaced, resized or moved the message that holds it.
    if (isAbove(relation)) {
        resolvePath();
        return;
    }
    const int count = rowCount();
    if (m_path.isEmpty() || count == 0)
        return;
    if (!path.startsWith(m_path)) {
        // The field's own elements under another spelling ("[-1]"): which one is not told.
        if (relation != PathRelation::Unrelated && relation != PathRelation::Sibling)
            emit dataChanged(index(0), index(count - 1), {Qt::DisplayRole});
        return;
    }
    qInfo() << "ConfigFieldListModel::rootDataChanged" << path;
    QString rest = path;
    rest.remove(m_path);
    const QRegularExpressionMatch match = elementFieldPattern().match(rest);
    bool read = false;
    int row = match.captured(1).toInt(&read);
    if (read && row < 0) {
        row += count;
        if (row < 0)
            return;
    }
    if (read && row < count)
        emit dataChanged(index(row), index(row), {Qt::DisplayRole});
    else
        emit dataChanged(index(0), index(count - 1), {Qt::DisplayRole});
}
