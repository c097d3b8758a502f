#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSettings;

// The one writer of the program's settings file (QSettings' own file, in its INI form). A save
// applies an edit to a copy of what the file holds now, made in a private scratch folder, and
// replaces the file with the copy's bytes whole (replaceFileWhole), so a disk that refuses any
// step leaves the old file byte for byte. No QSettings object on the file itself is ever given a
// value: its own sync commits whatever its write and sync answered, and only says so after the
// file was replaced. Readers keep reading through QSettings. GUI thread.
class SettingsFile : public QObject
{
    Q_OBJECT

public:
    static SettingsFile &instance();

    // Where QSettings keeps the settings of this application.
    static QString path();

    // Applies `edit` to what the file holds and writes the result. On failure the file is as it
    // was, saveFailed tells why, and false is returned (with the reason, when asked).
    bool save(const std::function<void(QSettings &)> &edit, QString *reason = nullptr);

signals:
    void saveFailed(const QString &path, const QString &reason);
    void saveSucceeded(const QString &path);

private:
    SettingsFile() = default;
    bool write(const QString &target, const std::function<void(QSettings &)> &edit, QString *reason);
};
