/*
 * Turns a failed save into a log line and, where the user has not been told yet, a message.
 * report() logs first, then checks the set of kinds already told, and passes on what text()
 * composes. The constructor connects the settings store to report() and saved(); for the other
 * kinds the callers have to make both calls, or a kind once told stays silent. text() keeps no
 * state but looks at the disk when it is called.
 */
#include "savefailurenotices.h"

#include "settingsfile.h"

#include <QDebug>
#include <QFileInfo>

SaveFailureNotices::SaveFailureNotices()
{
    // Every writer of the settings file goes through the one store, whatever layer it is in.
    connect(&SettingsFile::instance(), &SettingsFile::saveFailed, this,
            [this](const QString &path, const QString &reason) { report(Settings, path, reason); });
    connect(&SettingsFile::instance(), &SettingsFile::saveSucceeded, this, [this] { saved(Settings); });
}

SaveFailureNotices &SaveFailureNotices::instance()
{
    // Built on the first call, which is also when the settings store is connected: a settings save
    // that fails earlier raises no notice here.
    static SaveFailureNotices notices;
    return notices;
}

void SaveFailureNotices::report(Kind kind, const QString &path, const QString &reason, const QString &owner)
{
    qWarning().noquote() << "Save failed:" << path << "-" << reason;
    // A sidecar bypasses the set and is told at each failure. Any other kind enters it at its
    // first failure, and later ones end here, already logged, until saved() or reset() takes the
    // kind out.
    if (kind != Sidecar) {
        if (m_told.contains(kind))
            return;
        m_told.insert(kind);
    }
    emit noticeRaised(text(kind, path, reason, owner));
}

QString SaveFailureNotices::text(Kind kind, const QString &path, const QString &reason, const QString &owner)
{
    // A failed save leaves the old file in place, so a file there now is one that was kept. A
    // folder, or anything else that stands in the file's way, was never saved.
    const bool kept = QFileInfo(path).isFile();
    QString what;
    QString keptText;
    QString stays;
    switch (kind) {
    case Layout:
        what = tr("The window layout cannot be saved to %1: %2.");
        keptText = tr("The layout saved before stays as it was.");
        break;
    case Workspace:
        what = tr("The workspace \"%3\" cannot be saved to %1: %2.");
        keptText = tr("The workspace saved before stays as it was.");
        break;
    case ChannelPreferences:
        what = tr("Channel preferences cannot be saved to %1: %2.");
        keptText = tr("The preferences saved before stay as they were.");
        break;
    case Page:
        what = tr("The page cannot be saved to %1: %2.");
        keptText = tr("The page saved before stays as it was.");
        stays = tr("The change stays in the window and is saved with the next one.");
        break;
    // A new page and a copy set no keptText: no earlier save of theirs exists to speak of.
    case NewPage:
        what = tr("The new page cannot be saved to %1: %2.");
        stays = tr("It stays in the window and is saved with its next change, or at the end.");
        break;
    case PageCopy:
        what = tr("The copy of the page cannot be saved to %1: %2.");
        stays = tr("It stays in the window and is saved with its next change, or at the end.");
        break;
    case ClientConfiguration:
        what = tr("The client configuration cannot be saved to %1: %2.");
        keptText = tr("The configuration saved before stays as it was.");
        stays = tr("The change stays in the program and is saved with the next one.");
        break;
    case Settings:
        what = tr("The settings cannot be saved to %1: %2.");
        keptText = tr("The settings saved before stay as they were.");
        stays = tr("The change stays in the window and is saved with the next one.");
        break;
    case Sidecar:
        what = tr("The notes and corrections of the log cannot be saved to %1: %2.");
        keptText = tr("The ones saved before stay as they were.");
        stays = tr("The change stays in the window and is saved with the next one.");
        break;
    }
    // A path that ends in a slash has no file name, so the whole path is shown instead.
    const QString name = QFileInfo(path).fileName();
    QString message = what.arg(name.isEmpty() ? path : name, reason);
    // Only the workspace text has a %3. The two-argument arg() above fills %1 and %2 in one pass
    // and leaves it for the owner.
    if (kind == Workspace)
        message = message.arg(owner);
    // An empty tail adds nothing. A page refused over an existing file gets three sentences: the
    // failure, the file kept, the change that stays; without that file the middle one is left out.
    for (const QString &tail : {kept ? keptText : QString(), stays}) {
        if (!tail.isEmpty())
            message += QLatin1Char(' ') + tail;
    }
    return message;
}
