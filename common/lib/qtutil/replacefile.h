#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes, whole, or leaves the old file byte for byte. The new
// content goes to a copy beside the file named by saveCopyTemplate, is synced, takes the old
// file's place by a rename and the folder is synced after; a copy that cannot be finished is
// removed. The old file's permissions carry over, and a symbolic link keeps pointing where it did:
// its target is replaced. On failure it returns false with the system's reason in `reason` and
// the step that failed in `failedStep`.
enum class ReplaceStep {
    // The copy could not be made, or the file may not be replaced.
    Open,
    // Fewer bytes reached the copy than were given: the disk filled or refused part way.
    Write,
    // The copy's bytes could not be made to stay on the disk.
    Sync,
    // The copy could not take the file's place.
    Rename,
};
bool replaceFileWhole(const QString &path, const QByteArray &bytes, QString *reason = nullptr,
                      ReplaceStep *failedStep = nullptr);

// The name of a save's copy of fileName, its six last characters left to fill: hidden, and named
// so that nothing but a save of this program has such a name, which lets a clean-up after a kill
// remove exactly these.
QString saveCopyTemplate(const QString &fileName);
// Whether fileName is such a copy of a file, and of which one when savedName is given.
bool isSaveCopyName(const QString &fileName, const QString &savedName = QString());
