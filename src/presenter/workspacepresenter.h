#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class ChannelManagerCommon;
class ConfigurationPresenter;

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// The host's own preferences, carried inside a saved workspace.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;
    virtual QString preferences() = 0;
    virtual void setPreferences(QString text) = 0;
};

// Saves the mounted client configuration to a file the user picks and loads one back, together
// with the host's preferences text and the channel preferences database when the configuration's
// schema has the fields "preferences" and "channelPreferencesDb" (string or bytes); other schemas
// travel alone. The file is the configuration's plain binary form, as "client.bin" is.
class WorkspacePresenter : public QObject
{
    Q_OBJECT

public:
    // None of the three is owned; each may be null and must outlive this object.
    WorkspacePresenter(ConfigurationPresenter *presenter, PreferencesStore *preferences,
                       ChannelManagerCommon *channelManager, QObject *parent = nullptr);

public slots:
    void loadFromFile(const QUrl &path);
    void saveToFile(const QUrl &path);

signals:
    // The freshly read configuration, before it is mounted: what a direct receiver changes in it
    // is mounted too.
    void aboutToApply(std::shared_ptr<google::protobuf::Message> config);

private:
    ConfigurationPresenter *m_presenter = nullptr;
    PreferencesStore *m_preferences = nullptr;
    ChannelManagerCommon *m_channelManager = nullptr;
};
