#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <google/protobuf/message.h>

#include <memory>

namespace google::protobuf {
class EnumDescriptor;
} // namespace google::protobuf

// Holds one mounted configuration message for the models and views that observe it. The root
// never edits the message: whoever edits it emits the row signals around each structural change,
// with paths in the grammar of protobufreflection.h.
class ConfigRoot : public QObject
{
    Q_OBJECT
    Q_PROPERTY(google::protobuf::Message *message READ message NOTIFY messageChanged)

public:
    // `type` is the owner's kind of configuration; `enumAnchor` (not owned) is an enumeration of
    // the schema, through whose file the models reach the schema's descriptor pool.
    ConfigRoot(int type, const QString &packageName, const google::protobuf::EnumDescriptor *enumAnchor,
               QObject *parent = nullptr);

    // Null when nothing is mounted.
    google::protobuf::Message *message() const;
    // For callers that know a message is mounted.
    google::protobuf::Message *mountedMessage() const;
    std::shared_ptr<google::protobuf::Message> sharedMessage() const;
    bool hasMessage() const;

    // Mounting the message already mounted does nothing; otherwise the old message stays alive
    // until every directly connected slot has seen messageChanged.
    void setMessage(std::shared_ptr<google::protobuf::Message> message);
    // Always announces, also when nothing was mounted.
    void clear();

    int type() const { return m_type; }
    QString packageName() const { return m_packageName; }
    const google::protobuf::EnumDescriptor *enumAnchor() const { return m_enumAnchor; }

signals:
    void messageChanged();
    void beginInsertRows(const QString &path, int first, int last);
    void endInsertRows(const QString &path);
    void beginRemoveRows(const QString &path, int first, int last);
    void endRemoveRows(const QString &path);
    void dataChanged(const QString &path);

private:
    void replaceMessage(std::shared_ptr<google::protobuf::Message> message);

    QString m_packageName;
    const google::protobuf::EnumDescriptor *m_enumAnchor = nullptr;
    std::shared_ptr<google::protobuf::Message> m_message;
    int m_type = 0;
};

// The root's signals a model follows, by the model's handler; a null handler is not followed.
template <typename Model>
struct ConfigRootHandlers
{
    void (Model::*messageChanged)() = nullptr;
    void (Model::*dataChanged)(const QString &path) = nullptr;
    void (Model::*beginInsertRows)(const QString &path, int first, int last) = nullptr;
    void (Model::*endInsertRows)(const QString &path) = nullptr;
    void (Model::*beginRemoveRows)(const QString &path, int first, int last) = nullptr;
    void (Model::*endRemoveRows)(const QString &path) = nullptr;
};

// Moves `model` from the root it follows to `root`: every connection to the old root goes, the new
// root's signals reach the handlers. False when `root` is the one followed already.
template <typename Model>
bool followConfigRoot(Model *model, QPointer<ConfigRoot> &followed, ConfigRoot *root,
                      const ConfigRootHandlers<Model> &handlers)
{
    if (followed == root)
        return false;
    if (followed)
        QObject::disconnect(followed, nullptr, model, nullptr);
    followed = root;
    if (!root)
        return true;
    const auto follow = [&](auto signal, auto handler) {
        if (handler)
            QObject::connect(root, signal, model, handler);
    };
    follow(&ConfigRoot::messageChanged, handlers.messageChanged);
    follow(&ConfigRoot::dataChanged, handlers.dataChanged);
    follow(&ConfigRoot::beginInsertRows, handlers.beginInsertRows);
    follow(&ConfigRoot::endInsertRows, handlers.endInsertRows);
    follow(&ConfigRoot::beginRemoveRows, handlers.beginRemoveRows);
    follow(&ConfigRoot::endRemoveRows, handlers.endRemoveRows);
    return true;
}
