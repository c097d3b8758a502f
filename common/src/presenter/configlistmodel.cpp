#include "configlistmodel.h"

#include "configroot.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include <QRegularExpression>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

bool isMessage(const FieldDescriptor *field)
{
    return field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
}

// A field of the element, by name; a repeated one reads as its first element.
QVariant readField(const Message &message, const QString &name)
{
    const FieldDescriptor *field = message.GetDescriptor()->FindFieldByName(name.toStdString());
    if (!field)
        return {};
    return field->is_repeated() ? repeatedFieldValue(&message, field, 0) : fieldValue(&message, field);
}

} // namespace

ConfigListModel::ConfigListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(this, &ConfigListModel::pathChanged, this, &ConfigListModel::resolvePath);
}

void ConfigListModel::setRoot(ConfigRoot *root)
{
    if (!followConfigRoot(this, m_root, root,
                          ConfigRootHandlers<ConfigListModel>{
                              .messageChanged = &ConfigListModel::resolvePath,
                              .dataChanged = &ConfigListModel::rootDataChanged,
                              .beginInsertRows = &ConfigListModel::rootBeginInsertRows,
                              .endInsertRows = &ConfigListModel::rootEndInsertRows,
                              .beginRemoveRows = &ConfigListModel::rootBeginRemoveRows,
                              .endRemoveRows = &ConfigListModel::rootEndRemoveRows,
                          }))
        return;
    emit rootChanged(root);
    resolvePath();
}

bool ConfigListModel::set_path(const QString &path)
{
    return assignAndNotify(this, m_path, path, &ConfigListModel::pathChanged);
}

void ConfigListModel::clearResolution()
{
    m_parent = nullptr;
    m_field = nullptr;
    m_reflection = nullptr;
    assignAndNotify(this, m_valid, false, &ConfigListModel::validChanged);
    assignAndNotify(this, m_length, 0, &ConfigListModel::lengthChanged);
}

void ConfigListModel::resolvePath()
{
    m_parent = nullptr;
    m_field = nullptr;
    m_reflection = nullptr;
    m_insertOpen = m_removeOpen = false;
    m_resolvedPath = m_path;
    if (!m_path.isEmpty() && m_root && m_root->hasMessage()) {
        Message *rootMessage = m_root->message();
        const auto [parentPath, last] = splitFieldPath(m_path);
        // The live parent, created where unset: the elements that later appends add go there.
        m_parent = findMessageByPath(rootMessage, parentPath);
        if (m_parent) {
            m_reflection = m_parent->GetReflection();
            m_field = m_parent->GetDescriptor()->FindFieldByName(last.toStdString());
        }
        if (!m_field || !m_field->is_repeated())
            clearResolution();
        m_resolvedPath = resolveAllNegativeIndices(rootMessage, m_path);
    } else {
        clearResolution();
    }
    rebuildRoleNames();
    beginResetModel();
    endResetModel();
    checkLength();
    assignAndNotify(this, m_valid, isResolved(), &ConfigListModel::validChanged);
}

void ConfigListModel::rebuildRoleNames() const
{
    m_roleNames.clear();
    if (isResolved()) {
        m_roleNames.insert(PathRole, QByteArrayLiteral("path"));
        m_roleNames.insert(ModelDataRole, QByteArrayLiteral("modelData"));
        if (isMessage(m_field)) {
            int role = FirstFieldRole;
            const auto *element = m_field->message_type();
            for (int i = 0; i < element->field_count(); ++i) {
                const FieldDescriptor *field = element->field(i);
                if (!isMessage(field)) {
                    m_roleNames.insert(role++, QByteArray::fromStdString(field->name()));
                } else if (!field->is_repeated()) {
                    const auto *sub = field->message_type();
                    for (int k = 0; k < sub->field_count(); ++k)
                        m_roleNames.insert(role++,
                                           QByteArray::fromStdString(field->name() + '_' + sub->field(k)->name()));
                }
            }
        }
    }
    roleTableRebuilt();
}

int ConfigListModel::rowCount(const QModelIndex &) const
{
    return isResolved() ? m_reflection->FieldSize(*m_parent, m_field) : 0;
}

QHash<int, QByteArray> ConfigListModel::roleNames() const
{
    rebuildRoleNames();
    return m_roleNames;
}

QVariant ConfigListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 || !isResolved())
        return {};
    const int row = index.row();
    if (role == PathRole)
        return QString(m_path + QLatin1Char('[') + QString::number(row) + QLatin1Char(']'));
    if (row >= rowCount())
        return {};
    if (role == ModelDataRole)
        return repeatedFieldValue(m_parent, m_field, row);
    if (!isMessage(m_field))
        return {};
    const auto name = m_roleNames.constFind(role);
    if (name == m_roleNames.constEnd())
        return {};
    const Message &element = m_reflection->GetRepeatedMessage(*m_parent, m_field, row);
    const QStringList pieces = QString::fromLatin1(*name).split(QLatin1Char('_'));
    if (pieces.size() == 1)
        return readField(element, pieces[0]);
    if (pieces.size() != 2)
        return {};
    const FieldDescriptor *sub = element.GetDescriptor()->FindFieldByName(pieces[0].toStdString());
    if (!sub || sub->is_repeated() || !isMessage(sub))
        return {};
    // Read as its defaults when unset: reading creates nothing.
    return readField(element.GetReflection()->GetMessage(element, sub), pieces[1]);
}

QVariant ConfigListModel::value(const QString &role, int row) const
{
    if (!isResolved() || !isMessage(m_field) || row < 0 || row >= rowCount())
        return {};
    return readField(m_reflection->GetRepeatedMessage(*m_parent, m_field, row), role);
}

void ConfigListModel::announceRowsChanged(int first, int last, const QList<int> &roles)
{
    emit dataChanged(index(first), index(last), roles);
}

bool ConfigListModel::relationOf(const QString &changedPath, int *relation) const
{
    if (!m_root || !m_root->hasMessage() || m_path.isEmpty())
        return false;
    *relation = int(changedPathRelation(m_root->message(), changedPath, m_resolvedPath));
    return true;
}

void ConfigListModel::rootBeginInsertRows(const QString &path, int first, int last)
{
    Q_ASSERT(!path.split('.').last().contains('['));
    int relation = 0;
    if (!m_valid || !relationOf(path, &relation) || PathRelation(relation) != PathRelation::Same)
        return;
    beginInsertRows(QModelIndex(), first, last);
    m_insertOpen = true;
}

void ConfigListModel::rootBeginRemoveRows(const QString &path, int first, int last)
{
    Q_ASSERT(!path.split('.').last().contains('['));
    int relation = 0;
    if (!m_valid || !relationOf(path, &relation) || PathRelation(relation) != PathRelation::Same)
        return;
    beginRemoveRows(QModelIndex(), first, last);
    m_removeOpen = true;
}

static bool isAncestorOrSame(PathRelation relation)
{
    return relation == PathRelation::Same || relation == PathRelation::Parent || relation == PathRelation::Grandparent
        || relation == PathRelation::Ancestor;
}

void ConfigListModel::rootEndInsertRows(const QString &path)
{
    Q_ASSERT(!path.split('.').last().contains('['));
    int relation = 0;
    if (!relationOf(path, &relation))
        return;
    // Only an end whose begin reached the views closes rows; any other end at or above the path
    // resolves afresh, which also keeps the views' begin and end paired.
    if (m_insertOpen && PathRelation(relation) == PathRelation::Same) {
        m_insertOpen = false;
        endInsertRows();
        refreshPathsAndLength();
    } else if (isAncestorOrSame(PathRelation(relation))) {
        resolvePath();
    }
}

void ConfigListModel::rootEndRemoveRows(const QString &path)
{
    Q_ASSERT(!path.split('.').last().contains('['));
    int relation = 0;
    if (!relationOf(path, &relation))
        return;
    if (m_removeOpen && PathRelation(relation) == PathRelation::Same) {
        m_removeOpen = false;
        endRemoveRows();
        refreshPathsAndLength();
    } else if (isAncestorOrSame(PathRelation(relation))) {
        resolvePath();
    }
}

void ConfigListModel::rootDataChanged(const QString &path)
{
    int relation = 0;
    if (!relationOf(path, &relation))
        return;
    const auto r = PathRelation(relation);
    if (r == PathRelation::Sibling || r == PathRelation::Descendant || r == PathRelation::Unrelated)
        return;
    if (!m_valid || r == PathRelation::Parent || r == PathRelation::Grandparent || r == PathRelation::Ancestor) {
        resolvePath();
        return;
    }
    if (r == PathRelation::Same) {
        if (rowCount() > 0)
            announceRowsChanged(0, rowCount() - 1, {});
        return;
    }
    rowLevelChange(path);
}

void ConfigListModel::rowLevelChange(const QString &changedPath)
{
    const int count = rowCount();
    if (count == 0)
        return;
    // Stripped from the rewritten path in the form the model resolved its own, so "[-1]" in
    // either counts the same.
    QString rest = resolveAllNegativeIndices(m_root->message(), changedPath);
    rest.remove(m_resolvedPath);
    const QRegularExpressionMatch match = elementFieldPattern().match(rest);
    int row = match.hasMatch() ? match.captured(1).toInt() : 0;
    const QByteArray roleName = match.hasMatch()
        ? match.captured(2).replace(QLatin1Char('.'), QLatin1Char('_')).toLatin1()
        : QByteArray();
    if (row < 0)
        row += count;
    if (row < 0)
        return;
    const int role = m_roleNames.key(roleName, -1);
    if (role < 0 || roleName.isEmpty() || row >= count)
        announceRowsChanged(0, count - 1, {});
    else
        announceRowsChanged(row, row, {role});
    checkLength();
}

void ConfigListModel::refreshPathsAndLength()
{
    if (const int count = rowCount(); count > 0)
        announceRowsChanged(0, count - 1, {PathRole});
    checkLength();
}

void ConfigListModel::checkLength()
{
    assignAndNotify(this, m_length, rowCount(), &ConfigListModel::lengthChanged);
}
