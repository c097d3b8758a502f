#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class LayoutPresenter;
class SettingsPresenter;

// One saved window layout: the folder name and its layout document.
struct WorkspaceRecord
{
    QString name;
    QJsonObject layout;
    QDateTime lastModified;
};

// The process's one store of named workspaces: a folder each under the application data folder's
// "workspaces", holding "layout.json". Every successful write is announced, so the other windows
// showing the same workspace can reload it.
class WorkspaceManager : public QObject
{
    Q_OBJECT

public:
    explicit WorkspaceManager(SettingsPresenter *settings = nullptr);

    bool initialize();
    QStringList listWorkspaces() const;
    static bool isValidWorkspaceName(const QString &name);
    bool createWorkspace(const QString &name);
    bool deleteWorkspace(const QString &name);
    bool renameWorkspace(const QString &oldName, const QString &newName);
    bool loadWorkspace(const QString &name, LayoutPresenter *layout);
    bool readWorkspace(const QString &name, WorkspaceRecord &workspace);
    bool saveWorkspace(const QString &name, LayoutPresenter *layout);
    bool writeWorkspace(const WorkspaceRecord &workspace);
    bool migrateLegacyLayout();
    static QJsonObject defaultLayoutJson();
    QString workspaceLayoutPath(const QString &name) const;
    QString workspacesFolder() const { return m_workspacesFolder; }

    QString currentWorkspaceName() const { return m_currentWorkspaceName; }
    void setCurrentWorkspaceName(const QString &name);

signals:
    void workspaceSaved(const QString &workspaceName);

private:
    QString workspaceFolder(const QString &name) const;
    // A valid name whose folder lies directly inside the workspaces folder, not behind a link.
    bool resolvesInside(const QString &name) const;

    SettingsPresenter *m_settings;
    QString m_currentWorkspaceName = QStringLiteral("default");
    QString m_workspacesFolder;
};
