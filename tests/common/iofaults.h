/*
 * A Fault stores a kind of call, an error number and a folder in the variables of detail, which
 * every wrapper below shares. Each wrapper asks fails() whether its own kind is armed and its
 * target lies under that folder. If so, it sets errno and returns -1 without touching the disk;
 * otherwise it forwards its arguments to the next definition of the same name. There is one set of
 * variables, so one Fault can be in force at a time.
 */
#pragma once

// Faults of the disk under a folder, injected below every library: the C library's calls that
// create, write, sync and rename files are defined here, in the test executable, so Qt's and
// SQLite's own calls come here first and go on to the C library's unless a fault is armed.
// Include it in one source file of a test, and give the test ENABLE_EXPORTS, so that libraries
// loaded later (the SQLite driver) find these definitions too.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace IoFaults {

// Rename covers the link that names a new file's unnamed copy.
enum class Call {
    // The disarmed state: no wrapper passes it to fails(), so nothing matches.
    None,
    // An open with O_CREAT counts even if the file already exists; an open without a creating flag
    // is let through.
    Create,
    Write,
    Sync,
    Rename
};

namespace detail {

// Fault stores this last and fails() reads it first, so a thread that sees the armed call also
// sees the folder and error written before it.
inline std::atomic<Call> armed{Call::None};
inline std::atomic<int> error{0};
inline char folder[PATH_MAX]{};
inline std::size_t folderLength = 0;

// Compares the leading characters as text, without resolving the path. A null path does not match.
inline bool isUnderFolder(const char *path)
{
    return path && std::strncmp(path, folder, folderLength) == 0;
}

inline bool fails(Call call, const char *path)
{
    return armed.load() == call && isUnderFolder(path);
}

// A descriptor carries no path, so it is looked up through its link in /proc/self/fd. Files opened
// before the fault was armed are therefore caught too.
inline bool fails(Call call, int descriptor)
{
    // Checked first so that an unarmed write costs one atomic load and no readlink.
    if (armed.load() != call)
        return false;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    // readlink adds no terminator, so one byte of the buffer is kept back for it.
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    // A descriptor that cannot be looked up counts as outside the folder, and the real call then
    // reports its own error.
    if (length <= 0)
        return false;
    path[length] = '\0';
    return isUnderFolder(path);
}

inline bool creates(int flags)
{
    // O_TMPFILE includes the bit of O_DIRECTORY, so the whole mask is compared; testing for any
    // common bit would take a plain open of a directory for a creation.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

template<typename Function>
Function next(const char *name)
{
    // RTLD_NEXT starts the search after this executable, which skips the wrapper itself. Calling
    // the function by name instead would recurse without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace detail

// While it lives, every such call on a file under folder fails with error.
class Fault
{
public:
    // For Write and Sync, folder must be absolute and free of symbolic links, because /proc gives
    // resolved paths. For Create and Rename it must be spelled as the caller of the wrapped
    // function spells it.
    Fault(Call call, int error, const QString &folder)
    {
        const QByteArray path = folder.toLocal8Bit();
        // Copies at most PATH_MAX - 1 characters, so the last byte of the static array stays zero
        // and ends the string.
        std::strncpy(detail::folder, path.constData(), sizeof detail::folder - 1);
        detail::folderLength = std::strlen(detail::folder);
        detail::error = error;
        // Arming comes last, once the folder, its length and the error are in place.
        detail::armed = call;
    }
    // Disarms whatever is armed, so the end of an inner Fault would also end an outer one.
    ~Fault() { detail::armed = Call::None; }
    Fault(const Fault &) = delete;
    Fault &operator=(const Fault &) = delete;
};

} // namespace IoFaults

// Returns from the enclosing wrapper, in the C library's way of failing. The target's type picks
// the overload of fails(): IOFAULTS_FAIL(Write, descriptor) looks the descriptor up,
// IOFAULTS_FAIL(Rename, to) compares the path.
#define IOFAULTS_FAIL(call, target)                                                                                    \
    do {                                                                                                               \
        if (IoFaults::detail::fails(IoFaults::Call::call, target)) {                                                   \
            errno = IoFaults::detail::error;                                                                           \
            return -1;                                                                                                 \
        }                                                                                                              \
    } while (false)

// The mode an open that creates is given, after `flags`.
#define IOFAULTS_MODE(flags, mode)                                                                                     \
    mode_t mode = 0;                                                                                                   \
    if (IoFaults::detail::creates(flags)) {                                                                            \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = va_arg(arguments, mode_t);                                                                              \
        va_end(arguments);                                                                                             \
        IOFAULTS_FAIL(Create, path);                                                                                   \
    }

extern "C" {

// The third argument exists only when the flags create a file, so it is read only then; otherwise
// 0 is passed on, which open ignores. The real function is looked up once, at the first call that
// gets this far.
int open(const char *path, int flags, ...)
{
    IOFAULTS_MODE(flags, mode);
    static const auto real = IoFaults::detail::next<decltype(&open)>("open");
    return real(path, flags, mode);
}

// A symbol of its own, which code built for 64-bit file offsets may call in place of open, so it
// needs its own wrapper.
int open64(const char *path, int flags, ...)
{
    IOFAULTS_MODE(flags, mode);
    static const auto real = IoFaults::detail::next<decltype(&open64)>("open64");
    return real(path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    IOFAULTS_MODE(flags, mode);
    static const auto real = IoFaults::detail::next<decltype(&openat)>("openat");
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char *path, int flags, ...)
{
    IOFAULTS_MODE(flags, mode);
    static const auto real = IoFaults::detail::next<decltype(&openat64)>("openat64");
    return real(folder, path, flags, mode);
}

ssize_t write(int descriptor, const void *data, size_t size)
{
    IOFAULTS_FAIL(Write, descriptor);
    static const auto real = IoFaults::detail::next<decltype(&write)>("write");
    return real(descriptor, data, size);
}

ssize_t writev(int descriptor, const struct iovec *parts, int count)
{
    IOFAULTS_FAIL(Write, descriptor);
    static const auto real = IoFaults::detail::next<decltype(&writev)>("writev");
    return real(descriptor, parts, count);
}

ssize_t pwrite(int descriptor, const void *data, size_t size, off_t offset)
{
    IOFAULTS_FAIL(Write, descriptor);
    static const auto real = IoFaults::detail::next<decltype(&pwrite)>("pwrite");
    return real(descriptor, data, size, offset);
}

ssize_t pwrite64(int descriptor, const void *data, size_t size, off64_t offset)
{
    IOFAULTS_FAIL(Write, descriptor);
    static const auto real = IoFaults::detail::next<decltype(&pwrite64)>("pwrite64");
    return real(descriptor, data, size, offset);
}

int fsync(int descriptor)
{
    IOFAULTS_FAIL(Sync, descriptor);
    static const auto real = IoFaults::detail::next<decltype(&fsync)>("fsync");
    return real(descriptor);
}

int fdatasync(int descriptor)
{
    IOFAULTS_FAIL(Sync, descriptor);
    static const auto real = IoFaults::detail::next<decltype(&fdatasync)>("fdatasync");
    return real(descriptor);
}

// The destination decides: a move into the folder fails, a move out of it goes through.
int rename(const char *from, const char *to)
{
    IOFAULTS_FAIL(Rename, to);
    static const auto real = IoFaults::detail::next<decltype(&rename)>("rename");
    return real(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    IOFAULTS_FAIL(Rename, to);
    static const auto real = IoFaults::detail::next<decltype(&renameat)>("renameat");
    return real(fromFolder, from, toFolder, to);
}

// A new file's unnamed copy gets its name here instead of by a rename.
int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    IOFAULTS_FAIL(Rename, to);
    static const auto real = IoFaults::detail::next<decltype(&linkat)>("linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    IOFAULTS_FAIL(Rename, to);
    static const auto real = IoFaults::detail::next<decltype(&renameat2)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"

#undef IOFAULTS_MODE
#undef IOFAULTS_FAIL
