/*
 * Keeps named window layouts on disk, one folder per name, and remembers which one is current.
 * Names pass through a check before they become a path that is read, written or deleted. Creating
 * and saving both end in writeWorkspace, which announces the result; loading goes through
 * readWorkspace, which accepts a document only after its version is checked. initialize() prepares
 * the folder and picks the current name, so it belongs before the other calls.
 */
#include "workspacemanager.h"

#include "datafolders.h"
#include "jsonfields.h"
#include "layoutpresenter.h"
#include "savedfile.h"
#include "savefailurenotices.h"
#include "settingspresenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const QString kLayoutFileName = QStringLiteral("layout.json");

} // namespace

// The folder path is set here already, so path queries have an answer before initialize(), which
// computes it again and creates the folder.
WorkspaceManager::WorkspaceManager(SettingsPresenter *settings)
    : m_settings(settings), m_workspacesFolder(applicationDataFolder() + QStringLiteral("/workspaces"))
{ }

QString WorkspaceManager::workspaceFolder(const QString &name) const
{
    return m_workspacesFolder + QLatin1Char('/') + name;
}

QString WorkspaceManager::workspaceLayoutPath(const QString &name) const
{
    return workspaceFolder(name) + QLatin1Char('/') + kLayoutFileName;
}

// Accepts a name only if it can stand as one path component: "a/b" would reach into a subfolder
// and ".." would climb out. An empty name is refused because its path would be the workspaces
// folder itself.
bool WorkspaceManager::isValidWorkspaceName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

bool WorkspaceManager::resolvesInside(const QString &name) const
{
    if (!isValidWorkspaceName(name)) {
        qWarning() << "Invalid workspace name:" << name;
        return false;
    }
    // A link would carry a write, or a recursive delete, out of the workspaces folder.
    const QString folder = workspaceFolder(name);
    // isSymLink() is false for a path that does not exist, so the name of a workspace still to be
    // created passes. The layout file is tested apart from its folder, since a real folder can
    // hold a linked file.
    if (QFileInfo(folder).isSymLink() || QFileInfo(folder + QLatin1Char('/') + kLayoutFileName).isSymLink()) {
        qWarning() << "Workspace is a link out of the workspaces folder:" << folder;
        return false;
    }
    return true;
}

// The order matters. Migration acts only while "default" has no layout file, so writing the
// initial workspace first would keep the old layout from ever being taken over. Without a settings
// presenter the current name stays as it was.
bool WorkspaceManager::initialize()
{
    m_workspacesFolder = applicationDataFolder() + QStringLiteral("/workspaces");
    if (!QDir().mkpath(m_workspacesFolder)) {
        qWarning() << "Failed to create workspaces directory:" << m_workspacesFolder;
        return false;
    }
    if (!migrateLegacyLayout())
        return false;
    if (listWorkspaces().isEmpty()
        && !writeWorkspace({QStringLiteral("default"), defaultLayoutJson(), QDateTime::currentDateTime()})) {
        qWarning() << "Failed to create initial workspace";
        return false;
    }
    if (m_settings) {
        m_currentWorkspaceName = m_settings->currentWorkspaceName();
        const QStringList names = listWorkspaces();
        if (!names.contains(m_currentWorkspaceName)) {
            qWarning() << "Saved workspace not found:" << m_currentWorkspaceName << ", falling back to first available";
            // The fallback changes only the name held here; the settings are written by
            // setCurrentWorkspaceName, which is not called.
            m_currentWorkspaceName = names.isEmpty() ? QString() : names.first();
        }
    }
    return true;
}

// Copies a single layout file from the data folder into the "default" workspace. With no such
// file, or with a "default" layout already present, there is nothing to do and that counts as
// success, so later starts do not overwrite what the user has saved since.
bool WorkspaceManager::migrateLegacyLayout()
{
    const QString old = applicationDataFolder() + QLatin1Char('/') + kLayoutFileName;
    if (!QFileInfo::exists(old) || QFileInfo::exists(workspaceLayoutPath(QStringLiteral("default"))))
        return true;
    if (!QDir().mkpath(workspaceFolder(QStringLiteral("default")))) {
        qWarning() << "Failed to create default workspace directory during migration";
        return false;
    }
    if (!copyFileWhole(old, workspaceLayoutPath(QStringLiteral("default")))) {
        qWarning() << "Failed to migrate layout.json to default workspace";
        return false;
    }
    return true;
}

// A folder counts as a workspace only if it holds a layout file, so stray or half-made folders are
// not listed, nor counted by the checks on an empty list or a last workspace.
QStringList WorkspaceManager::listWorkspaces() const
{
    QStringList names;
    const QDir folder(m_workspacesFolder);
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo(workspaceLayoutPath(name)).isFile())
            names.append(name);
    }
    // QString compares by code unit, so "Zoo" comes before "alpha". initialize() falls back to the
    // first name in this order.
    std::sort(names.begin(), names.end());
    return names;
}

bool WorkspaceManager::createWorkspace(const QString &name)
{
    if (!resolvesInside(name))
        return false;
    const QString folder = workspaceFolder(name);
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        qWarning() << "Failed to create workspace directory:" << folder;
        return false;
    }
    return writeWorkspace({name, defaultLayoutJson(), QDateTime::currentDateTime()});
}

bool WorkspaceManager::deleteWorkspace(const QString &name)
{
    if (listWorkspaces().size() <= 1) {
        qWarning() << "Cannot delete the last workspace";
        return false;
    }
    if (name == m_currentWorkspaceName) {
        qWarning() << "Cannot delete currently active workspace";
        return false;
    }
    // This must precede the removal: an empty name would make the path below the whole workspaces
    // folder, and ".." its parent.
    if (!resolvesInside(name))
        return false;
    const QString folder = QFileInfo(workspaceFolder(name)).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        qWarning() << "Workspace directory does not exist:" << folder;
        return false;
    }
    if (!QDir(folder).removeRecursively()) {
        qWarning() << "Failed to remove workspace directory:" << folder;
        return false;
    }
    return true;
}

// Moves the folder as a whole, so everything in it keeps its content. Both names are checked
// before the disk is touched, and an unchanged name succeeds without looking at the disk.
bool WorkspaceManager::renameWorkspace(const QString &oldName, const QString &newName)
{
    if (!isValidWorkspaceName(newName)) {
        qWarning() << "Invalid new workspace name:" << newName;
        return false;
    }
    if (oldName == newName)
        return true;
    const QString oldFolder = workspaceFolder(oldName);
    const QString newFolder = workspaceFolder(newName);
    if (!isValidWorkspaceName(oldName) || !QFileInfo(oldFolder).isDir()) {
        qWarning() << "Workspace not found:" << oldFolder;
        return false;
    }
    if (!resolvesInside(oldName))
        return false;
    // exists() follows a link and is false when its target is missing, so a dangling link under
    // the new name is caught by the second test.
    if (QFileInfo::exists(newFolder) || QFileInfo(newFolder).isSymLink()) {
        qWarning() << "Workspace already exists:" << newName;
        return false;
    }
    if (!QDir().rename(oldFolder, newFolder)) {
        qWarning() << "Failed to rename workspace directory from" << oldFolder << "to" << newFolder;
        return false;
    }
    // The settings must follow the rename, or the next start would look for the old name and fall
    // back to another workspace.
    if (m_currentWorkspaceName == oldName)
        setCurrentWorkspaceName(newName);
    return true;
}

// Reads the record and hands its document to the layout. The current workspace name is left alone;
// a caller that switches workspaces sets it separately.
bool WorkspaceManager::loadWorkspace(const QString &name, LayoutPresenter *layout)
{
    if (name.isEmpty()) {
        qWarning() << "Cannot load workspace with empty name";
        return false;
    }
    WorkspaceRecord record;
    if (!layout || !readWorkspace(name, record))
        return false;
    if (!layout->applyLayoutJson(record.layout)) {
        qWarning() << "Failed to apply layout from workspace:" << name << workspaceLayoutPath(name)
                   << LayoutPresenter::layoutRefusalReason(record.layout);
        return false;
    }
    return true;
}

// Fills the caller's record only at the very end, so after a failure it still holds what it held
// before.
bool WorkspaceManager::readWorkspace(const QString &name, WorkspaceRecord &workspace)
{
    if (!resolvesInside(name))
        return false;
    const QString path = workspaceLayoutPath(name);
    if (!QFileInfo::exists(path)) {
        qWarning() << "Workspace file does not exist:" << path;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open workspace file:" << path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "Invalid JSON in workspace file:" << path;
        return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    // A missing key yields an undefined value, which is refused here like a version stored as
    // text, such as "4".
    if (!version.isDouble()) {
        qWarning() << "Missing or invalid version in workspace file:" << path;
        return false;
    }
    const int v = JsonFields::toInt(version, 0);
    if (v != 3 && v != 4) {
        qWarning() << "Unsupported version" << v << "in workspace file:" << path;
        return false;
    }
    // The time comes from the file, since writeWorkspace stores only the layout and drops the
    // record's own time.
    workspace = {name, object, QFileInfo(path).lastModified()};
    return true;
}

bool WorkspaceManager::saveWorkspace(const QString &name, LayoutPresenter *layout)
{
    if (!layout)
        return false;
    return writeWorkspace({name, layout->writeLayoutJson(), QDateTime::currentDateTime()});
}

bool WorkspaceManager::writeWorkspace(const WorkspaceRecord &workspace)
{
    if (!resolvesInside(workspace.name))
        return false;
    const QString folder = workspaceFolder(workspace.name);
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        qWarning() << "Failed to create workspace directory:" << folder;
        return false;
    }
    const QString path = workspaceLayoutPath(workspace.name);
    QString reason;
    if (!saveJsonFile(path, workspace.layout, &reason)) {
        qWarning() << "Failed to open workspace file for writing:" << path;
        SaveFailureNotices::instance().report(SaveFailureNotices::Workspace, path, reason, workspace.name);
        return false;
    }
    SaveFailureNotices::instance().saved(SaveFailureNotices::Workspace);
    // Sent after the file is written, so a receiver that reads it back gets the new layout. The
    // failure paths above return without it.
    emit workspaceSaved(workspace.name);
    return true;
}

// The version here has to be one that readWorkspace accepts, or every newly created workspace
// would be refused on loading.
QJsonObject WorkspaceManager::defaultLayoutJson()
{
    return QJsonObject{
        {QStringLiteral("object"), QStringLiteral("LayoutPresenter")},
        {QStringLiteral("version"), 4},
        {QStringLiteral("subwindows"), QJsonArray()},
        {QStringLiteral("layoutMode"), 1},
        {QStringLiteral("showLaps"), false},
        {QStringLiteral("auxPageVisible"), false},
        {QStringLiteral("selectedSubWindowIndex"), 1},
    };
}

void WorkspaceManager::setCurrentWorkspaceName(const QString &name)
{
    m_currentWorkspaceName = name;
    if (m_settings)
        m_settings->set_currentWorkspaceName(name);
}
