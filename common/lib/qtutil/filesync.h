#pragma once

class QString;

// Whether what was written through the descriptor is on the disk. False, with errno telling why,
// when the system could not put it there: the data may be lost although every write succeeded.
bool syncFileToDisk(int descriptor);
// Puts the folder holding path on the disk, so that a rename or creation there survives a power
// cut. The file's content is safe either way; a failure is only logged.
void syncFolderOf(const QString &path);
