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
    // "open", else "replace", else the first positional file, else empty.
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

// Empty when the platform this process would show its windows on can be reached, else why not.
// Decided before any application object exists, so that a process without a display still
// answers --help and --version and passes commands to an instance that has one.
QString displayUnavailableReason(const QStringList &arguments);
