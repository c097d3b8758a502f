/*
 * Keeps one window's layout and a named workspace in step, while the workspace manager does the
 * storing and loading. The commands call the manager first and change the presenter's own state
 * once it reports success; then the list is read afresh and the change signals go out. Two signals
 * drive the rest: a layout change saves the layout under the current name, and a save reported by
 * the manager reloads it. m_savingWorkspace tells this window's own saves from those of others. An
 * empty current name means that no workspace is selected, so nothing is saved.
 */
#include "layoutworkspacepresenter.h"

#include "layoutpresenter.h"
#include "propertysetter.h"
#include "toastmanager.h"
#include "workspacemanager.h"

#include <QDebug>

namespace {

constexpr int kToastDurationMs = 6000;

} // namespace

// Neither pointer is checked for null and both are used here already, so they must be valid on
// entry.
LayoutWorkspacePresenter::LayoutWorkspacePresenter(WorkspaceManager *manager, LayoutPresenter *layout)
    : m_manager(manager), m_layout(layout)
{
    m_workspacesList = new QStringListModel(this);
    emit workspacesListChanged(m_workspacesList);
    refreshWorkspacesList();
    connect(m_layout, &LayoutPresenter::layoutStateChanged, this, &LayoutWorkspacePresenter::onLayoutChanged);
    connect(m_manager, &WorkspaceManager::workspaceSaved, this, &LayoutWorkspacePresenter::onWorkspaceSaved);
    // Starts the window on the workspace the manager names as current. The presenter's own name is
    // still empty at this point, so selectWorkspace skips its save, and a layout change during
    // this first load is not auto-saved.
    if (!m_manager->currentWorkspaceName().isEmpty())
        selectWorkspace(m_manager->currentWorkspaceName());
}

void LayoutWorkspacePresenter::setCurrentWorkspaceName(const QString &name)
{
    assignAndNotify(this, m_currentWorkspaceName, name, &LayoutWorkspacePresenter::currentWorkspaceNameChanged);
}

void LayoutWorkspacePresenter::refreshWorkspacesList()
{
    const QStringList names = m_manager->listWorkspaces();
    m_workspacesList->setStringList(names);
    assignAndNotify(this, m_workspaceNames, names, &LayoutWorkspacePresenter::workspaceNamesChanged);
}

bool LayoutWorkspacePresenter::saveOwnWorkspace()
{
    // saveWorkspace may emit workspaceSaved while it is still running. The flag lets
    // onWorkspaceSaved recognise that save as this window's own and skip the reload, so it has to
    // be cleared again whether or not the save succeeded.
    m_savingWorkspace = true;
    const bool saved = m_manager->saveWorkspace(m_currentWorkspaceName, m_layout);
    m_savingWorkspace = false;
    return saved;
}

void LayoutWorkspacePresenter::takeLoadedWorkspace(const QString &name)
{
    setCurrentWorkspaceName(name);
    m_layout->setCurrentWorkspaceName(name);
    // The manager's current name is what a new presenter starts from. A window that is not the
    // primary one can show another workspace without changing it.
    if (m_layout->isPrimaryWindow())
        m_manager->setCurrentWorkspaceName(name);
}

void LayoutWorkspacePresenter::selectWorkspace(const QString &workspaceName)
{
    if (workspaceName == m_currentWorkspaceName)
        return;
    // The save comes before the load because loading replaces what the layout holds. A failed save
    // is logged and the switch goes on.
    if (!m_currentWorkspaceName.isEmpty() && !saveOwnWorkspace())
        qWarning() << "Failed to save current workspace before switching";
    if (!m_manager->loadWorkspace(workspaceName, m_layout)) {
        qWarning() << "Failed to load workspace:" << workspaceName;
        ToastManager::instance().show(tr("Failed to load workspace “%1”.").arg(workspaceName), ToastManager::Error,
                                      kToastDurationMs);
        // The name has not been touched yet, so after a failed load the window keeps its former
        // workspace name.
        return;
    }
    takeLoadedWorkspace(workspaceName);
    refreshWorkspacesList();
    emit workspaceLoaded(workspaceName);
    emit workspaceChanged();
}

void LayoutWorkspacePresenter::createWorkspace(const QString &workspaceName)
{
    if (workspaceName.isEmpty()) {
        qWarning() << "Workspace name cannot be empty";
        return;
    }
    // Asks the manager anew, since m_workspaceNames is only as recent as this window's last
    // refresh.
    if (m_manager->listWorkspaces().contains(workspaceName)) {
        qWarning() << "Workspace already exists:" << workspaceName;
        ToastManager::instance().show(tr("A workspace named “%1” already exists.").arg(workspaceName),
                                      ToastManager::Warning, kToastDurationMs);
        return;
    }
    if (!m_manager->createWorkspace(workspaceName)) {
        qWarning() << "Failed to create workspace:" << workspaceName;
        ToastManager::instance().show(tr("Failed to create workspace “%1”.").arg(workspaceName), ToastManager::Error,
                                      kToastDurationMs);
        return;
    }
    if (m_manager->loadWorkspace(workspaceName, m_layout)) {
        takeLoadedWorkspace(workspaceName);
        emit workspaceLoaded(workspaceName);
    }
    // Reached after a failed load too: the workspace exists by then and belongs in the list.
    refreshWorkspacesList();
    emit workspaceChanged();
}

void LayoutWorkspacePresenter::deleteWorkspace(const QString &workspaceName)
{
    if (workspaceName.isEmpty()) {
        qWarning() << "Cannot delete workspace:" << workspaceName;
        return;
    }
    if (!m_manager->deleteWorkspace(workspaceName)) {
        qWarning() << "Failed to delete workspace:" << workspaceName;
        ToastManager::instance().show(tr("Failed to delete workspace “%1”.").arg(workspaceName), ToastManager::Error,
                                      kToastDurationMs);
        return;
    }
    refreshWorkspacesList();
    emit workspaceChanged();
}

void LayoutWorkspacePresenter::renameWorkspace(const QString &oldName, const QString &newName)
{
    if (oldName.isEmpty() || newName.isEmpty()) {
        qWarning() << "Cannot rename workspace:" << oldName << "to:" << newName;
        return;
    }
    if (!m_manager->renameWorkspace(oldName, newName)) {
        qWarning() << "Failed to rename workspace:" << oldName;
        ToastManager::instance().show(tr("Failed to rename workspace “%1”.").arg(oldName), ToastManager::Error,
                                      kToastDurationMs);
        return;
    }
    // A window showing the renamed workspace has to follow it, or its next auto-save would go to
    // the old name.
    if (m_currentWorkspaceName == oldName)
        setCurrentWorkspaceName(newName);
    refreshWorkspacesList();
    emit workspaceChanged();
}

void LayoutWorkspacePresenter::onLayoutChanged()
{
    if (m_currentWorkspaceName.isEmpty())
        return;
    if (!saveOwnWorkspace())
        qWarning() << "Failed to auto-save workspace";
}

void LayoutWorkspacePresenter::onWorkspaceSaved(const QString &workspaceName)
{
    if (m_savingWorkspace || workspaceName != m_currentWorkspaceName)
        return;
    // The selected sub-window belongs to this window. It is read before the reload and put back
    // after it, so that another window's save does not move the selection.
    const int selected = m_layout->selectedSubWindowIndex();
    if (!m_manager->loadWorkspace(workspaceName, m_layout))
        qWarning() << "Failed to reload workspace after it was saved by another window:" << workspaceName;
    m_layout->set_selectedSubWindowIndex(selected);
}
