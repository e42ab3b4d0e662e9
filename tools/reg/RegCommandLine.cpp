/*
 * Turns the argument list into a Command, or throws UsageError with a message for the user.
 * parseCommandLine() takes the operation and the key from the first two arguments, readSwitches()
 * fills in the rest, and checkSwitchesFit() runs last because switches may come in any order and
 * its rules need the whole set. Operations, roots and switches match in any letter case, while
 * paths, value names, types and data stay as typed. Whether a type or its data is valid is not
 * decided here.
 */
#include "RegCommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace regtool {
namespace {

using platform::registry::Root;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

Operation parseOperation(std::string_view word) {
    const auto lower = lowerAscii(word);
    if (lower == "query") {
        return Operation::Query;
    }
    if (lower == "add") {
        return Operation::Add;
    }
    if (lower == "delete") {
        return Operation::Delete;
    }
    throw UsageError("Unknown operation \"" + std::string(word) + "\"; use QUERY, ADD or DELETE.");
}

KeyArgument parseKey(std::string_view text) {
    struct RootName {
        std::string_view shortName;
        std::string_view longName;
        Root root;
    };
    constexpr std::array roots{
        RootName{"hkcu", "HKEY_CURRENT_USER", Root::CurrentUser},
        RootName{"hklm", "HKEY_LOCAL_MACHINE", Root::LocalMachine},
    };
    const auto split = text.find('\\');
    const auto rootText = lowerAscii(text.substr(0, split));
    for (const auto& name : roots) {
        if (rootText == name.shortName || rootText == lowerAscii(name.longName)) {
            const auto path = split == std::string_view::npos ? "" : text.substr(split + 1);
            return KeyArgument{name.root, std::string(path), std::string(name.longName)};
        }
    }
    throw UsageError("Invalid key name \"" + std::string(text) +
                     "\"; the key must start with HKCU or HKLM.");
}

// Walks the arguments once from a given position. It holds a reference, so the vector must outlive
// the reader.
class SwitchReader {
public:
    SwitchReader(const std::vector<std::string>& arguments, std::size_t first)
        : arguments_(arguments), next_(first) {}

    bool done() const { return next_ >= arguments_.size(); }
    // Does not check the range: done() must have returned false just before.
    std::string nextSwitch() { return arguments_[next_++]; }

    // Takes the next word whatever it looks like, so "/d /f" makes "/f" the data and does not set
    // force. This lets data and names start with a slash.
    std::string argumentOf(const std::string& name) {
        if (done()) {
            throw UsageError("The switch " + name + " needs an argument.");
        }
        return arguments_[next_++];
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t next_;
};

// An optional holding "" counts as filled, so a /ve before a /v is noticed as well.
void setOnce(std::optional<std::string>& slot, std::string value, const std::string& conflict) {
    if (slot) {
        throw UsageError(conflict);
    }
    slot = std::move(value);
}

// /v and /ve share one slot, which is why only one of them can be given. /f and /reg:64 may be
// repeated without effect.
void readSwitches(Command& command, SwitchReader reader) {
    const std::string valueNameTwice = "Give one value name: /v <name> or /ve, once.";
    while (!reader.done()) {
        const auto name = reader.nextSwitch();
        const auto lower = lowerAscii(name);
        if (lower == "/v") {
            setOnce(command.valueName, reader.argumentOf(name), valueNameTwice);
        } else if (lower == "/ve") {
            setOnce(command.valueName, "", valueNameTwice);
        } else if (lower == "/t") {
            setOnce(command.type, reader.argumentOf(name), "The switch /t is given twice.");
        } else if (lower == "/d") {
            setOnce(command.data, reader.argumentOf(name), "The switch /d is given twice.");
        } else if (lower == "/f") {
            command.force = true;
        } else if (lower != "/reg:64") {  // one view only: the 64-bit view is the hive itself
            throw UsageError("Unknown switch or argument \"" + name + "\".");
        }
    }
}

void checkSwitchesFit(const Command& command) {
    if (command.operation != Operation::Add && (command.type || command.data)) {
        throw UsageError("/t and /d belong to ADD only.");
    }
    // ADD without a value name only creates the key, so a type or data would have no value to go
    // to.
    if (command.operation == Operation::Add && !command.valueName &&
        (command.type || command.data)) {
        throw UsageError("/t and /d need /v or /ve to name the value.");
    }
    if (command.operation == Operation::Query && command.force) {
        throw UsageError("/f belongs to ADD and DELETE only.");
    }
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& arguments) {
    // Must come first, since arguments[0] and arguments[1] are read below without a check.
    if (arguments.size() < 2) {
        throw UsageError("An operation and a key name are needed.");
    }
    Command command;
    command.operation = parseOperation(arguments[0]);
    command.key = parseKey(arguments[1]);
    readSwitches(command, SwitchReader(arguments, 2));
    checkSwitchesFit(command);
    return command;
}

std::string usageText() {
    return R"(Usage:
  nemrix-reg QUERY  <key> [/v <name> | /ve] [/reg:64]
  nemrix-reg ADD    <key> [/v <name> | /ve] [/t <type>] [/d <data>] [/f] [/reg:64]
  nemrix-reg DELETE <key> [/v <name> | /ve] [/f] [/reg:64]

  <key>   HKCU\<path>, HKEY_CURRENT_USER\<path>, HKLM\<path> or HKEY_LOCAL_MACHINE\<path>
  /v      the value's name; /ve: the key's default (unnamed) value
  /t      REG_SZ (the default), REG_DWORD, REG_QWORD or REG_BINARY
  /d      the data: text; a decimal or 0x-prefixed hexadecimal number; hexadecimal bytes
  /f      overwrite or delete without asking
  /reg:64 accepted; there is only one view
Without /v or /ve, ADD creates the key and DELETE removes the key with everything below it.
)";
}

}  // namespace regtool
