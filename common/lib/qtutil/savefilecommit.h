#pragma once

class QSaveFile;

// Replaces the target with what was written to `file`, or leaves the old file byte for byte.
// QSaveFile's own commit lets a short write through on Qt 6.4: a buffered write that fails only
// when flushed at closing, or one cut short by a full disk or a file-size limit, is renamed over
// the old file as if it were whole. This flushes first and refuses any write error; a write cut
// short at once shows in its returned count, which the caller checks. The new file is synced
// before it takes the old one's place, and a failed sync fails the commit with errno telling why;
// the folder is synced after the rename. On failure it returns false with `file.errorString()`
// telling why; the file is left uncommitted, and destroying it drops the temporary copy.
bool commitSaveFile(QSaveFile &file);
