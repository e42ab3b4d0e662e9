#pragma once
// The polite stop request of Linux (SIGTERM, SIGINT, SIGHUP) delivered to an event loop:
// the signals are turned into a readable descriptor, so the program ends through its own
// exit path instead of dying in the middle of its work.

namespace platform {

// Installs the handlers once and returns a descriptor that becomes readable when a stop was
// requested; -1 when the handlers could not be installed.
int terminationRequestFd();

// Reads the pending requests so that the descriptor is quiet again.
void acknowledgeTerminationRequest();

// Blocks until a stop is requested (for programs without an event loop of their own); false
// when the handlers could not be installed.
bool waitForTerminationRequest();

}  // namespace platform
