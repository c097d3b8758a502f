#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>

#include "configroot.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
class Reflection;
} // namespace google::protobuf

// One repeated field of a mounted configuration as rows, for QML views that show, count and
// select its elements: roles "path" (the element's path, for edits through the configuration
// presenter) and "modelData" (the whole element), then one role per field of the element type
// (a singular sub-message's fields as "field_subfield"). The model only reads; it follows the
// root's notifications.
class ConfigListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(ConfigRoot *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)

public:
    enum Role : int {
        PathRole = Qt::UserRole,
        ModelDataRole,
        FirstFieldRole,
    };

    explicit ConfigListModel(QObject *parent = nullptr);

    ConfigRoot *root() const { return m_root; }
    void setRoot(ConfigRoot *root);
    QString path() const { return m_path; }
    bool valid() const { return m_valid; }
    int length() const { return m_length; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    bool set_path(const QString &path);
    // The element field named `role` exactly (no "_" splitting), for fields whose own name holds
    // "_".
    QVariant value(const QString &role, int row) const;

signals:
    void pathChanged(const QString &path);
    void validChanged(bool valid);
    void lengthChanged(int length);
    void rootChanged(ConfigRoot *root);

protected:
    // Every change of rows' values goes out through here, so that a subclass that renumbers the
    // roles announces its own numbers.
    virtual void announceRowsChanged(int first, int last, const QList<int> &roles);
    // Called after each rebuild of the role table.
    virtual void roleTableRebuilt() const { }
    const QHash<int, QByteArray> &roleTable() const { return m_roleNames; }

private slots:
    void rootBeginInsertRows(const QString &path, int first, int last);
    void rootEndInsertRows(const QString &path);
    void rootBeginRemoveRows(const QString &path, int first, int last);
    void rootEndRemoveRows(const QString &path);
    void rootDataChanged(const QString &path);

private:
    void resolvePath();
    void clearResolution();
    void rebuildRoleNames() const;
    // False when the model cannot compare (no message mounted, or an empty path).
    bool relationOf(const QString &changedPath, int *relation) const;
    void refreshPathsAndLength();
    void checkLength();
    void rowLevelChange(const QString &changedPath);
    bool isResolved() const { return m_field != nullptr; }

    QString m_path;
    bool m_valid = false;
    int m_length = 0;
    google::protobuf::Message *m_parent = nullptr;
    const google::protobuf::FieldDescriptor *m_field = nullptr;
    const google::protobuf::Reflection *m_reflection = nullptr;
    mutable QHash<int, QByteArray> m_roleNames;
    QPointer<ConfigRoot> m_root;
    // The path with its negative indices as they stood at the last resolution.
    QString m_resolvedPath;
    // A begin announced to views whose end is still due.
    bool m_insertOpen = false;
    bool m_removeOpen = false;
};
