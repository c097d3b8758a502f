#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDateTime;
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

    // The folders a save makes its scratch folder in, the first usable one taken. Which one that
    // is may differ from one run to the next, so a clean-up looks in every one.
    static QStringList scratchFolders();
    // A save killed before it removed its scratch folder leaves a copy of the settings, keys
    // included, until the next reboot. Removes, in folders only, the scratch folders this
    // program's saves made: named as a save names them, the user's own, last modified before
    // startedAt (a later one may be another instance's save under way) and holding nothing but
    // files. Nothing else in folders is touched. Answers the folders removed.
    static QStringList removeLeftoverScratch(const QStringList &folders, const QDateTime &startedAt);

signals:
    void saveFailed(const QString &path, const QString &reason);
    void saveSucceeded(const QString &path);

private:
    SettingsFile() = default;
    bool write(const QString &target, const std::function<void(QSettings &)> &edit, QString *reason);
    static bool writeInScratch(const QString &target, const QByteArray &current,
                               const std::function<void(QSettings &)> &edit, QByteArray *bytes, QString *reason);
};
