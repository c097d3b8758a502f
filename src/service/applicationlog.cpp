/*
 * Takes over Qt's message handler, appends each message to a file and passes it on to the handler
 * that was there before. The mutex guards the file, since messages arrive from any thread.
 */
#include "applicationlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

QMutex s_mutex;
std::unique_ptr<QFile> s_file;
QtMessageHandler s_previous = nullptr;

} // namespace

namespace ApplicationLog {

QByteArray formatLine(const QDateTime &when, const QString &message)
{
    return (when.toString(Qt::TextDate) + QStringLiteral(": ") + message + QLatin1Char('\n')).toUtf8();
}

void open(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    const QString logPath = dir.absoluteFilePath(QStringLiteral("app.log"));
    const QString oldPath = dir.absoluteFilePath(QStringLiteral("app.log.old"));
    if (QFile::exists(logPath)) {
        // QFile::rename does not replace an existing file, so the older log has to go first.
        QFile::remove(oldPath);
        QFile::rename(logPath, oldPath);
    }
    {
        QMutexLocker lock(&s_mutex);
        auto file = std::make_unique<QFile>(logPath);
        // If opening fails, s_file stays null and the handler merely passes messages on.
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            s_file = std::move(file);
    }
    s_previous = qInstallMessageHandler(fileMessageHandler);
}

void fileMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while this thread writes a line (a file warning) must not deadlock on the mutex.
    thread_local bool writing = false;
    if (!writing) {
        writing = true;
        QMutexLocker lock(&s_mutex);
        if (s_file) {
            s_file->write(formatLine(QDateTime::currentDateTime(), message));
            // Flushed line by line, so the last messages before a crash reach the file.
            s_file->flush();
        }
        writing = false;
    }
    // Runs after the lock is released, and also for a nested message that was not written.
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace ApplicationLog
