/*
 * Routes Qt's process-wide message handler into a list held by the living catcher. A static
 * handler finds that object through one shared pointer, and the destructor puts the earlier
 * handler back. Messages caught meanwhile are not passed on to it.
 */
#pragma once

// Collects every Qt message while alive, as "<level>: <text>", so that a test can say exactly what
// was logged, including that nothing was.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class MessageCatcher
{
public:
    MessageCatcher()
    {
        // Set before the handler goes in, so the first message already finds its catcher.
        current() = this;
        m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    }
    ~MessageCatcher()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

private:
    static MessageCatcher *&current()
    {
        static MessageCatcher *instance = nullptr;
        return instance;
    }

    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Indexed by QtMsgType, where info is 4, after fatal at 3.
        static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
        MessageCatcher *catcher = current();
        if (catcher == nullptr)
            return;
        // Qt calls the handler on whichever thread logs.
        QMutexLocker lock(&catcher->m_mutex);
        catcher->m_messages.append(QString::fromLatin1(levels[type]) + QStringLiteral(": ") + text);
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
};
