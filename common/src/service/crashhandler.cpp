/*
 * Turns a fatal signal into a text dump on disk and then lets the signal end the process.
 * installCrashHandler prepares what the handler will need: the path prefix, the folders, a loaded
 * unwinder and an alternate stack. When a signal arrives, crashSignalHandler lets the first crash
 * through to writeCrashDump, which opens the file and sends its sections through a Writer, and
 * then restores the default action and raises the signal again. Without a stored prefix
 * writeCrashDump returns false, so installation has to come first.
 */
#include "crashhandler.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

extern char **environ;

namespace {

// Everything below runs inside a signal handler after memory may be corrupt: no allocation, no locks, no
// stdio, only the system calls that POSIX lists as async-signal-safe and plain code on fixed buffers.

constexpr std::size_t prefixCapacity = 240;
// A stored prefix has at most 239 characters and the suffix for a four-digit year has 20, so with
// the terminator the longest name takes exactly 260 bytes and nothing is cut.
constexpr std::size_t pathCapacity = 260;
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char g_prefix[prefixCapacity] = {};
// Set by the first crash and not cleared again, so a second signal, from another thread or from
// the dump code itself, skips the dump and goes straight to the default action.
std::atomic<bool> g_dumping{false};
alignas(16) char g_alternateStack[64 * 1024];

std::size_t textLength(const char *text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Keeps at most capacity - 1 characters and then terminates, so capacity must be at least 1. With
// capacity 4, "abcdef" becomes "abc".
void copyText(char *target, std::size_t capacity, const char *source)
{
    std::size_t n = 0;
    for (; source[n] && n + 1 < capacity; ++n)
        target[n] = source[n];
    target[n] = '\0';
}

// A small fixed buffer that writes to a file descriptor and remembers whether every write succeeded.
class Writer
{
public:
    explicit Writer(int fd) : m_fd(fd) { }
    ~Writer() { flush(); }

    Writer &text(const char *s)
    {
        while (*s)
            put(*s++);
        return *this;
    }
    // The digits are produced lowest first and put in reverse. The do loop runs at least once, so
    // 0 prints as "0". A width pads with zeros but does not cut: with width 2, 7 gives "07" and
    // 123 gives "123".
    Writer &decimal(unsigned long long value, int width = 0)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        for (int i = n; i < width; ++i)
            put('0');
        while (n)
            put(digits[--n]);
        return *this;
    }
    Writer &signedDecimal(long long value)
    {
        if (value < 0) {
            // The negation is done in unsigned arithmetic because the magnitude of the smallest
            // long long does not fit the signed type. For -6 the cast gives 2^64 - 6, and 0 minus
            // that wraps to 6.
            put('-');
            return decimal(0ULL - static_cast<unsigned long long>(value));
        }
        return decimal(static_cast<unsigned long long>(value));
    }
    Writer &hex(unsigned long long value)
    {
        text("0x");
        // Prints a fixed 16 digits, from the top four bits down, so that columns of addresses line
        // up.
        for (int shift = 60; shift >= 0; shift -= 4)
            put("0123456789abcdef"[(value >> shift) & 0xF]);
        return *this;
    }
    void copyFile(const char *path)
    {
        // The chunks below bypass m_buffer, so text still waiting there has to go out first or it
        // would land behind the file's content.
        flush();
        const int in = open(path, O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            text("(unreadable)\n");
            return;
        }
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(in, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            // Ends at the end of the file and also on a read error. Only failed writes clear m_ok,
            // so a source that cannot be read does not make the dump count as failed.
            if (got <= 0)
                break;
            writeAll(chunk, std::size_t(got));
        }
        close(in);
    }
    void flush()
    {
        writeAll(m_buffer, m_used);
        // The buffer is emptied even after a failed write, which gives put room again; m_ok keeps
        // the failure.
        m_used = 0;
    }
    bool ok() const { return m_ok; }

private:
    void put(char c)
    {
        if (m_used == sizeof m_buffer)
            flush();
        m_buffer[m_used++] = c;
    }
    void writeAll(const char *data, std::size_t size)
    {
        // write may accept only part of the data, so the loop offers the rest until all of it is
        // taken or an error other than an interruption occurs.
        while (size > 0) {
            const ssize_t done = write(m_fd, data, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                m_ok = false;
                return;
            }
            data += done;
            size -= std::size_t(done);
        }
    }

    int m_fd;
    bool m_ok = true;
    char m_buffer[512];
    std::size_t m_used = 0;
};

// Creates every folder on the way to the file `path` names; failures are ignored (a folder may exist).
void createFoldersFor(const char *path)
{
    char folder[pathCapacity];
    copyText(folder, sizeof folder, path);
    char *lastSlash = nullptr;
    for (char *p = folder; *p; ++p) {
        if (*p == '/')
            lastSlash = p;
    }
    if (!lastSlash)
        return;
    *lastSlash = '\0';
    // Starts after the first character so that the leading slash of an absolute path is not turned
    // into an empty name. For "/a/b/c" this loop makes "/a" and the call after it makes "/a/b";
    // "c" is the file's part and is not created.
    for (char *p = folder + 1; *p; ++p) {
        if (*p == '/') {
            *p = '\0';
            mkdir(folder, 0700);
            *p = '/';
        }
    }
    if (folder[0])
        mkdir(folder, 0700);
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), without the C library's locked time zone code.
void civilFromDays(long long days, unsigned &year, unsigned &month, unsigned &day)
{
    // Counting years from 1 March puts the leap day at the end of a year, so the month formula
    // needs no leap case. For days = 0 the sum 719468 gives era 4, day 135080 of that era, year
    // 369 and day 306 of that year; mp is then 10, hence month 1, day 1 and year 369 + 1600 + 1 =
    // 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = unsigned(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// "<prefix>_YYYYMMDD_hhmmss.dmp" in UTC, cut to the buffer's size.
void dumpFileName(char *name, std::size_t capacity)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    // Rounds down for times before the epoch too, which keeps secondOfDay between 0 and 86399:
    // second -1 gives day -1 and second 86399 of it.
    const long long days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const long long secondOfDay = seconds - days * 86400;
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    const unsigned fields[] = {
        year, month, day, unsigned(secondOfDay / 3600), unsigned(secondOfDay / 60 % 60), unsigned(secondOfDay % 60)};
    const int widths[] = {4, 2, 2, 2, 2, 2};

    char suffix[32];
    std::size_t n = 0;
    suffix[n++] = '_';
    for (int i = 0; i < 6; ++i) {
        if (i == 3)
            suffix[n++] = '_';
        char digits[12];
        int d = 0;
        unsigned value = fields[i];
        do {
            digits[d++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        for (int pad = d; pad < widths[i]; ++pad)
            suffix[n++] = '0';
        while (d)
            suffix[n++] = digits[--d];
    }
    for (const char *ext = ".dmp"; *ext; ++ext)
        suffix[n++] = *ext;
    suffix[n] = '\0';

    copyText(name, capacity, g_prefix);
    const std::size_t used = textLength(name);
    copyText(name + used, capacity - used, suffix);
}

// 1 to 7 characters beginning with 1, t, T, y or Y. Walks the environment itself rather than calling getenv.
bool fullDumpRequested()
{
    // The name includes the equals sign, so a variable whose longer name merely begins the same
    // way does not match.
    static const char name[] = "KAVORI_FULL_CRASH_DUMP=";
    for (char **entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, sizeof name - 1) != 0)
            continue;
        const char *value = *entry + sizeof name - 1;
        const std::size_t length = textLength(value);
        return length >= 1 && length <= 7
            && (value[0] == '1' || value[0] == 't' || value[0] == 'T' || value[0] == 'y' || value[0] == 'Y');
    }
    return false;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "other";
    }
}

void writeRegisters(Writer &out, const void *context)
{
    out.text("\n[registers]\n");
    if (!context) {
        out.text("(none)\n");
        return;
    }
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    // The names stand in the index order of gregs and must stay so; the loop ends at the shorter
    // of the two lists.
    static const char *const names[] = {"r8",  "r9",  "r10",    "r11", "r12",    "r13",     "r14", "r15",
                                        "rdi", "rsi", "rbp",    "rbx", "rdx",    "rax",     "rcx", "rsp",
                                        "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    for (int i = 0; i < NGREG && i < int(sizeof names / sizeof *names); ++i)
        out.text(names[i]).text(" ").hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[i])).text("\n");
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i)
        out.text("x").decimal(unsigned(i)).text(" ").hex(uc->uc_mcontext.regs[i]).text("\n");
    out.text("sp ").hex(uc->uc_mcontext.sp).text("\npc ").hex(uc->uc_mcontext.pc).text("\n");
#else
    (void)uc;
    out.text("(not recorded on this processor)\n");
#endif
}

void raiseCoreLimit(Writer &out)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_CORE, &limit) != 0)
        return;
    // A process may raise its soft limit up to the hard one without privileges, but not beyond it.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
    out.text("core file limit: ");
    if (limit.rlim_cur == RLIM_INFINITY)
        out.text("unlimited\n");
    else
        out.decimal(limit.rlim_cur).text("\n");
}

void crashSignalHandler(int signal, siginfo_t *info, void *context)
{
    if (!g_dumping.exchange(true))
        writeCrashDump(info, context);
    // Hand the signal to the system's default action: the process ends (with a core file where enabled).
    struct sigaction fallback
    { };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending until the
    // handler returns and then meets the default action set above.
    raise(signal);
}

} // namespace

bool writeCrashDump(const siginfo_t *info, const void *context)
{
    if (!g_prefix[0])
        return false;
    char path[pathCapacity];
    dumpFileName(path, sizeof path);
    createFoldersFor(path);
    // Two dumps within the same second share a name; the later one replaces the earlier. Only the
    // owner gets access to the file.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const bool full = fullDumpRequested();
    bool ok = true;
    {
        // The Writer has a scope of its own so that its destructor, which flushes, runs before fd
        // is closed.
        Writer out(fd);
        out.text("Pellaris crash dump\nkind: ").text(full ? "full" : "normal").text("\nprocess: ");
        out.decimal(static_cast<unsigned long long>(getpid())).text("\n");
        if (info) {
            out.text("signal: ").decimal(unsigned(info->si_signo)).text(" ").text(signalName(info->si_signo));
            out.text("\ncode: ").signedDecimal(info->si_code);
            out.text("\nfault address: ").hex(reinterpret_cast<unsigned long long>(info->si_addr)).text("\n");
        } else {
            out.text("signal: none\n");
        }
        if (full)
            raiseCoreLimit(out);
        writeRegisters(out, context);

        out.text("\n[backtrace]\n");
        // backtrace_symbols_fd writes to fd directly, past the Writer's buffer, so the heading
        // must be flushed first to stand above the frames.
        out.flush();
        void *frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);

        out.text("\n[memory map]\n");
        out.copyFile("/proc/self/maps");
        if (full) {
            out.text("\n[status]\n");
            out.copyFile("/proc/self/status");
        }
        // ok() knows only about writes already made, so the flush has to come before the query.
        out.flush();
        ok = out.ok();
    }
    // close can still report an error from an earlier write, so its result counts towards success
    // as well.
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(path);
    return ok;
}

void installCrashHandler(const char *prefix)
{
    if (!prefix || !prefix[0])
        return;
    copyText(g_prefix, sizeof g_prefix, prefix);
    createFoldersFor(g_prefix);

    // backtrace loads its unwinder on first use, which allocates; do that now, not inside the handler.
    void *warmUp[1];
    backtrace(warmUp, 1);

    // A stack overflow leaves no stack for the handler; it runs on a stack of its own.
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action
    { };
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // The handlers go in last, when the prefix, the unwinder and the alternate stack are ready for
    // them.
    for (int signal : crashSignals)
        sigaction(signal, &action, nullptr);
}
