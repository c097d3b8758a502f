#include "localcommandserver.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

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
};

const PrefixCommand kPrefixCommands[] = {
    {QStringLiteral("OPEN\t"), false, false},
    {QStringLiteral("OPEN_FOCUS\t"), false, true},
    {QStringLiteral("REPLACE\t"), true, false},
    {QStringLiteral("REPLACE_FOCUS\t"), true, true},
};

} // namespace

LocalCommandServer::LocalCommandServer(QObject *parent) : QObject(parent) { }

LocalCommandServer::~LocalCommandServer() = default;

QString LocalCommandServer::serverName()
{
    // The runtime folder is the user's own (mode 0700), so only the user reaches the socket.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/pellaris-") + qEnvironmentVariable("USER", QStringLiteral("user"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir(folder).absoluteFilePath(QStringLiteral("Pellaris"));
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
    const QString command = QString::fromUtf8(buffer.left(buffer.indexOf('\n'))).trimmed();
    socket->write(handleCommand(command).toUtf8());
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
        closeLogs();
        reply = kOk;
    } else if (command == QLatin1String("FOCUS")) {
        focusAll();
        reply = kOk;
    } else {
        for (const PrefixCommand &p : kPrefixCommands) {
            if (!command.startsWith(p.prefix))
                continue;
            if (p.replace)
                closeLogs();
            openLog(command.mid(p.prefix.size()));
            if (p.focus)
                focusAll();
            reply = kOk;
            break;
        }
        if (reply.isEmpty())
            reply = QStringLiteral("ERROR: unknown command\n");
    }
    return reply + kEnd;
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
    socket.write((command + QLatin1Char('\n')).toUtf8());
    socket.flush();
    QByteArray data;
    if (socket.waitForReadyRead(replyMs)) {
        data = socket.readAll();
        // The server disconnects after its single write; collect anything still in flight.
        while (!data.endsWith("END\n") && socket.waitForReadyRead(200))
            data += socket.readAll();
    }
    QString text = QString::fromUtf8(data);
    const bool complete = text.endsWith(kEnd);
    if (complete)
        text.chop(kEnd.size());
    if (reply)
        *reply = text;
    return complete ? LocalCommandResult::Answered : LocalCommandResult::NoAnswer;
}
