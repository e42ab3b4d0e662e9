#pragma once
// The client proper (the browser, the windows, everything a first start runs) is a library of its
// own, installed beside the program and loaded by a first start only: a second start, which just
// hands its command line over, never loads the browser's libraries.

namespace platform {
class InstanceLock;
}

inline constexpr const char* ClientLibraryFileName = "libnemrix_client.so";
inline constexpr const char* ClientEntryName = "NemrixFirstStart";

// The library's entry: the whole first start, once the instance lock was taken; it releases the
// lock when the message loop has ended. Returns the program's exit code.
using TClientEntry = int(int argc, char** argv, platform::InstanceLock& instanceLock);

// Loads the library beside the program and runs its entry; exit code 1, with the reason on
// stderr, when the library or its entry is missing.
int RunClientLibrary(int argc, char** argv, platform::InstanceLock& instanceLock);
