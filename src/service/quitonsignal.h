#pragma once

// SIGTERM and SIGINT end the event loop, so a desktop session's logout or Ctrl+C in the terminal
// shuts the program down in its normal order instead of killing it mid-write.
void installQuitOnTerminationSignals();
