#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

enum class LocalCommandResult;

// The program's command line: what a second start sends to the running instance, and which
// file the first instance opens at start-up.
class CommandLine
{
public:
    CommandLine();

    // Parses the arguments; help, version and unknown options are the caller's to act on.
    void process(const QStringList &arguments);

    QCommandLineParser &parser() { return m_parser; }
    bool helpRequested() const { return m_parser.isSet(m_help); }
    bool versionRequested() const { return m_parser.isSet(m_version); }
    QStringList unknownOptions() const { return m_parser.unknownOptionNames(); }
    // "Unknown option(s): a, b\n" for the standard error stream.
    QString unknownOptionsText() const;

    // The one command a second start sends, first match wins; a plain second start focuses.
    QString clientCommand() const;
    // "open", else "replace", else the first positional file, else empty; an empty name is none.
    QString startupFile() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_listLogs;
    QCommandLineOption m_listLog;
    QCommandLineOption m_closeLogs;
    QCommandLineOption m_focus;
    QCommandLineOption m_open;
    QCommandLineOption m_replace;
};

// What a second start prints and the code it exits with, from the running instance's answer: a
// reply on standard output and 0, else the reason on standard error and 1 (no answer, or an
// "ERROR: ..." reply).
struct ClientReport
{
    int exitCode = 0;
    QString out;
    QString err;
};
ClientReport clientReport(LocalCommandResult result, const QString &reply);

class DisplayHold;

// Empty when the platform this process would show its windows on can be reached, else why not.
// Decided before any application object exists, so that a process without a display still
// answers --help and --version and passes commands to an instance that has one. An X display
// found reachable stays connected in `hold`, when given, until it is released.
QString displayUnavailableReason(const QStringList &arguments, DisplayHold *hold = nullptr);

// The connection the display check made, kept open until the GUI application has made its own.
// An X server that has no other client (a bare Xvfb) resets when its last client leaves and closes
// the connections that come in meanwhile; the application's, made milliseconds after the check's
// ended, would be closed during its setup and Qt would abort the start ("could not connect to
// display"). While the check's connection is open the server has a client and does not reset.
class DisplayHold
{
public:
    DisplayHold() = default;
    ~DisplayHold();
    DisplayHold(const DisplayHold &) = delete;
    DisplayHold &operator=(const DisplayHold &) = delete;

    // Closes the held connection, if any; call it once the application is connected.
    void release();

private:
    friend QString displayUnavailableReason(const QStringList &arguments, DisplayHold *hold);
    void *m_connection = nullptr; // xcb_connection_t
};
