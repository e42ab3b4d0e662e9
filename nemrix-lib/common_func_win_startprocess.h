#pragma once
// Starts a program for the user on the other end of a loopback connection: as that user (never
// root), with the environment of that user's session, detached. Running as root the process
// drops to the user; running as the user itself it starts directly; anything else is refused.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "common_type.h"

namespace nemrixlib {

using LoopbackConnection = platform::peer::LoopbackConnection;

struct ProgramStart {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // after the program's own path, each one argument
    std::filesystem::path workDir;
    // A secret for the program, never on its command line: written to a file only the user can
    // read, in the user's private runtime folder; the file's path becomes the last argument.
    std::optional<std::string> privateHandOver;
};

Error CommonFuncWinStartProcessAsCurrentUser(const ProgramStart& start,
                                             const LoopbackConnection& caller);

}  // namespace nemrixlib
