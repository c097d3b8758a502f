#pragma once

#include <QAbstractListModel>
#include <QMap>
#include <QString>

#include <memory>

namespace google::protobuf {
class FieldDescriptor;
class Message;
class Reflection;
} // namespace google::protobuf

// One repeated message field of a message shown as a list: a row per element, a role per
// non-repeated field of the element type. The message is read in place, shared with its owner;
// elements are looked up by index on every read, so no element pointer outlives an edit. The
// owner announces edits by calling setMessage again, which resets the model.
class ProtobufListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)

public:
    explicit ProtobufListModel(QObject *parent = nullptr);

    int length() const { return m_length; }

    void setMessage(std::shared_ptr<google::protobuf::Message> message, const char *repeatedFieldName);
    // The repeated field of the sub-message at messagePath inside root ("groups[0]"), found
    // again on every read, so the rows follow the element even when the path now names another.
    void setMessage(std::shared_ptr<google::protobuf::Message> root, const QString &messagePath,
                    const char *repeatedFieldName);
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void lengthChanged(int length);

protected:
    bool set_length(int length);

private:
    // The message holding the repeated field now, or null when its path no longer resolves.
    const google::protobuf::Message *holder() const;

    int m_length = 0;
    std::shared_ptr<google::protobuf::Message> m_message;
    QString m_messagePath;
    const google::protobuf::FieldDescriptor *m_field = nullptr;
    const google::protobuf::Reflection *m_reflection = nullptr;
    mutable QMap<int, QString> m_roleFields;
};
