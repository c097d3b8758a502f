#include "configenumlistmodel.h"

#include "configroot.h"
#include "propertysetter.h"

#include <google/protobuf/descriptor.h>

ConfigEnumListModel::ConfigEnumListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(this, &ConfigEnumListModel::nameChanged, this, &ConfigEnumListModel::findEnum);
    connect(this, &ConfigEnumListModel::rootChanged, this, &ConfigEnumListModel::findEnum);
}

bool ConfigEnumListModel::set_name(const QString &name)
{
    return assignAndNotify(this, m_name, name, &ConfigEnumListModel::nameChanged);
}

bool ConfigEnumListModel::set_root(ConfigRoot *root)
{
    return assignAndNotify(this, m_root, root, &ConfigEnumListModel::rootChanged);
}

void ConfigEnumListModel::findEnum()
{
    m_enum = nullptr;
    if (!m_name.isEmpty() && m_root && m_root->enumAnchor() && !m_root->packageName().isEmpty()) {
        const std::string fullName = (m_root->packageName() + QLatin1Char('.') + m_name).toStdString();
        m_enum = m_root->enumAnchor()->file()->pool()->FindEnumTypeByName(fullName);
    }
    beginResetModel();
    endResetModel();
}

int ConfigEnumListModel::rowCount(const QModelIndex &) const
{
    return m_enum ? m_enum->value_count() : 0;
}

QVariant ConfigEnumListModel::data(const QModelIndex &index, int role) const
{
    if (!m_enum || !index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0
        || index.row() >= m_enum->value_count())
        return {};
    const auto *value = m_enum->value(index.row());
    switch (role) {
    case NumberRole:
        return value->number();
    case TextRole:
        return humanizeEnumName(QString::fromStdString(value->name()));
    default:
        return {};
    }
}

QHash<int, QByteArray> ConfigEnumListModel::roleNames() const
{
    return {{NumberRole, QByteArrayLiteral("number")}, {TextRole, QByteArrayLiteral("text")}};
}

QString ConfigEnumListModel::humanizeEnumName(const QString &text)
{
    if (text.size() < 2)
        return text;
    QString result;
    result.reserve(text.size() * 2);
    result.append(text.at(0));
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar before = text.at(i - 1);
        if ((c.isUpper() && !before.isUpper()) || (c.isNumber() && !before.isNumber())
            || (c.isLetter() && before.isNumber()))
            result.append(QLatin1Char(' '));
        result.append(c);
    }
    return result;
}

QString ConfigEnumListModel::numberToText(int number) const
{
    if (!m_enum)
        return QString(QLatin1String(""));
    const auto *value = m_enum->FindValueByNumber(number);
    return value ? humanizeEnumName(QString::fromStdString(value->name())) : QString(QLatin1String(""));
}

int ConfigEnumListModel::textToNumber(const QString &text) const
{
    if (!m_enum)
        return -1;
    QString name = text;
    name.remove(QLatin1Char(' '));
    const auto *value = m_enum->FindValueByName(name.toStdString());
    return value ? value->number() : -1;
}
