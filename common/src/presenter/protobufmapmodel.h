#pragma once

#include <QQmlPropertyMap>
#include <QString>
#include <QVariant>

#include <memory>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// The scalar and enumeration fields of one message as the keys of a QML property map. A write
// from QML goes into the message, and userEdited hands the message to whoever keeps it.
class ProtobufMapModel : public QQmlPropertyMap
{
    Q_OBJECT
    Q_PROPERTY(QQmlPropertyMap *data READ data WRITE set_data NOTIFY dataChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

public:
    explicit ProtobufMapModel(QObject *parent = nullptr);

    QQmlPropertyMap *data() const { return m_data; }
    bool valid() const { return m_valid; }

    void setMessage(std::shared_ptr<google::protobuf::Message> message);
    // The sub-message at messagePath inside root ("groups[0].expressions[2]"), found again at each
    // write, so an edit of its parent never leaves the map writing through a stale element.
    void setMessage(std::shared_ptr<google::protobuf::Message> root, const QString &messagePath);

public slots:
    bool set_data(QQmlPropertyMap *data);

signals:
    void dataChanged(QQmlPropertyMap *data);
    void validChanged(bool valid);
    // The message given to setMessage, after an edit from QML was written into it.
    void userEdited(std::shared_ptr<google::protobuf::Message> message);

private slots:
    void modifyProtobufObject(const QString &key, const QVariant &value);

private:
    bool set_valid(bool valid);
    google::protobuf::Message *target() const;

    QQmlPropertyMap *m_data = nullptr;
    bool m_valid = false;
    std::shared_ptr<google::protobuf::Message> m_message;
    QString m_messagePath;
};
