#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>

// The enumerations of one source (the channel database or the user's configuration), one row per
// enumeration in ascending order of identifier, with its values and their texts.
class EnumListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum EnumRole {
        EnumIdRole = Qt::UserRole + 1,
        ValuesRole = Qt::UserRole + 2,
        EnumNameRole = Qt::UserRole + 3,
    };
    Q_ENUM(EnumRole)

    // Value number to its text, for one enumeration.
    using ValueTexts = QMap<int, QString>;

    explicit EnumListModel(QObject *parent = nullptr);

    // Replaces the whole list: one row per key of values; a name or short texts that only the
    // other maps hold are ignored.
    void setEnums(const QMap<int, ValueTexts> &values, const QMap<int, QString> &names,
                  const QMap<int, ValueTexts> &shortTexts);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Entry
    {
        quint32 enumId = 0;
        QString enumName;
        ValueTexts values;
        ValueTexts shortTexts;
    };

    QList<Entry> m_entries;
};
