#include "uClientLibrary.h"

#include "Process.h"
#include "SharedLibrary.h"

#include <cstdio>
#include <string>

int RunClientLibrary(int argc, char** argv, platform::InstanceLock& instanceLock) {
    const auto file = platform::process::ownExecutable().parent_path() / ClientLibraryFileName;
    std::string error;
    // The browser engine's libraries come with it: binding each function at its first call, as
    // the loader does for a program's own libraries, spares the start the look-up of them all.
    auto library = platform::SharedLibrary::open(file.string(), &error,
                                                 platform::SharedLibrary::Binding::AtFirstCall);
    TClientEntry* entry = nullptr;
    if (library) {
        library->bind(entry, ClientEntryName, error);
    }
    if (entry == nullptr) {
        std::fprintf(stderr, "nemrix: %s\n", error.c_str());
        return 1;
    }
    const int exitCode = entry(argc, argv, instanceLock);
    // Never unloaded: the engine and Qt keep pointers into it until the process ends.
    static_cast<void>(library.release());
    return exitCode;
}
