#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Every file that holds the user's work (pages, layouts, workspaces) is written here, whole:
// the new content replaces the old only once it is complete, so a failed write leaves the old file
// byte for byte. A failure is logged with the path and answered with false, and its reason goes
// into `reason` when given.
bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *reason = nullptr);
// The object as indented JSON.
bool saveJsonFile(const QString &path, const QJsonObject &object, QString *reason = nullptr);
// Reads `from` whole and writes it to `to`, replacing what was there.
bool copyFileWhole(const QString &from, const QString &to);
