#include "localcommandserver.h"

#include "localfilename.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kEnd = QStringLiteral("END\n");
const QString kOk = QStringLiteral("OK\n");
const char *const kBufferProperty = "pellarisCommandBuffer";
// Far more than any path; a longer request is answered as it stands.
constexpr qsizetype kMaxCommandBytes = 64 * 1024;

struct PrefixCommand
{
    QString prefix;
    bool replace;
    bool focus;
    bool encoded;
};

// A name that the plain form cannot carry (a line feed would end the command, blanks at either
// end are trimmed with it, bytes that are not UTF-8 are not text) goes as its percent-encoded
// bytes in a command of its own, so the plain form means what it always meant to every instance.
const QString kEncodedSuffix = QStringLiteral("_ENCODED\t");

const PrefixCommand kPrefixCommands[] = {
    {QStringLiteral("OPEN\t"), false, false, false},
    {QStringLiteral("OPEN_FOCUS\t"), false, true, false},
    {QStringLiteral("REPLACE\t"), true, false, false},
    {QStringLiteral("REPLACE_FOCUS\t"), true, true, false},
    {QStringLiteral("OPEN_ENCODED\t"), false, false, true},
    {QStringLiteral("OPEN_FOCUS_ENCODED\t"), false, true, true},
    {QStringLiteral("REPLACE_ENCODED\t"), true, false, true},
    {QStringLiteral("REPLACE_FOCUS_ENCODED\t"), true, true, true},
};

bool plainFormCarries(const QString &path)
{
    return !path.contains(QLatin1Char('\n')) && path.trimmed() == path && !holdsRawBytes(path);
}

} // namespace

LocalCommandServer::LocalCommandServer(QObject *parent) : QObject(parent) { }

LocalCommandServer::~LocalCommandServer() = default;

QString LocalCommandServer::serverName(QString *problem)
{
    // The runtime folder is the user's own (mode 0700), so only the user reaches the socket.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty())
            return QDir(folder).absoluteFilePath(QStringLiteral("Pellaris"));
        if (problem)
            *problem = QCoreApplication::translate("LocalCommandServer",
                                                   "The runtime folder %1 is not the user's own; Pellaris neither "
                                                   "serves nor sends commands there.\n")
                           .arg(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        return QString();
    }
    // The shared temporary folder is open to everyone, so the fallback folder is used only when
    // this user made it and no one else can enter it: a folder planted by another user would
    // receive the commands and file names of every start.
    const QString user = qEnvironmentVariable("USER", QString::number(::geteuid()));
    const QString folder = QDir::tempPath() + QStringLiteral("/pellaris-") + user;
    const QString reason = privateFolderProblem(folder);
    if (reason.isEmpty())
        return folder + QStringLiteral("/Pellaris");
    if (problem)
        *problem = QCoreApplication::translate("LocalCommandServer",
                                               "The folder %1 for the instance socket cannot be used: %2. Pellaris "
                                               "neither serves nor sends commands there; remove the folder or set "
                                               "XDG_RUNTIME_DIR.\n")
                       .arg(folder, reason);
    return QString();
}

QString LocalCommandServer::privateFolderProblem(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QCoreApplication::translate("LocalCommandServer", "it cannot be created (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // lstat: a symbolic link is refused as it stands, wherever it points.
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return QCoreApplication::translate("LocalCommandServer", "it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QCoreApplication::translate("LocalCommandServer", "it is not a folder");
    if (info.st_uid != ::geteuid())
        return QCoreApplication::translate("LocalCommandServer", "it belongs to another user");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QCoreApplication::translate("LocalCommandServer", "other users can reach it (mode %1)")
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

bool LocalCommandServer::listen(const QString &name)
{
    if (!m_server) {
        // No socket options: with them Qt renames its socket over an existing name, so a second
        // program would silently take the name from a live one. Access is limited by the folder.
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, &LocalCommandServer::acceptConnection);
    }
    // Listen first: of two programs started together only one can bind the name. A name in use
    // is taken over only when nothing answers on it, so a live instance is never displaced.
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Two programs finding the same stale name take it over one after the other.
    QLockFile takeover(name + QStringLiteral(".lock"));
    if (!takeover.tryLock(2000))
        return false;
    if (m_server->listen(name))
        return true;
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void LocalCommandServer::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { handleLocalCommand(socket); });
        // A peer that connects and says nothing does not hold the connection for ever.
        QTimer::singleShot(10000, socket, [socket] { socket->disconnectFromServer(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalCommandServer::handleLocalCommand(QLocalSocket *socket)
{
    // One command per connection, ended by a line feed; it may arrive over several reads.
    // A peer that never ends its line is cut off at the size limit.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    if (!buffer.contains('\n') && buffer.size() < kMaxCommandBytes) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
    // Names go both ways as the bytes they are, also where they are not UTF-8.
    const QString command = decodeLocalFileName(buffer.left(buffer.indexOf('\n'))).trimmed();
    socket->write(encodeLocalFileName(handleCommand(command)));
    socket->flush();
    socket->disconnectFromServer();
    socket->deleteLater();
}

QString LocalCommandServer::handleCommand(const QString &command)
{
    QString reply;
    if (command == QLatin1String("LIST_LOGS")) {
        reply = listLogs();
    } else if (command == QLatin1String("LIST_LOG")) {
        reply = listReferenceLog();
    } else if (command == QLatin1String("CLOSE_LOGS")) {
        whenWired([this] { closeLogs(); });
        reply = kOk;
    } else if (command == QLatin1String("FOCUS")) {
        whenWired([this] { focusAll(); });
        reply = kOk;
    } else {
        for (const PrefixCommand &p : kPrefixCommands) {
            if (!command.startsWith(p.prefix))
                continue;
            // The plain form's path is the trimmed rest as it stands: a name ending in blanks
            // loses them there, and that form is never read any other way.
            const QString rest = command.mid(p.prefix.size());
            const QString path = p.encoded ? decodeLocalFileName(QByteArray::fromPercentEncoding(rest.toLatin1())) : rest;
            // What can be known before the open is answered; the open's own failures show in
            // the windows.
            const QString problem = openProblem(path);
            if (!problem.isEmpty()) {
                reply = QStringLiteral("ERROR: ") + problem + QLatin1Char('\n');
                break;
            }
            whenWired([this, p, path] {
                if (p.replace)
                    closeLogs();
                openLog(path);
                if (p.focus)
                    focusAll();
            });
            reply = kOk;
            break;
        }
        if (reply.isEmpty())
            reply = QStringLiteral("ERROR: unknown command\n");
    }
    return reply + kEnd;
}

QString LocalCommandServer::openCommand(bool replace, bool focus, const QString &path)
{
    QString prefix = replace ? QStringLiteral("REPLACE") : QStringLiteral("OPEN");
    if (focus)
        prefix += QStringLiteral("_FOCUS");
    if (plainFormCarries(path))
        return prefix + QLatin1Char('\t') + path;
    return prefix + kEncodedSuffix + QString::fromLatin1(encodeLocalFileName(path).toPercentEncoding());
}

QString LocalCommandServer::openProblem(const QString &path)
{
    const LocalFileStatus info = localFileStatus(path);
    if (!info.exists)
        return tr("the file does not exist: %1").arg(path);
    if (!info.isFile)
        return tr("not a file: %1").arg(path);
    QFile file;
    QString why;
    if (!openLocalFileForReading(file, path, &why))
        return tr("the file cannot be read: %1 (%2)").arg(path, why);
    return QString();
}

void LocalCommandServer::holdCommands()
{
    m_holding = true;
}

void LocalCommandServer::runHeldCommands()
{
    m_holding = false;
    const std::vector<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &action : held)
        action();
}

void LocalCommandServer::whenWired(std::function<void()> action)
{
    if (m_holding)
        m_held.push_back(std::move(action));
    else
        action();
}

QString LocalCommandServer::listLogs() const
{
    QString reply;
    auto *model = m_logsSummary ? m_logsSummary->property("logsListModel").value<QAbstractItemModel *>() : nullptr;
    if (model) {
        const auto roles = model->roleNames();
        const int role = roles.key(QByteArrayLiteral("pathAndFilename"), -1);
        if (role != -1) {
            for (int row = 0; row < model->rowCount(QModelIndex()); ++row)
                reply += model->data(model->index(row, 0), role).toString() + QLatin1Char('\n');
        }
    }
    return reply.isEmpty() ? QStringLiteral("(no logs loaded)\n") : reply;
}

QString LocalCommandServer::listReferenceLog() const
{
    // The reference file identifier's first member is its full path.
    QString path;
    if (m_logsData) {
        const QVariant id = m_logsData->property("referenceFileID");
        if (id.metaType() == QMetaType::fromType<QString>())
            path = id.toString();
        else if (id.canConvert<QVariantPair>())
            path = id.value<QVariantPair>().first.toString();
        else if (id.canConvert<QVariantList>())
            path = id.toList().value(0).toString();
    }
    return path.isEmpty() ? QStringLiteral("(no log open)\n") : path + QLatin1Char('\n');
}

void LocalCommandServer::closeLogs()
{
    if (m_logsData)
        QMetaObject::invokeMethod(m_logsData, "closeFile", Qt::DirectConnection);
}

void LocalCommandServer::openLog(const QString &path)
{
    // Queued: the reply leaves before the open starts; open failures show in the windows.
    if (m_logsData)
        QMetaObject::invokeMethod(m_logsData, "openFile", Qt::QueuedConnection, Q_ARG(QString, path));
}

void LocalCommandServer::focusAll()
{
    if (m_focusWindows)
        m_focusWindows();
}

LocalCommandResult sendLocalCommand(const QString &name, const QString &command, QString *reply, int connectMs,
                                    int replyMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectMs))
        return LocalCommandResult::NotConnected;
    socket.write(encodeLocalFileName(command + QLatin1Char('\n')));
    socket.flush();
    QByteArray data;
    if (socket.waitForReadyRead(replyMs)) {
        data = socket.readAll();
        // The server disconnects after its single write; collect anything still in flight.
        while (!data.endsWith("END\n") && socket.waitForReadyRead(200))
            data += socket.readAll();
    }
    QString text = decodeLocalFileName(data);
    const bool complete = text.endsWith(kEnd);
    if (complete)
        text.chop(kEnd.size());
    if (reply)
        *reply = text;
    return complete ? LocalCommandResult::Answered : LocalCommandResult::NoAnswer;
}
