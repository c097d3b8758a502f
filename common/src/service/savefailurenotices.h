#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Saves of the user's files that fail: the log gets every one, the user hears in one form for
// every kind of file (the file's name, the reason, and that the file saved before was kept when
// there was one), once for each kind until a save of that kind succeeds, so a read-only or full
// disk is not found out at the next start, and a disk that keeps failing is told once. The toast
// manager shows what is raised here.
class SaveFailureNotices : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        Layout,
        // Named by its workspace: every workspace's file is called the same.
        Workspace,
        ChannelPreferences,
        // A page's own file, and the files of a new page and of a page's copy: the page stays in
        // the window, so its next save can still write it.
        Page,
        NewPage,
        PageCopy,
        ClientConfiguration,
        Settings,
        // A log's notes and corrections beside the log: told at every refused save, which the
        // user makes by an edit of their own.
        Sidecar,
    };
    Q_ENUM(Kind)

    static SaveFailureNotices &instance();

    // `owner` names what the file belongs to where its name does not: the workspace. `reason` is
    // why alone: the notice names the file itself.
    void report(Kind kind, const QString &path, const QString &reason, const QString &owner = QString());
    // A save of that kind went through: its next failure is told again.
    void saved(Kind kind) { m_told.remove(kind); }
    // The words report() gives the user.
    static QString text(Kind kind, const QString &path, const QString &reason, const QString &owner = QString());
    // Every kind may be told again, as at a new start.
    void reset() { m_told.clear(); }

signals:
    void noticeRaised(const QString &message);

private:
    SaveFailureNotices();

    QSet<Kind> m_told;
};
