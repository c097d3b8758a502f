#pragma once

// SIGTERM and SIGINT end the event loop, so a desktop session's logout or Ctrl+C in the terminal
// shuts the program down in its normal order instead of killing it mid-write.
void installQuitOnTerminationSignals();

// Whether a termination signal has been taken. One that comes while the program is still
// starting reaches an event loop nested in the start-up (a window's first events), where
// QCoreApplication::quit() does nothing; the caller checks this before it enters the main loop.
bool terminationRequested();
