/*
 * Turns the program's arguments into either one text command for an instance already running or
 * the file this start opens itself, words the outcome of sending that command, and checks whether
 * a display can be reached. The CommandLine queries read what process left in the parser, so
 * process has to run before them. The display check does not use that parser: it works from the
 * raw arguments and the environment, and may leave its X connection in a DisplayHold.
 */
#include "commandline.h"

#include "localcommandserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef PELLARIS_HAVE_XCB
#include <xcb/xcb.h>
#endif

// The first two initialisers call into m_parser, so it must stay declared before the options in
// the class: members are built in declaration order, whatever the order here.
CommandLine::CommandLine()
    : m_help(m_parser.addHelpOption()), m_version(m_parser.addVersionOption()),
      m_listLogs(QStringLiteral("list-logs"),
                 QCoreApplication::translate("CommandLine", "Print all currently loaded log files")),
      m_listLog(QStringLiteral("list-log"),
                QCoreApplication::translate("CommandLine", "Print the currently active log file")),
      m_closeLogs(QStringLiteral("close-logs"), QCoreApplication::translate("CommandLine", "Close all open log files")),
      m_focus(QStringLiteral("focus"),
              QCoreApplication::translate("CommandLine", "Bring the Pellaris window into focus")),
      m_open(QStringList{QStringLiteral("o"), QStringLiteral("open")},
             QCoreApplication::translate("CommandLine", "Open a log file"), QStringLiteral("file")),
      m_replace(QStringList{QStringLiteral("r"), QStringLiteral("replace")},
                QCoreApplication::translate("CommandLine", "Close all open logs then open the specified log file"),
                QStringLiteral("file"))
{
    // An option left out of this list would count as unknown when given, and isSet and value would
    // not find it.
    for (const auto *option : {&m_listLogs, &m_listLog, &m_closeLogs, &m_focus, &m_open, &m_replace})
        m_parser.addOption(*option);
    // This only feeds the help text: the parser neither requires the file nor limits how many are
    // given, and the code below reads just the first.
    m_parser.addPositionalArgument(QStringLiteral("file"),
                                   QCoreApplication::translate("CommandLine", "Log file to open"),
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

namespace {

// The running instance has its own working folder, so a relative path is resolved in this one.
QString absolute(const QString &path)
{
    // Started in /home/u, "logs/a.log" becomes "/home/u/logs/a.log"; the file need not exist, and
    // symbolic links are kept.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

QString CommandLine::clientCommand() const
{
    // Read first because it has two uses: it modifies open and replace, and is a command of its
    // own without them. "--focus --open a.log" gives OPEN_FOCUS, "--open a.log" a plain OPEN.
    const bool focus = m_parser.isSet(m_focus);
    if (m_parser.isSet(m_listLogs))
        return QStringLiteral("LIST_LOGS");
    if (m_parser.isSet(m_listLog))
        return QStringLiteral("LIST_LOG");
    if (m_parser.isSet(m_closeLogs))
        return QStringLiteral("CLOSE_LOGS");
    // An empty name ("--open" last, without its value, or "") names no file: sent, the bare
    // command would be an unknown one to the instance.
    if (const QString file = m_parser.value(m_open); !file.isEmpty())
        return LocalCommandServer::openCommand(false, focus, absolute(file));
    if (const QString file = m_parser.value(m_replace); !file.isEmpty())
        return LocalCommandServer::openCommand(true, focus, absolute(file));
    if (focus)
        return QStringLiteral("FOCUS");
    // A bare file name asks for focus without the option; value(0) is empty when there is no
    // positional argument.
    if (const QString file = m_parser.positionalArguments().value(0); !file.isEmpty())
        return LocalCommandServer::openCommand(false, true, absolute(file));
    return QStringLiteral("FOCUS");
}

// The path is returned as typed, not made absolute, since this process opens it from its own
// working folder.
QString CommandLine::startupFile() const
{
    if (const QString file = m_parser.value(m_open); !file.isEmpty())
        return file;
    if (const QString file = m_parser.value(m_replace); !file.isEmpty())
        return file;
    return m_parser.positionalArguments().value(0);
}

ClientReport clientReport(LocalCommandResult result, const QString &reply)
{
    switch (result) {
    case LocalCommandResult::Answered:
        // An answer can still be a refusal: "ERROR: unknown command" arrives as Answered, yet must
        // end in exit code 1.
        if (reply.startsWith(QLatin1String("ERROR")))
            return {1, QString(), reply.endsWith(QLatin1Char('\n')) ? reply : reply + QLatin1Char('\n')};
        return {0, QStringLiteral("\n") + reply, QString()};
    case LocalCommandResult::NoAnswer:
        return {1, QString(),
                QCoreApplication::translate("CommandLine", "The running Pellaris instance did not answer.\n")};
    case LocalCommandResult::NotConnected:
        break;
    }
    return {1, QString(),
            QCoreApplication::translate("CommandLine", "No running Pellaris instance could be reached.\n")};
}

namespace {

// The platform list as Qt reads it: "-platform" on the command line, else QT_QPA_PLATFORM, else
// the build's default; each entry without its options.
QStringList platformNames(const QStringList &arguments)
{
    QString names = qEnvironmentVariable("QT_QPA_PLATFORM");
    const qsizetype flag = arguments.indexOf(QStringLiteral("-platform"));
    // When "-platform" is the last argument it has no value, and the environment's list stands.
    if (flag >= 0 && flag + 1 < arguments.size())
        names = arguments.at(flag + 1);
    if (names.isEmpty())
        names = QStringLiteral("xcb");
    QStringList list;
    // "wayland;xcb:a=1" gives "wayland" and "xcb", so the caller can compare bare names.
    for (const QString &entry : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append(entry.section(QLatin1Char(':'), 0, 0));
    return list;
}

// A reachable display's connection is left open in *held when held is given, else closed.
bool x11DisplayReachable(void **held)
{
#ifdef PELLARIS_HAVE_XCB
    // xcb_connect reports failure through an error state on the object it returns, so a failed
    // connection must be disconnected too, or its memory leaks.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    if (reachable && held)
        *held = connection;
    else if (connection)
        xcb_disconnect(connection);
    return reachable;
#else
    (void)held;
    // Without xcb nothing is contacted: a set DISPLAY counts as reachable, and *held stays
    // untouched.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
#endif
}

bool waylandDisplayReachable()
{
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        return false;
    // A relative name lies in the runtime folder: "wayland-0" with /run/user/1000 is looked up as
    // /run/user/1000/wayland-0. Only its existence is tested, no connection is made.
    return QFileInfo::exists(
        QDir::isAbsolutePath(display) ? display : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + display);
}

} // namespace

DisplayHold::~DisplayHold()
{
    release();
}

void DisplayHold::release()
{
#ifdef PELLARIS_HAVE_XCB
    if (m_connection)
        xcb_disconnect(static_cast<xcb_connection_t *>(m_connection));
#endif
    // Clearing the pointer lets release run again, as the destructor does, without disconnecting
    // twice.
    m_connection = nullptr;
}

QString displayUnavailableReason(const QStringList &arguments, DisplayHold *hold)
{
    // A connection kept from an earlier check is closed first, since the next one would overwrite
    // its pointer.
    if (hold)
        hold->release();
    const QStringList platforms = platformNames(arguments);
    // The first reachable entry settles it. With "wayland;xcb" and a Wayland socket present, X is
    // never tried and hold stays empty.
    for (const QString &platform : platforms) {
        if (platform == QLatin1String("xcb") ? x11DisplayReachable(hold ? &hold->m_connection : nullptr)
                : platform.startsWith(QLatin1String("wayland"))
                ? waylandDisplayReachable()
                : true) // offscreen, vnc, eglfs, ...: the platform decides
            return QString();
    }
    if (platforms.contains(QStringLiteral("xcb")) && qEnvironmentVariableIsEmpty("DISPLAY"))
        return QCoreApplication::translate("CommandLine",
                                           "Pellaris cannot open a display: DISPLAY is not set. Start it in a "
                                           "graphical session; commands to a running instance work without one.\n");
    return QCoreApplication::translate("CommandLine",
                                       "Pellaris cannot open a display (%1). Start it in a graphical "
                                       "session; commands to a running instance work without one.\n")
        .arg(platforms.join(QLatin1Char(';')));
}
