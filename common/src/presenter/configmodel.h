#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "configroot.h"
#include <QQmlPropertyMap>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// The fields of one message of a mounted configuration as a map of named values for QML
// bindings ("data.name", "data.table_columnCount"). The map is a snapshot, rebuilt as a new object
// whenever the configuration changes at, just below or above the path; the model never writes
// the configuration: views edit through the configuration presenter.
class ConfigModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConfigRoot *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(QQmlPropertyMap *data READ data WRITE set_data NOTIFY dataChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

public:
    explicit ConfigModel(QObject *parent = nullptr);

    ConfigRoot *root() const { return m_root; }
    void setRoot(ConfigRoot *root);
    QString path() const { return m_path; }
    QQmlPropertyMap *data() const { return m_data; }
    bool valid() const { return m_valid; }

public slots:
    bool set_path(const QString &path);
    bool set_data(QQmlPropertyMap *data);

signals:
    void pathChanged(const QString &path);
    void dataChanged(QQmlPropertyMap *data);
    void validChanged(bool valid);
    void rootChanged(ConfigRoot *root);

private slots:
    void rootEndInsertRows(const QString &path);
    void rootEndRemoveRows(const QString &path);
    void rootDataChanged(const QString &path);

private:
    void resolveAndRebuild();
    void resolve();
    void rebuild();
    void invalidate();
    void rowsChanged(const QString &path);
    bool showsAsKey(const QString &fieldName) const;
    // Null when the model cannot compare (no message, or its path is empty).
    bool relationOf(const QString &changedPath, int *relation) const;

    QString m_path;
    QQmlPropertyMap *m_data = nullptr;
    bool m_valid = false;
    google::protobuf::Message *m_message = nullptr;
    const google::protobuf::Descriptor *m_descriptor = nullptr;
    QPointer<ConfigRoot> m_root;
    // The path with its negative indices as they stood when the message was last found: the
    // element shown, whatever "[-1]" names after a later append.
    QString m_resolvedPath;
};
