#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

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
