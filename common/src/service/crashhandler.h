#pragma once

#include <csignal>

// A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes a text dump named
// <prefix>_YYYYMMDD_hhmmss.dmp (UTC): signal, fault address, registers, backtrace and memory map. The
// environment variable KAVORI_FULL_CRASH_DUMP, read at the crash, selects the full kind, which also adds the
// process status and raises the core-file limit. The default action of the signal follows.
//
// A null or empty prefix is ignored; a prefix is cut to 239 characters.
void installCrashHandler(const char *prefix);

// Writes a dump now; `info` and `context` are those a signal handler receives and may be null.
// Uses only async-signal-safe calls. Returns whether a dump file was written; a failed one is removed.
bool writeCrashDump(const siginfo_t *info, const void *context);
