#include "leftoversaves.h"

#include "leftoversavefiles.h"

#include <QDebug>
#include <QDir>

void removeLeftoverSaves(const QString &dataFolder, const QDateTime &startedAt)
{
    const QDir data(dataFolder);
    QStringList removed = removeLeftoverSaveFiles(
        dataFolder, {QStringLiteral("layout.json"), QStringLiteral("client.bin"), QStringLiteral("style")}, startedAt);
    const QDir workspaces(data.filePath(QStringLiteral("workspaces")));
    for (const QString &name : workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        removed += removeLeftoverSaveFiles(workspaces.filePath(name), {QStringLiteral("layout.json")}, startedAt);
    removed += removeLeftoverSaveFiles(data.filePath(QStringLiteral("pages")), {QStringLiteral("*.klp")}, startedAt);
    if (!removed.isEmpty())
        qInfo() << "Removed what interrupted saves left:" << removed;
}
