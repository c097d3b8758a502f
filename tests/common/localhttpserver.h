#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request it receives and answers
// each path with a configured reply. Header-only and without Q_OBJECT, so any test can include it.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

#include <memory>
#include <utility>

class LocalHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            return {};
        }
        bool hasHeader(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        }
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        bool silent = false; // accept the request and never answer
        enum class Framing { Length, NoLength, Chunked };
        Framing framing = Framing::Length;
        qsizetype declaredLength = -1; // a Content-Length other than the body's: a body cut short
        bool stallAfterHead = false;   // send the head only and keep the line open
        qsizetype stallAfterBody = -1; // send the head and this many body bytes, then keep the line open
        qsizetype trickleBytes = 0;    // unchunked bodies: send this many bytes at a time,
        int trickleMs = 0;             // this many milliseconds apart
        bool held = false;             // answered whole when the test calls releaseHeld()
        qsizetype resetAfterBody = -1; // send the head and this many body bytes, then reset the line
    };

    LocalHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    ~LocalHttpServer() { m_server.close(); }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }

    // The reply for a path (the target without its query); other paths get 404.
    void setReply(const QByteArray &path, const Reply &reply) { m_replies.insert(path, reply); }

    const QList<Request> &requests() const { return m_requests; }

    // Sends the held answers, in the order their requests came.
    void releaseHeld()
    {
        for (const auto &[socket, answer] : std::exchange(m_held, {}))
            if (socket) {
                socket->write(answer);
                socket->disconnectFromHost();
            }
    }

private:
    struct Connection
    {
        QByteArray buffer;
        bool continued = false;
    };

    void accept(QTcpSocket *socket)
    {
        auto state = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] {
            state->buffer += socket->readAll();
            handle(socket, *state);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void handle(QTcpSocket *socket, Connection &state)
    {
        const int headEnd = state.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = state.buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (request.headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = request.headers.last().second.toLongLong();
        }
        if (!state.continued && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
            state.continued = true;
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (state.buffer.size() - (headEnd + 4) < contentLength)
            return;
        request.body = state.buffer.mid(headEnd + 4, contentLength);
        state.buffer.clear();
        m_requests.append(request);

        const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                    : request.target.indexOf('?'));
        const Reply reply = m_replies.value(path, Reply{404, "not found", "text/plain", false});
        if (reply.silent)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        answer += "Content-Type: " + reply.contentType + "\r\n";
        const bool stalls = reply.stallAfterHead || reply.stallAfterBody >= 0 || reply.resetAfterBody >= 0;
        if (reply.framing == Reply::Framing::Length || reply.stallAfterHead)
            answer += "Content-Length: "
                + QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size()) + "\r\n";
        if (reply.framing == Reply::Framing::Chunked)
            answer += "Transfer-Encoding: chunked\r\n";
        answer += "Connection: close\r\n\r\n";
        const QByteArray sent = reply.body.left(reply.stallAfterHead            ? 0
                                                    : reply.resetAfterBody >= 0 ? reply.resetAfterBody
                                                    : stalls                    ? reply.stallAfterBody
                                                                                : reply.body.size());
        if (reply.trickleBytes > 0 && reply.framing != Reply::Framing::Chunked) {
            socket->write(answer);
            trickle(socket, sent, reply.trickleBytes, reply.trickleMs, !stalls);
            return;
        }
        if (stalls) {
            socket->write(answer + sent);
            if (reply.resetAfterBody >= 0)
                QTimer::singleShot(50, socket, [socket] { reset(socket); });
            return;
        }
        if (reply.framing == Reply::Framing::Chunked) {
            for (qsizetype at = 0; at < reply.body.size(); at += 1000) {
                const QByteArray piece = reply.body.mid(at, 1000);
                answer += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            answer += "0\r\n\r\n";
        } else {
            answer += reply.body;
        }
        if (reply.held) {
            m_held.append({socket, answer});
            return;
        }
        socket->write(answer);
        socket->disconnectFromHost();
    }

    // A connection reset, as a unit that reboots mid-transfer gives: no orderly end of the stream.
    static void reset(QTcpSocket *socket)
    {
        const linger abortive{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        socket->abort();
    }

    // Writes one piece now and the next one a period later; at the end closes, unless it stalls.
    static void trickle(QTcpSocket *socket, QByteArray rest, qsizetype piece, int ms, bool close)
    {
        socket->write(rest.left(piece));
        rest.remove(0, piece);
        if (!rest.isEmpty())
            QTimer::singleShot(ms, socket, [=] { trickle(socket, rest, piece, ms, close); });
        else if (close)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
    QHash<QByteArray, Reply> m_replies;
    QList<Request> m_requests;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

// The server on a thread of its own, as a unit on the network is: it goes on sending while the
// thread of the code under test is held up (by a file synced to disk on a loaded machine, say),
// where a server on that same thread would stop sending while the client's timeouts still ran.
// The server is reached only through run(), on its own thread.
class LocalHttpServerThread
{
public:
    LocalHttpServerThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server = std::make_unique<LocalHttpServer>(); }, Qt::BlockingQueuedConnection);
    }

    ~LocalHttpServerThread()
    {
        QMetaObject::invokeMethod(&m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // Calls `f` with the server on the server's thread and waits until it returns.
    template<class F>
    void run(F &&f)
    {
        QMetaObject::invokeMethod(&m_context, [this, &f] { f(*m_server); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<LocalHttpServer> m_server;
};
