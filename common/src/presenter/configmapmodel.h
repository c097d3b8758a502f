/*
 * Declares a QObject that shows one keyed element of a list to QML. Path, key field and key are
 * the inputs; the map, its path, the length and the two flags are the results, recomputed when an
 * input or the followed root changes. The private slots take the root's signals, and the private
 * setters publish the results.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "configroot.h"
#include <QQmlPropertyMap>

namespace google::protobuf {
class FieldDescriptor;
class Message;
class Reflection;
} // namespace google::protobuf

// A repeated message field of a mounted configuration used as a map: the first element whose
// `keyField` equals `key` is shown in `data`, with its path in `dataPath` for edits through the
// configuration presenter, and `missingKey` tells a view to append an element with that key
// first. The model only reads.
class ConfigMapModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConfigRoot *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(QString keyField READ keyField WRITE set_keyField NOTIFY keyFieldChanged)
    Q_PROPERTY(QVariant key READ key WRITE set_key NOTIFY keyChanged)
    Q_PROPERTY(QQmlPropertyMap *data READ data WRITE set_data NOTIFY dataChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(QString dataPath READ dataPath NOTIFY dataPathChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
    Q_PROPERTY(bool missingKey READ missingKey NOTIFY missingKeyChanged)

public:
    explicit ConfigMapModel(QObject *parent = nullptr);

    ConfigRoot *root() const { return m_root; }
    void setRoot(ConfigRoot *root);
    QString path() const { return m_path; }
    QString keyField() const { return m_keyField; }
    QVariant key() const { return m_key; }
    // May be null until a first match, and is replaced by a new object on each successful lookup,
    // so callers should not keep the pointer.
    QQmlPropertyMap *data() const { return m_data; }
    bool valid() const { return m_valid; }
    QString dataPath() const { return m_dataPath; }
    int length() const { return m_length; }
    bool missingKey() const { return m_missingKey; }

public slots:
    bool set_path(const QString &path);
    bool set_keyField(const QString &keyField);
    bool set_key(const QVariant &key);
    // The map set here is shown until the next match replaces it; it is deleted by this model only
    // if this model is its parent.
    bool set_data(QQmlPropertyMap *data);

signals:
    void pathChanged(const QString &path);
    void keyFieldChanged(const QString &keyField);
    void keyChanged(const QVariant &key);
    void dataChanged(QQmlPropertyMap *data);
    void validChanged(bool valid);
    void dataPathChanged(const QString &dataPath);
    void lengthChanged(int length);
    void missingKeyChanged(bool missingKey);
    void rootChanged(ConfigRoot *root);
    // Links resolve() to lookUp(); emitted once the field has been found, before its type is
    // checked.
    void pathResolved();

private slots:
    void rootBeginInsertRows(const QString &path, int first, int last);
    void rootEndInsertRows(const QString &path);
    void rootBeginRemoveRows(const QString &path, int first, int last);
    void rootEndRemoveRows(const QString &path);
    void rootDataChanged(const QString &path);

private:
    void resolve();
    void lookUp();
    void clear();
    // Looks up again when the changed path begins with this model's path: "items[2].name" does so
    // for "items".
    void followChange(const QString &path);
    void setValid(bool valid);
    void setDataPath(const QString &dataPath);
    void setLength(int length);
    void setMissingKey(bool missingKey);

    QString m_path;
    QString m_keyField;
    QVariant m_key;
    QQmlPropertyMap *m_data = nullptr;
    bool m_valid = false;
    QString m_dataPath;
    int m_length = 0;
    bool m_missingKey = false;
    // Points into the root's message without owning it, as found by the last resolve().
    google::protobuf::Message *m_message = nullptr;
    const google::protobuf::FieldDescriptor *m_field = nullptr;
    const google::protobuf::Reflection *m_reflection = nullptr;
    // Not owned; becomes null by itself when the root is destroyed, which resolve() checks for.
    QPointer<ConfigRoot> m_root;
};
