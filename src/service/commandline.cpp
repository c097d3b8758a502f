#include "commandline.h"

#include <QCoreApplication>

CommandLine::CommandLine()
    : m_help(m_parser.addHelpOption()),
      m_version(m_parser.addVersionOption()),
      m_listLogs(QStringLiteral("list-logs"), QCoreApplication::translate("CommandLine", "Print all currently loaded log files")),
      m_listLog(QStringLiteral("list-log"), QCoreApplication::translate("CommandLine", "Print the currently active log file")),
      m_closeLogs(QStringLiteral("close-logs"), QCoreApplication::translate("CommandLine", "Close all open log files")),
      m_focus(QStringLiteral("focus"), QCoreApplication::translate("CommandLine", "Bring the Pellaris window into focus")),
      m_open(QStringList{QStringLiteral("o"), QStringLiteral("open")},
             QCoreApplication::translate("CommandLine", "Open a log file"), QStringLiteral("file")),
      m_replace(QStringList{QStringLiteral("r"), QStringLiteral("replace")},
                QCoreApplication::translate("CommandLine", "Close all open logs then open the specified log file"),
                QStringLiteral("file"))
{
    for (const auto *option : {&m_listLogs, &m_listLog, &m_closeLogs, &m_focus, &m_open, &m_replace})
        m_parser.addOption(*option);
    m_parser.addPositionalArgument(QStringLiteral("file"), QCoreApplication::translate("CommandLine", "Log file to open"),
                                   QStringLiteral("[file]"));
}

void CommandLine::process(const QStringList &arguments)
{
    // Errors other than unknown options (a missing value) are not reported: what parsed is used.
    m_parser.parse(arguments);
}

QString CommandLine::unknownOptionsText() const
{
    return QStringLiteral("Unknown option(s): ") + unknownOptions().join(QStringLiteral(", ")) + QLatin1Char('\n');
}

QString CommandLine::clientCommand() const
{
    const bool focus = m_parser.isSet(m_focus);
    if (m_parser.isSet(m_listLogs))
        return QStringLiteral("LIST_LOGS");
    if (m_parser.isSet(m_listLog))
        return QStringLiteral("LIST_LOG");
    if (m_parser.isSet(m_closeLogs))
        return QStringLiteral("CLOSE_LOGS");
    if (m_parser.isSet(m_open))
        return (focus ? QStringLiteral("OPEN_FOCUS\t") : QStringLiteral("OPEN\t")) + m_parser.value(m_open);
    if (m_parser.isSet(m_replace))
        return (focus ? QStringLiteral("REPLACE_FOCUS\t") : QStringLiteral("REPLACE\t")) + m_parser.value(m_replace);
    if (focus)
        return QStringLiteral("FOCUS");
    if (!m_parser.positionalArguments().isEmpty())
        return QStringLiteral("OPEN_FOCUS\t") + m_parser.positionalArguments().constFirst();
    return QStringLiteral("FOCUS");
}

QString CommandLine::startupFile() const
{
    if (m_parser.isSet(m_open))
        return m_parser.value(m_open);
    if (m_parser.isSet(m_replace))
        return m_parser.value(m_replace);
    return m_parser.positionalArguments().value(0);
}
