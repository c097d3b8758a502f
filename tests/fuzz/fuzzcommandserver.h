#pragma once

#include "fuzzsupport.h"
#include "localcommandserver.h"

#include <QAbstractItemModel>
#include <QLocalSocket>
#include <QMetaObject>
#include <QMutex>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringList>
#include <QThread>

#include <utility>

// The running instance's side of the single-instance socket for the targets that talk to it: the
// program's command server on a thread of its own, so that a target's client can block on the
// socket as a second start does, over log presenters that record what they are asked.
namespace FuzzCommandServer {

// Stands in for the log presenters; lives on the server's thread.
class RecordingLogs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *logsListModel READ logsListModel CONSTANT)
    Q_PROPERTY(QStringList referenceFileID READ referenceFileID CONSTANT)

public:
    QStandardItemModel model;
    QStringList reference;
    // "close", "open:" and the path, "focus", in the order asked.
    QStringList calls;

    QAbstractItemModel *logsListModel() { return &model; }
    QStringList referenceFileID() const { return reference; }

public slots:
    void closeFile() { calls << QStringLiteral("close"); }
    void openFile(const QString &path) { calls << QStringLiteral("open:") + path; }
};

class Instance
{
public:
    // Serves on a socket in the process's scratch space; `logs` are listed as open, the first the reference.
    explicit Instance(const QStringList &logs)
    {
        m_name = FuzzSupport::freshFolder(QStringLiteral("socket")) + QStringLiteral("/Pellaris");
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onServerThread([this, logs] {
            m_logs = new RecordingLogs;
            m_logs->model.setItemRoleNames({{Qt::UserRole + 1, "pathAndFilename"}});
            for (const QString &path : logs) {
                auto *item = new QStandardItem;
                item->setData(path, Qt::UserRole + 1);
                m_logs->model.appendRow(item);
            }
            m_logs->reference = QStringList{logs.value(0), QStringLiteral("0")};
            m_server = new LocalCommandServer;
            m_server->set_logsDataPresenter(m_logs);
            m_server->set_logsSummaryPresenter(m_logs);
            m_server->set_focusWindows([logs = m_logs] { logs->calls << QStringLiteral("focus"); });
            m_listening = m_server->listen(m_name);
        });
        FuzzSupport::require(m_listening, "the command server listens");
    }

    ~Instance()
    {
        onServerThread([this] {
            delete m_server;
            delete m_logs;
        });
        m_thread.quit();
        m_thread.wait();
    }

    QString name() const { return m_name; }

    // What the presenters were asked since the last call. Run on the server's thread after every
    // queued open it posted, so those count.
    QStringList takeCalls()
    {
        QStringList calls;
        onServerThread([this, &calls] { calls = std::exchange(m_logs->calls, {}); });
        return calls;
    }

private:
    template<typename F>
    void onServerThread(F f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }

    QString m_name;
    QThread m_thread;
    QObject m_context;
    RecordingLogs *m_logs = nullptr;
    LocalCommandServer *m_server = nullptr;
    bool m_listening = false;
};

// The command's calls as the server makes them for an open that it accepts.
inline QStringList openCalls(bool replace, bool focus, const QString &path)
{
    QStringList calls;
    // The open is queued: the windows are raised before it starts.
    if (replace)
        calls << QStringLiteral("close");
    if (focus)
        calls << QStringLiteral("focus");
    calls << QStringLiteral("open:") + path;
    return calls;
}

} // namespace FuzzCommandServer
