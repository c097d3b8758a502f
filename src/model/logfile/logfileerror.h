#pragma once

// Result of every log-opening step, reader and converter. Carried as a small integer: callees'
// non-zero values pass through unchanged, and only the opener turns one into a user message.
enum LogFileError : int {
    LogFileNoError = 0,
    LogFileCannotOpen = 1,
    LogFileChecksumMismatch = 2,
    LogFileNoRecordTimes = 3,
    LogFileTooShort = 4,
    LogFileTimestampBackwards = 5,
    LogFileNoBookmark = 9,
    LogFileTempFileUnavailable = 11,
    LogFileMapFailed = 12,
    LogFileDecompressionFailed = 13,
    LogFileLz4Error = 14,
    LogFileReadWriteFailed = 15,
    LogFileHeaderNotDecoded = 16,
    LogFileBadCompression = 17,
    LogFileStreamFailed = 18,
    LogFileBadMarker = 19,
    LogFileBadLength = 20,
    LogFileHeaderOverrun = 21,
    LogFileNoRecords = 22,
    LogFileNotKavoriLog = 23,
    LogFileCompactLogUnsupported = 24,
    LogFileUnknownFormat = 25,
    // 26 to 29 are the log2 reader's own (Log2LoaderError).
    LogFileArchivePasswordRefused = 30,
    // A channel of an indexed log whose arrays were damaged when it was read; the log stays open.
    LogFileChannelDamaged = 31,
    // An indexed log whose trailer is not the file's last bytes: something was written after it.
    LogFileIndexEndDamaged = 32,
};
