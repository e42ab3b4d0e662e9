/*
 * Carries out one parsed command and turns its outcome into output and an exit code. runCommand()
 * calls query(), add() or remove(), which write to out and report trouble by throwing; the
 * exceptions are turned into an ERROR line and code 1 in runCommand() alone. Overwriting a value
 * and deleting go through confirmOrStop() after the checks that can refuse the command and before
 * the change itself. In add() and remove() the success line comes last, so a command that threw
 * does not print it.
 */
#include "RegOperations.h"

#include <ostream>

#include "CaseFold.h"
#include "RegValueText.h"

namespace regtool {
namespace {

using platform::registry::Key;
using platform::registry::RegistryError;
using platform::registry::Value;

constexpr const char* completed = "The operation completed successfully.";
constexpr const char* notFound =
    "The system was unable to find the specified registry key or value.";

// Ends the command with a message for the user.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An empty path is the root itself and gets no trailing backslash. The path comes from the opened
// key, not from the text the user typed.
std::string displayKey(const KeyArgument& argument, const Key& key) {
    return argument.rootName + (key.path().empty() ? "" : "\\" + key.path());
}

std::string displayValueName(const std::string& name) {
    return name.empty() ? "(Default)" : name;
}

// A DWORD value named Size holding 16 prints as Size, REG_DWORD and 0x10, with four spaces before
// each.
void printValue(std::ostream& out, const std::string& name, const Value& value) {
    out << "    " << displayValueName(name) << "    " << typeName(value.type) << "    "
        << dataText(value) << "\n";
}

// The value's name as it is stored, which may be spelt otherwise than asked.
std::string storedValueName(const Key& key, const std::string& asked) {
    // Both names are folded before comparing, so asking for "version" finds and prints a stored
    // "Version". If no listed name matches, the asked one is returned, so the caller still has a
    // name to print.
    const auto folded = platform::foldCase(asked);
    for (const auto& name : key.valueNames()) {
        if (platform::foldCase(name) == folded) {
            return name;
        }
    }
    return asked;
}

Key openExisting(const KeyArgument& argument) {
    // The last argument is false here and true in add(): a missing key is an error for QUERY and
    // DELETE, not something to create.
    auto key = Key::open(argument.root, argument.path, false);
    if (!key) {
        throw Failure(notFound);
    }
    return *key;
}

// Returns only when the command may go on. An empty optional means nobody could be asked and
// throws the refusal text; an answer of false throws the cancelled message. The two tests must
// stay in this order, since *answer needs an answer to exist.
void confirmOrStop(const Confirm& confirm, bool force, const std::string& question,
                   const std::string& refusal) {
    if (force) {
        return;
    }
    const auto answer = confirm(question);
    if (!answer) {
        throw Failure(refusal);
    }
    if (!*answer) {
        throw Failure("The operation was cancelled.");
    }
}

void query(const Command& command, std::ostream& out) {
    const auto key = openExisting(command.key);
    if (command.valueName) {
        // Read before anything is printed, so a missing value leaves no half-finished output.
        const auto value = key.readValue(*command.valueName);
        if (!value) {
            throw Failure(notFound);
        }
        out << "\n" << displayKey(command.key, key) << "\n";
        printValue(out, storedValueName(key, *command.valueName), *value);
        out << "\n";
        return;
    }
    out << "\n" << displayKey(command.key, key) << "\n";
    for (const auto& name : key.valueNames()) {
        // A name whose value cannot be read back is left out, and the listing goes on.
        if (const auto value = key.readValue(name)) {
            printValue(out, name, *value);
        }
    }
    out << "\n";
    for (const auto& subKey : key.subKeyNames()) {
        out << displayKey(command.key, key) << "\\" << subKey << "\n";
    }
}

void add(const Command& command, std::ostream& out, const Confirm& confirm) {
    // Bad data is refused before anything is created.
    const auto value =
        command.valueName ? std::optional(parseValue(command.type, command.data)) : std::nullopt;
    // Opening with true comes before the overwrite question, yet a "no" leaves nothing new behind:
    // a value can only exist in a key that was already there.
    auto key = Key::open(command.key.root, command.key.path, true);
    if (value) {
        const auto name = displayValueName(*command.valueName);
        if (key->valueExists(*command.valueName)) {
            confirmOrStop(confirm, command.force, "Value " + name + " exists, overwrite(Yes/No)? ",
                          "Value " + name + " exists; use /f to overwrite it without asking.");
        }
        key->writeValue(*command.valueName, *value);
    }
    out << completed << "\n";
}

void remove(const Command& command, std::ostream& out, const Confirm& confirm) {
    auto key = openExisting(command.key);
    const std::string refusal = "Deleting needs confirmation; use /f to delete without asking.";
    if (command.valueName) {
        // Checked before the question, so the user is not asked to confirm deleting something that
        // does not exist.
        if (!key.valueExists(*command.valueName)) {
            throw Failure(notFound);
        }
        confirmOrStop(
            confirm, command.force,
            "Delete the registry value " + displayValueName(*command.valueName) + " (Yes/No)? ",
            refusal);
        key.deleteValue(*command.valueName);
    } else {
        // An empty path would make deleteTree() start at the root. This is refused before the
        // question, and /f does not get past it.
        if (key.path().empty()) {
            throw Failure("The root key " + command.key.rootName + " cannot be deleted.");
        }
        confirmOrStop(
            confirm, command.force,
            "Permanently delete the registry key " + displayKey(command.key, key) + " (Yes/No)? ",
            refusal);
        Key::deleteTree(command.key.root, key.path());
    }
    out << completed << "\n";
}

}  // namespace

int runCommand(const Command& command, std::ostream& out, std::ostream& err,
               const Confirm& confirm) {
    try {
        switch (command.operation) {
            case Operation::Query:
                query(command, out);
                break;
            case Operation::Add:
                add(command, out, confirm);
                break;
            case Operation::Delete:
                remove(command, out, confirm);
                break;
        }
        return 0;
    } catch (const Failure& failure) {
        err << "ERROR: " << failure.what() << "\n";
    } catch (const UsageError& error) {
        // parseValue() throws this from add() when the type or the data is not valid, after the
        // command line itself has been accepted.
        err << "ERROR: " << error.what() << "\n";
    } catch (const RegistryError& error) {
        err << "ERROR: " << error.what() << "\n";
    }
    return 1;
}

}  // namespace regtool
