#pragma once

#include "configroot.h"
#include "configurationcommand.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

class ChannelManager;
class QQuickItem;

namespace google::protobuf {
class EnumDescriptor;
class FieldDescriptor;
class Message;
} // namespace google::protobuf

namespace api {
class Channels;
class EnumAssociations;
class UserEnums;
} // namespace api

// One recorded value edit: replaying it writes `value` at `path` of the root of `configType`.
// Paths are kept with every index resolved, so a later append cannot make them name another
// element.
struct UndoEntry
{
    QString path;
    QVariant value;
    int cmd = ConfigurationCommand::None;
    int configType = 1;
    bool groupMarker = false;
};

// The one owner of the configurations the user edits: four roots, each mounting one message; every
// edit from QML goes through modify, which changes the message, announces the change on the root
// so the configuration models follow, and publishes a copy of the whole message in configChanged.
// Value edits keep an undo and a redo history per editing view (the "undoTag" of a QML item or
// of its nearest tagged ancestor).
class ConfigurationPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentFilename READ currentFilename WRITE set_currentFilename NOTIFY currentFilenameChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(ConfigRoot *root READ root NOTIFY rootChanged)
    Q_PROPERTY(ConfigRoot *volatileRoot READ volatileRoot NOTIFY volatileRootChanged)
    Q_PROPERTY(ConfigRoot *deviceRoot READ deviceRoot NOTIFY deviceRootChanged)
    Q_PROPERTY(ConfigRoot *clientRoot READ clientRoot NOTIFY clientRootChanged)

public:
    enum ConfigType {
        Volatile = 0,
        Function = 1,
        Device = 2,
        Client = 3,
    };
    Q_ENUM(ConfigType)

    using MessagePointer = std::shared_ptr<google::protobuf::Message>;

    // `channelManager` (not owned, may be null) is handed on to the CAN database commands;
    // `anchor` is an enumeration of the schema whose file's pool the roots look types up in.
    ConfigurationPresenter(ChannelManager *channelManager, const QString &packageName,
                           const google::protobuf::EnumDescriptor *anchor);
    ~ConfigurationPresenter() override;

    QString currentFilename() const { return m_currentFilename; }
    bool active() const { return m_active; }
    ConfigRoot *root() const { return m_root; }
    ConfigRoot *volatileRoot() const { return m_volatileRoot; }
    ConfigRoot *deviceRoot() const { return m_deviceRoot; }
    ConfigRoot *clientRoot() const { return m_clientRoot; }

    MessagePointer configuration() const;
    MessagePointer volatileConfiguration() const;
    MessagePointer deviceConfiguration() const;
    MessagePointer clientConfiguration() const;

    // The mounted message's "iteration" field; 0 and false without a message or such a field.
    unsigned configurationIteration(bool *hasIterationCount) const;
    unsigned volatileConfigurationIteration(bool *hasIterationCount) const;
    unsigned deviceConfigurationIteration(bool *hasIterationCount) const;

    // Announces every time, also without a change.
    void setActive(bool active);

    Q_INVOKABLE void modify(QQuickItem *context, ConfigurationCommand::Cmd cmd, const QString &path,
                            const QVariant &value = QVariant(), ConfigType type = Function);
    Q_INVOKABLE void modify(ConfigurationCommand::Cmd cmd, const QString &path, const QVariant &value = QVariant(),
                            ConfigType type = Function);
    // Reading never changes the message: an unset sub-message reads as its defaults.
    Q_INVOKABLE QVariant read(const QString &path, ConfigType type = Function);
    Q_INVOKABLE int size(const QString &path, ConfigType type = Function);

    // The function configuration as JSON text on the clipboard; with nothing mounted the
    // clipboard is only emptied.
    Q_INVOKABLE void putConfigOnClipboardAsJson();
    // The binary form of the message at `path` of the function configuration; empty on failure.
    Q_INVOKABLE std::string getPartialConfigSerializedString(const QString &path);

    Q_INVOKABLE void undo(QQuickItem *context);
    Q_INVOKABLE void redo(QQuickItem *context);
    Q_INVOKABLE void clearUndoStack();
    Q_INVOKABLE void startUndoGroup(QQuickItem *context);
    Q_INVOKABLE void endUndoGroup(QQuickItem *context);

    // The tag of the item's history: its own "undoTag", else its nearest tagged ancestor's, else
    // the empty tag.
    static QString undoTagFor(QQuickItem *item);

    // The histories by tag, top last; for views that show what undo would do, and for tests.
    QHash<QString, QList<UndoEntry>> undoHistory() const { return m_undoHistory; }
    QHash<QString, QList<UndoEntry>> redoHistory() const { return m_redoHistory; }

public slots:
    bool set_currentFilename(const QString &currentFilename);
    void setBinaryConfiguration(std::shared_ptr<google::protobuf::Message> config);
    void setBinaryVolatileConfiguration(std::shared_ptr<google::protobuf::Message> config);
    void setBinaryDeviceConfiguration(std::shared_ptr<google::protobuf::Message> config);
    // Mounts a copy: the caller's message stays the caller's.
    void setBinaryClientConfiguration(std::shared_ptr<google::protobuf::Message> config);
    // Mounts in `root` and keeps the histories; publishes nothing.
    void updateBinaryConfiguration(std::shared_ptr<google::protobuf::Message> config);
    void close();

    // Hooks for subclasses, called with a private copy after a mount or an edit through modify
    // (never after an undo or redo); this class does nothing with them.
    virtual void configurationUpdated(std::shared_ptr<google::protobuf::Message> config);
    virtual void volatileConfigurationUpdated(std::shared_ptr<google::protobuf::Message> config);
    virtual void deviceConfigurationUpdated(std::shared_ptr<google::protobuf::Message> config);
    virtual void clientConfigurationUpdated(std::shared_ptr<google::protobuf::Message> config);

signals:
    void currentFilenameChanged(const QString &currentFilename);
    void activeChanged(bool active);
    void rootChanged(ConfigRoot *root);
    void volatileRootChanged(ConfigRoot *volatileRoot);
    void deviceRootChanged(ConfigRoot *deviceRoot);
    void clientRootChanged(ConfigRoot *clientRoot);
    void justBeforeMountingConfig(std::shared_ptr<google::protobuf::Message> config);
    void justAfterMountingConfig(std::shared_ptr<google::protobuf::Message> config);
    // A private copy of a whole root message after a mount or an edit.
    void configChanged(std::shared_ptr<google::protobuf::Message> msg);
    // Each cache signal always carries the same object, updated in place.
    void userChannelsChanged(std::shared_ptr<api::Channels> channels);
    void userEnumsChanged(std::shared_ptr<api::UserEnums> enums);
    void enumAssociationsChanged(std::shared_ptr<api::EnumAssociations> associations);

private:
    void mountBeside(ConfigRoot *root, std::shared_ptr<google::protobuf::Message> config,
                     void (ConfigurationPresenter::*updated)(std::shared_ptr<google::protobuf::Message>));
    // The outcome of writing one value: Failed when the path, field, index or value is refused.
    enum class SetResult {
        Changed,
        Unchanged,
        Failed
    };
    struct ValueSet
    {
        SetResult result = SetResult::Failed;
        QVariant before;
        QString resolvedPath;
    };

    ConfigRoot *rootOfType(int type) const;
    void callHook(int type, std::shared_ptr<google::protobuf::Message> copy);
    void refreshCaches();
    template<typename Cache, typename Signal>
    void refreshCache(const QString &path, const std::shared_ptr<Cache> &cache, Signal changed);

    bool applyCommand(ConfigRoot *root, const QString &undoTag, int cmd, const QString &path, const QVariant &value,
                      bool fromHistory);
    // Writes below `message`, which is the root's own or a new element not yet added to it.
    ValueSet setValueAtPath(ConfigRoot *root, google::protobuf::Message *message, const QString &path,
                            const QVariant &value, bool notify);
    void record(const QString &undoTag, UndoEntry entry);
    void replay(QQuickItem *context, QHash<QString, QList<UndoEntry>> &source,
                QHash<QString, QList<UndoEntry>> &target);
    // Entries of that root at or below `path` would write into other elements once the structure
    // there has changed, so they go, in every tag.
    void dropHistoryBelow(int configType, const QString &resolvedPath);

    // The structural commands; each answers the path whose history it invalidated, or a null text.
    QString append(ConfigRoot *root, const QString &path, const QVariant &value);
    QString remove(ConfigRoot *root, const QString &path);
    QString resize(ConfigRoot *root, const QString &path, const QVariant &value);
    QString duplicate(ConfigRoot *root, const QString &path, const QVariant &value);
    QString move(ConfigRoot *root, const QString &path, const QVariant &value);
    QString tableResize(ConfigRoot *root, const QString &path, const QVariant &value);
    QString tableSort(ConfigRoot *root, const QString &path, bool columns);
    QString recursiveOverwrite(ConfigRoot *root, const QString &path, const QVariant &value);
    // Sets `fields` (path below the element to value) on the new element, then adds it at the end
    // of the repeated field at `fieldPath`; a field that cannot be set leaves the field unchanged.
    void addElement(ConfigRoot *root, google::protobuf::Message *parent,
                    const google::protobuf::FieldDescriptor *field, const QString &fieldPath,
                    std::unique_ptr<google::protobuf::Message> element, const QVariantMap &fields);

    // The clipboard, message-file and CAN database commands.
    void copy(ConfigRoot *root, const QString &path, const QVariant &value);
    QString paste(ConfigRoot *root, const QString &path);
    bool fileSave(ConfigRoot *root, const QString &path, const QVariant &value);
    void fileLoad(ConfigRoot *root, const QString &path, const QVariant &value);
    void dbcExport(ConfigRoot *root, const QString &path, const QVariant &value);
    void dbcImport(ConfigRoot *root, const QString &path, const QVariant &value);

    QString m_currentFilename;
    bool m_active = false;
    ConfigRoot *m_root = nullptr;
    ConfigRoot *m_volatileRoot = nullptr;
    ConfigRoot *m_deviceRoot = nullptr;
    ConfigRoot *m_clientRoot = nullptr;
    QHash<QString, QList<UndoEntry>> m_undoHistory;
    QHash<QString, QList<UndoEntry>> m_redoHistory;
    std::shared_ptr<api::Channels> m_userChannels;
    std::shared_ptr<api::UserEnums> m_userEnums;
    std::shared_ptr<api::EnumAssociations> m_enumAssociations;
    ChannelManager *m_channelManager = nullptr;
};

Q_DECLARE_METATYPE(UndoEntry)

// The presenter, its command gadget and its roots for QML (module "Kavori" 1.0, none of them
// creatable there), the configuration models (creatable), and the meta-types their properties and
// signals carry. Once per process.
void registerConfigurationTypes();
