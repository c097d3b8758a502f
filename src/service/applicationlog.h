#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The first instance's log of every Qt message, from every thread, in "app.log" of the
// application data folder; the previous run's file is kept as "app.log.old".
namespace ApplicationLog {

// Rotates the files, opens "app.log" and installs fileMessageHandler. Called once, in server mode.
// A folder or file that cannot be made leaves the program without a log file; nothing is reported.
void open(const QString &folder);

void fileMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The text of one line: the local date and time in Qt's text format, ": ", the message, "\n".
QByteArray formatLine(const QDateTime &when, const QString &message);

} // namespace ApplicationLog
