#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include "configroot.h"

namespace google::protobuf {
class EnumDescriptor;
} // namespace google::protobuf

// The values of one enumeration of the configuration schema, for combo boxes: a row per value in
// schema order with its number and a readable text ("Periodic10Hz" shows as "Periodic 10 Hz").
// Only the schema is read, so it works whether or not a configuration is mounted.
class ConfigEnumListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged)
    Q_PROPERTY(ConfigRoot *root READ root WRITE set_root NOTIFY rootChanged)

public:
    enum Role : int {
        NumberRole = Qt::UserRole,
        TextRole,
    };

    explicit ConfigEnumListModel(QObject *parent = nullptr);

    QString name() const { return m_name; }
    ConfigRoot *root() const { return m_root; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A space before each capital that follows a non-capital, each run of digits, and each letter
    // that follows a digit: "SetLED9" gives "Set LED 9", "XYPlot" stays.
    static QString humanizeEnumName(const QString &text);

public slots:
    bool set_name(const QString &name);
    bool set_root(ConfigRoot *root);
    // Empty for a number no value has, or without an enumeration.
    QString numberToText(int number) const;
    // Spaces dropped, then the schema's value name exactly; -1 when none matches.
    int textToNumber(const QString &text) const;

signals:
    void nameChanged(const QString &name);
    void rootChanged(ConfigRoot *root);

private:
    void findEnum();

    QString m_name;
    QPointer<ConfigRoot> m_root;
    const google::protobuf::EnumDescriptor *m_enum = nullptr;
};
