#pragma once

// Moves the whole test process into a network namespace of its own, made before anything else
// runs, with a veth pair whose addresses the test chooses. Tests that would otherwise send to
// the machine's real links (multicast above all) run only there: when the namespace cannot be
// made, or holds any link but its own, the process never goes on and the test reports skipped.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace TestNetNamespace {

// The exit code CTest takes as skipped (SKIP_RETURN_CODE).
constexpr int skipExitCode = 77;

namespace detail {

inline bool writeFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Runs `ip` with the arguments and returns its standard output, or nothing on failure.
inline bool runIp(const std::vector<std::string> &args, std::string *output = nullptr)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<std::string> full{"ip"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &arg : full)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    if (output)
        *output = text;
    return true;
}

inline std::set<std::string> linkNames()
{
    std::set<std::string> names;
    if (struct if_nameindex *list = if_nameindex()) {
        for (struct if_nameindex *i = list; i->if_index != 0; ++i)
            names.insert(i->if_name);
        if_freenameindex(list);
    }
    return names;
}

inline bool unshareNetwork(std::string *why)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return true;
    // Without the right to make one directly, a user namespace gives it.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        *why = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    if (!writeFile("/proc/self/setgroups", "deny")
        || !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        *why = "cannot map the user into its namespace";
        return false;
    }
    return true;
}

} // namespace detail

struct Link
{
    std::string name;
    std::vector<std::string> addresses; // "fe80::a/64", "192.0.2.10/24"
};

// Enters a new network namespace holding loopback and a veth pair `first`–`second` with the
// given addresses, all past the tentative state. Returns false, with the reason, when the
// namespace cannot be made or shows any link that is not its own; the caller must then exit.
inline bool enter(const Link &first, const Link &second, std::string *why)
{
    if (!detail::unshareNetwork(why))
        return false;
    // A fresh namespace holds loopback only; anything else means it is not ours.
    if (detail::linkNames() != std::set<std::string>{"lo"}) {
        *why = "the new namespace already holds links";
        return false;
    }
    const auto ip = [why](const std::vector<std::string> &args) {
        if (detail::runIp(args))
            return true;
        std::string text = "ip";
        for (const std::string &arg : args)
            text += " " + arg;
        *why = "failed: " + text;
        return false;
    };
    if (!ip({"link", "set", "lo", "up"})
        || !ip({"link", "add", first.name, "type", "veth", "peer", "name", second.name}))
        return false;
    for (const Link *link : {&first, &second}) {
        // Only the addresses the test chose; none made up from the hardware address.
        if (!ip({"link", "set", link->name, "addrgenmode", "none"}) || !ip({"link", "set", link->name, "up"}))
            return false;
    }
    for (const Link *link : {&first, &second}) {
        for (const std::string &address : link->addresses) {
            const bool v6 = address.find(':') != std::string::npos;
            std::vector<std::string> args{v6 ? "-6" : "-4", "addr", "add", address, "dev", link->name};
            if (v6)
                args.push_back("nodad");
            if (!ip(args))
                return false;
        }
    }
    // Addresses cannot be bound while tentative; nodad makes them usable at once once the links
    // carry, which veth does as soon as both ends are up. The wait is bounded.
    for (int attempt = 0;; ++attempt) {
        std::string tentative;
        if (!detail::runIp({"-6", "addr", "show", "tentative"}, &tentative)) {
            *why = "cannot list tentative addresses";
            return false;
        }
        if (tentative.empty())
            break;
        if (attempt == 100) {
            *why = "addresses stayed tentative";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (detail::linkNames() != std::set<std::string>{"lo", first.name, second.name}) {
        *why = "the namespace holds links that are not the test's";
        return false;
    }
    return true;
}

} // namespace TestNetNamespace
