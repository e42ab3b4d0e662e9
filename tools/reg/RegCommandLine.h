#pragma once
// The command line of nemrix-reg: an operation, a key under HKCU or HKLM, and switches.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Registry.h"

namespace regtool {

enum class Operation { Query, Add, Delete };

struct KeyArgument {
    platform::registry::Root root = platform::registry::Root::CurrentUser;
    std::string path;      // below the root, as typed
    std::string rootName;  // the long form, "HKEY_CURRENT_USER", for output
};

struct Command {
    Operation operation = Operation::Query;
    KeyArgument key;
    std::optional<std::string> valueName;  // "" for the default value (/ve)
    std::optional<std::string> type;       // /t, as typed
    std::optional<std::string> data;       // /d
    bool force = false;                    // /f
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// arguments: the command line without the program name; "/?" is handled by the caller.
Command parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace regtool
