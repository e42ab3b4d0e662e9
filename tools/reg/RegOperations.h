#pragma once
// Carries out a parsed nemrix-reg command on the registry hive.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "RegCommandLine.h"

namespace regtool {

// Asks the user a yes/no question: true to go on. std::nullopt when nobody can be asked
// (standard input is not a terminal); the command is then refused.
using Confirm = std::function<std::optional<bool>(const std::string& question)>;

// Returns the exit code: 0 done, 1 failed or refused, with the reason on err.
int runCommand(const Command& command, std::ostream& out, std::ostream& err,
               const Confirm& confirm);

}  // namespace regtool
