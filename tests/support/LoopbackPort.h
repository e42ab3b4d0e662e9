#pragma once
// A port on 127.0.0.1 for a server a test starts later (often in another process).

#include <sys/types.h>

namespace testsupport {

// A port nothing holds now, taken below the system's ephemeral range: a port the kernel hands out
// for bind(0) or an outgoing connection could be taken by another test's server (or by this
// connection itself, a self-connect) before the test's own server binds it.
int freeLoopbackPort();

// Whether process pid holds the socket listening on 127.0.0.1:port (read from /proc).
bool processListensOn(pid_t pid, int port);

}  // namespace testsupport
