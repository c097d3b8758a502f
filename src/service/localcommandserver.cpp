#include "localcommandserver.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QStandardPaths>
#include <QVariant>

namespace {

const QString kEnd = QStringLiteral("END\n");
const QString kOk = QStringLiteral("OK\n");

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

LocalCommandServer::LocalCommandServer(QObject *parent) : QObject(parent) {}

LocalCommandServer::~LocalCommandServer() = default;

QString LocalCommandServer::serverName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).absoluteFilePath(QStringLiteral("Pellaris"));
}

bool LocalCommandServer::listen(const QString &name)
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &LocalCommandServer::acceptConnection);
    }
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void LocalCommandServer::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { handleLocalCommand(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalCommandServer::handleLocalCommand(QLocalSocket *socket)
{
    // One command per connection: what arrived in the first read is the command.
    disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
    const QString command = QString::fromUtf8(socket->readAll()).trimmed();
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

bool sendLocalCommand(const QString &name, const QString &command, QString *reply, int connectMs, int replyMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectMs))
        return false;
    socket.write((command + QLatin1Char('\n')).toUtf8());
    socket.flush();
    QByteArray data;
    if (socket.waitForReadyRead(replyMs)) {
        data = socket.readAll();
        // The server disconnects after its single write; collect anything still in flight.
        while (!data.endsWith("END\n") && socket.waitForReadyRead(200))
            data += socket.readAll();
    }
    if (reply) {
        QString text = QString::fromUtf8(data);
        if (text.endsWith(kEnd))
            text.chop(kEnd.size());
        *reply = text;
    }
    return true;
}
