/*
 * Turns a termination signal into an ordinary quit: the handler writes one byte to a socket pair,
 * and a notifier on the other end reads it in the event loop, sets the flag and quits.
 */
#include "quitonsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_signalFds[2] = {-1, -1};
bool s_terminationRequested = false;

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop through the socket pair.
    [[maybe_unused]] const ssize_t written = ::write(s_signalFds[0], &byte, 1);
}

} // namespace

void installQuitOnTerminationSignals()
{
    // A second call returns here; if the pair cannot be made, no handler is installed.
    if (s_signalFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalFds) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_signalFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(s_signalFds[1], &byte, 1);
        s_terminationRequested = true;
        QCoreApplication::quit();
    });
    // The handlers come last, once the pair they write to exists.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool terminationRequested()
{
    return s_terminationRequested;
}
