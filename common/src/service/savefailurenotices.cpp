#include "savefailurenotices.h"

#include <QDebug>
#include <QFileInfo>

SaveFailureNotices &SaveFailureNotices::instance()
{
    static SaveFailureNotices notices;
    return notices;
}

void SaveFailureNotices::report(Kind kind, const QString &path, const QString &reason)
{
    qWarning().noquote() << "Save failed:" << path << "-" << reason;
    if (m_told.contains(kind))
        return;
    m_told.insert(kind);
    const QString name = QFileInfo(path).fileName();
    QString text;
    switch (kind) {
    case Layout:
        text = tr("The window layout cannot be saved to %1: %2. The layout saved before stays as it was.");
        break;
    case Workspace:
        text = tr("The workspace cannot be saved to %1: %2. The workspace saved before stays as it was.");
        break;
    case ChannelPreferences:
        text = tr("Channel preferences cannot be saved to %1: %2. The preferences saved before stay as they were.");
        break;
    case Page:
        text = tr("The page cannot be saved to %1: %2. The change stays in the window and is saved with the next "
                  "one.");
        break;
    case NewPage:
        text = tr("The new page cannot be saved to %1: %2. It stays in the window and is saved with its next "
                  "change.");
        break;
    case PageCopy:
        text = tr("The copy of the page cannot be saved to %1: %2. It stays in the window and is saved with its "
                  "next change.");
        break;
    }
    emit noticeRaised(text.arg(name.isEmpty() ? path : name, reason));
}
