#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ChannelManager;
class ConfigurationPresenter;
class MathConfigWorkerSync;

namespace google::protobuf {
class Message;
} // namespace google::protobuf

namespace api {
class Channels;
} // namespace api

// The program's side of the client configuration: reads "client.bin" at start-up and mounts it in
// the configuration presenter, then after every change writes the file (once per event-loop turn,
// with the newest state) and restarts the debounced maths push to the worker. The file is the
// user's work: one that cannot be read is kept aside rather than overwritten, and failed saves
// are told to the user once until a save succeeds again.
class ClientConfigurationKeeper : public QObject
{
    Q_OBJECT

public:
    ClientConfigurationKeeper(ConfigurationPresenter *presenter, const QString &path, QObject *parent = nullptr);
    // Writes a change that is still waiting for its turn.
    ~ClientConfigurationKeeper() override;

    // Reads the file into a fresh configuration and mounts it in the client root; without a file,
    // or with one that does not read or parse, the configuration starts empty. A damaged file is
    // renamed to "<name>.damaged" ("-2" and on when taken) before anything could overwrite it;
    // when that rename fails nothing is saved in this run. Call once, before connectPresenter.
    void loadAndMount();

    // The presenter's user channels go to the channel manager (when given) and then to
    // `pushUserChannels` (when given), and its client configuration changes are saved and
    // scheduled on `mathSync` (when given). None of the three is owned.
    void connectPresenter(MathConfigWorkerSync *mathSync, ChannelManager *channelManager,
                          std::function<void(const api::Channels &)> pushUserChannels);

    // Writes the newest unsaved change now; true when nothing waited or the write succeeded.
    bool flush();

    QString path() const { return m_path; }
    // False after a damaged file could not be kept aside.
    bool savingEnabled() const { return m_savingEnabled; }

public slots:
    // The reaction to ConfigurationPresenter::configChanged: only a client configuration counts.
    void saveClientConfigAndSchedulePush(std::shared_ptr<google::protobuf::Message> message);

signals:
    // After each write attempt.
    void saved(bool ok);

private:
    QString keepDamagedFileAside();

    QPointer<ConfigurationPresenter> m_presenter;
    MathConfigWorkerSync *m_mathSync = nullptr;
    QString m_path;
    std::shared_ptr<google::protobuf::Message> m_pending;
    bool m_saveQueued = false;
    bool m_savingEnabled = true;
};
