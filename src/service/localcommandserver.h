#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;

// The single-instance endpoint of the running program: a second start connects, sends one
// command built from its command line, and prints the reply, which always ends with "END\n".
// The commands act on the log presenters and the windows, reached by their property and
// method names; an object not set is absent and its commands answer as if nothing were open.
class LocalCommandServer : public QObject
{
    Q_OBJECT

public:
    explicit LocalCommandServer(QObject *parent = nullptr);
    ~LocalCommandServer() override;

    // The full path of the per-user socket named "Pellaris" (in the user's runtime folder, which
    // only the user can enter, so no other user can send commands or take the name over). Empty,
    // with the reason in `problem`, when no folder of the user's own can hold it.
    static QString serverName(QString *problem = nullptr);
    // Creates folder with mode 0700 when it is missing; empty when it is a real folder of this
    // user's that no one else can enter, else why it is not.
    static QString privateFolderProblem(const QString &folder);

    // Listens on name. A name in use is taken over only when nothing answers on it (a crashed
    // instance); false when another instance is serving, so this start becomes its client.
    bool listen(const QString &name);

    void set_logsDataPresenter(QObject *presenter) { m_logsData = presenter; }
    void set_logsSummaryPresenter(QObject *presenter) { m_logsSummary = presenter; }
    // Brings every window to the front, in window order.
    void set_focusWindows(std::function<void()> focus) { m_focusWindows = std::move(focus); }

    // Until runHeldCommands, commands are answered but what they do waits: the presenters and
    // windows they act on are still being made.
    void holdCommands();
    void runHeldCommands();

    // Carries out one trimmed command and returns the reply, "END\n" included. A log to open is
    // checked first (it exists, is a file, can be read); the reply is "ERROR: " and the reason
    // when it is not.
    QString handleCommand(const QString &command);

    // The command that opens path: the plain "OPEN\t" form where it carries the name unchanged,
    // else the one with the name's bytes percent-encoded (also bytes that are not UTF-8).
    static QString openCommand(bool replace, bool focus, const QString &path);
    // Empty when path can be opened for reading, else why not; path is read by its own bytes.
    static QString openProblem(const QString &path);

private:
    void acceptConnection();
    void handleLocalCommand(QLocalSocket *socket);
    QString listLogs() const;
    QString listReferenceLog() const;
    void closeLogs();
    void openLog(const QString &path);
    void focusAll();
    void whenWired(std::function<void()> action);

    QLocalServer *m_server = nullptr;
    QPointer<QObject> m_logsData;
    QPointer<QObject> m_logsSummary;
    std::function<void()> m_focusWindows;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
};

enum class LocalCommandResult {
    NotConnected, // nothing listens on the name: no instance runs
    NoAnswer, // an instance took the connection but gave no complete reply in time
    Answered,
};

// The client side of a second start: connects to the running instance and sends one command;
// `reply` gets the reply without its end marker.
LocalCommandResult sendLocalCommand(const QString &name, const QString &command, QString *reply, int connectMs = 500,
                                    int replyMs = 5000);
