#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Saves of the user's files that fail: the log gets every one, the user hears once per kind of
// file, with the reason, so a read-only or full data folder is not found out at the next start.
// The toast manager shows what is raised here.
class SaveFailureNotices : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        Layout,
        Workspace,
        ChannelPreferences,
        // A page's own file, and the files of a new page and of a page's copy: the page stays in
        // the window, so its next save can still write it.
        Page,
        NewPage,
        PageCopy,
    };
    Q_ENUM(Kind)

    static SaveFailureNotices &instance();

    void report(Kind kind, const QString &path, const QString &reason);
    // Every kind may be told again, as at a new start.
    void reset() { m_told.clear(); }

signals:
    void noticeRaised(const QString &message);

private:
    SaveFailureNotices() = default;

    QSet<Kind> m_told;
};
