#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include "configroot.h"
#include "protobufreflection.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
class Reflection;
} // namespace google::protobuf

// The elements of one repeated field of a mounted configuration as a plain list, each element's
// value in the display role: the table editor's column and row breakpoints. It only reads; it
// follows the root's notifications for its own field by the text of their paths, and resolves
// afresh when anything above the field changes, since the message holding the field may then be
// another one (a removed element is kept for reuse by the next append).
class ConfigFieldListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(ConfigRoot *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

public:
    explicit ConfigFieldListModel(QObject *parent = nullptr);

    ConfigRoot *root() const { return m_root; }
    void setRoot(ConfigRoot *root);
    QString path() const { return m_path; }
    bool valid() const { return m_valid; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    bool set_path(const QString &path);

signals:
    void pathChanged(const QString &path);
    void validChanged(bool valid);
    void rootChanged(ConfigRoot *root);

private slots:
    void rootBeginInsertRows(const QString &path, int first, int last);
    void rootEndInsertRows(const QString &path);
    void rootBeginRemoveRows(const QString &path, int first, int last);
    void rootEndRemoveRows(const QString &path);
    void rootDataChanged(const QString &path);

private:
    void resolvePath();
    void clearResolution();
    PathRelation relationOf(const QString &changedPath) const;

    QString m_path;
    bool m_valid = false;
    google::protobuf::Message *m_parent = nullptr;
    const google::protobuf::FieldDescriptor *m_field = nullptr;
    const google::protobuf::Reflection *m_reflection = nullptr;
    QPointer<ConfigRoot> m_root;
    // The path with its negative indices as they stood at the last resolution, for telling
    // changes above it.
    QString m_resolvedPath;
    // A begin passed on to views whose end is still due.
    bool m_insertOpen = false;
    bool m_removeOpen = false;
};
