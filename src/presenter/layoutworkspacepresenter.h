/*
 * Offers QML the workspace names, both as a model and as a plain list, with the commands on them,
 * while private slots answer the signals of the layout and the manager.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>

class LayoutPresenter;
class WorkspaceManager;

// Ties one window's layout to the process's workspaces: lists them, switches, creates, deletes and
// renames them with toasts on failure, saves the window's layout on every change, and reloads it
// when another window saved the same workspace.
class LayoutWorkspacePresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringListModel *workspacesList READ workspacesList NOTIFY workspacesListChanged)
    Q_PROPERTY(QStringList workspaceNames READ workspaceNames NOTIFY workspaceNamesChanged)
    Q_PROPERTY(QString currentWorkspaceName READ currentWorkspaceName NOTIFY currentWorkspaceNameChanged)

public:
    // The presenter keeps plain pointers and deletes neither object, so both must outlive its use
    // of them.
    LayoutWorkspacePresenter(WorkspaceManager *manager, LayoutPresenter *layout);

    QStringListModel *workspacesList() const { return m_workspacesList; }
    QStringList workspaceNames() const { return m_workspaceNames; }
    QString currentWorkspaceName() const { return m_currentWorkspaceName; }
    // Changes the name alone and neither loads nor saves; selectWorkspace is the call that
    // switches.
    void setCurrentWorkspaceName(const QString &name);

    Q_INVOKABLE void selectWorkspace(const QString &workspaceName);
    Q_INVOKABLE void createWorkspace(const QString &workspaceName);
    Q_INVOKABLE void deleteWorkspace(const QString &workspaceName);
    Q_INVOKABLE void renameWorkspace(const QString &oldName, const QString &newName);

signals:
    void workspacesListChanged(QStringListModel *workspacesList);
    void workspaceNamesChanged(const QStringList &workspaceNames);
    void currentWorkspaceNameChanged(const QString &currentWorkspaceName);
    // Follows a load made by selectWorkspace or createWorkspace, but not the reload in
    // onWorkspaceSaved.
    void workspaceLoaded(const QString &workspaceName);
    void workspaceChanged();

private slots:
    void refreshWorkspacesList();
    void onLayoutChanged();
    void onWorkspaceSaved(const QString &workspaceName);

private:
    void takeLoadedWorkspace(const QString &name);
    bool saveOwnWorkspace();

    // Created once as a child of the presenter; a refresh replaces its strings, not the object.
    QStringListModel *m_workspacesList = nullptr;
    QStringList m_workspaceNames;
    // Empty until a workspace is loaded, and layout changes are not saved while it is.
    QString m_currentWorkspaceName;
    WorkspaceManager *m_manager;
    LayoutPresenter *m_layout;
    // True while saveOwnWorkspace waits for the manager's save to return.
    bool m_savingWorkspace = false;
};
