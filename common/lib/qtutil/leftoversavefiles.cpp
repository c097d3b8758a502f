#include "leftoversavefiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QStringList removeLeftoverSaveFiles(const QString &folder, const QStringList &savedNames, const QDateTime &startedAt)
{
    QStringList removed;
    if (savedNames.isEmpty())
        return removed;
    QStringList stems;
    for (const QString &name : savedNames)
        stems.append(
            QRegularExpression::wildcardToRegularExpression(name, QRegularExpression::UnanchoredWildcardConversion));
    // The six characters the save's temporary name ends in.
    const QRegularExpression leftover(
        QStringLiteral("\\A(?:%1)\\.[A-Za-z0-9]{6}\\z").arg(stems.join(QLatin1Char('|'))));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (!leftover.match(entry.fileName()).hasMatch() || entry.lastModified() >= startedAt)
            continue;
        if (QFile::remove(entry.filePath()))
            removed.append(entry.fileName());
        else
            qWarning() << "Unable to remove the leftover of a save" << entry.filePath();
    }
    return removed;
}
