/*
 * Opens registry keys by path and reads, writes and lists their values on top of the SQLite-backed
 * hives. A path is trimmed, split and case-folded into names, the root's hive turns these into a
 * numeric key id, and the resulting Key works with that id from then on. Typed reads and writes
 * pass through one Value form, a type plus raw bytes, so the checks of type and size sit in a few
 * helpers.
 */
#include "Registry.h"

#include <unistd.h>

#include <cstdlib>

#include "CaseFold.h"
#include "RegistryHive.h"
#include "SpecialFolders.h"

namespace platform::registry {
namespace {

using Access = Hive::Access;

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// doing: what the caller is at, for the error message.
Name makeName(std::string_view text, std::string_view doing) {
    if (text.find('\0') != std::string_view::npos) {
        throw RegistryError(std::string(doing) + ": the name contains a NUL character");
    }
    auto folded = foldCase(text);
    if (!folded) {
        throw RegistryError(std::string(doing) + ": the name is not valid UTF-8");
    }
    // The hive matches on the folded form, while text keeps the caller's spelling for listings.
    return Name{std::string(text), std::move(*folded)};
}

// "\Software\Zephlor\" and "Software\Zephlor" name the same key; "" is the root key.
std::vector<Name> splitKeyPath(std::string_view path) {
    const auto first = path.find_first_not_of('\\');
    if (first == std::string_view::npos) {
        return {};
    }
    // For "\Software\Zephlor\" first is 1 and the last character that is no backslash is at 16, so
    // 16 - 1 + 1 = 16 characters remain: "Software\Zephlor".
    path = path.substr(first, path.find_last_not_of('\\') - first + 1);
    std::vector<Name> names;
    std::size_t start = 0;
    while (true) {
        const auto end = path.find('\\', start);
        const auto part =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        // The ends are already trimmed, so an empty part means two backslashes in a row inside the
        // path.
        if (part.empty()) {
            throw RegistryError("key path " + inQuotes(path) + " has an empty key name");
        }
        names.push_back(makeName(part, "key path " + inQuotes(path)));
        if (end == std::string_view::npos) {
            return names;
        }
        start = end + 1;
    }
}

std::string joinKeyPath(const std::vector<Name>& names) {
    std::string path;
    for (const auto& name : names) {
        path += (path.empty() ? "" : "\\") + name.text;
    }
    return path;
}

std::string keyDoing(std::string_view action, std::string_view path) {
    return std::string(action) + " key " + inQuotes(path);
}

// A variable that is set but empty counts as unset, so the default path applies.
std::optional<std::string> environment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// Takes the lowest byte first and shifts the rest down, so the result does not depend on the byte
// order of the machine: 0x01020304 gives 04 03 02 01.
template <typename Number>
std::vector<std::uint8_t> littleEndian(Number number) {
    std::vector<std::uint8_t> bytes(sizeof(Number));
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(number & 0xFF);
        number = static_cast<Number>(number >> 8);
    }
    return bytes;
}

// Undoes littleEndian() by starting from the last byte: 04 03 02 01 builds 0x01, 0x0102, 0x010203,
// 0x01020304. Data of another length gives std::nullopt, as a wrong type does.
template <typename Number>
std::optional<Number> numberOf(const Value& value, ValueType type) {
    if (value.type != type || value.data.size() != sizeof(Number)) {
        return std::nullopt;
    }
    Number number = 0;
    for (auto byte = value.data.rbegin(); byte != value.data.rend(); ++byte) {
        number = static_cast<Number>((number << 8) | *byte);
    }
    return number;
}

// std::nullopt means that any length will do. The throw after the switch is reached by a type
// number outside the enum, which a cast can produce.
std::optional<std::size_t> requiredSize(ValueType type, std::string_view doing) {
    switch (type) {
        case ValueType::Dword:
            return 4;
        case ValueType::Qword:
            return 8;
        case ValueType::String:
        case ValueType::Binary:
            return std::nullopt;
    }
    throw RegistryError(std::string(doing) + ": unknown value type " +
                        std::to_string(static_cast<std::uint32_t>(type)));
}

}  // namespace

Value stringValue(std::string_view text) {
    return Value{ValueType::String, {text.begin(), text.end()}};
}

Value dwordValue(std::uint32_t number) {
    return Value{ValueType::Dword, littleEndian(number)};
}

Value qwordValue(std::uint64_t number) {
    return Value{ValueType::Qword, littleEndian(number)};
}

Value binaryValue(std::vector<std::uint8_t> bytes) {
    return Value{ValueType::Binary, std::move(bytes)};
}

std::optional<std::string> asString(const Value& value) {
    if (value.type != ValueType::String) {
        return std::nullopt;
    }
    return std::string(value.data.begin(), value.data.end());
}

std::optional<std::uint32_t> asDword(const Value& value) {
    return numberOf<std::uint32_t>(value, ValueType::Dword);
}

std::optional<std::uint64_t> asQword(const Value& value) {
    return numberOf<std::uint64_t>(value, ValueType::Qword);
}

std::optional<std::vector<std::uint8_t>> asBinary(const Value& value) {
    if (value.type != ValueType::Binary) {
        return std::nullopt;
    }
    return value.data;
}

// The environment is read on each call, so a changed variable takes effect with the next key
// opened; a Key already open keeps its hive.
std::filesystem::path hivePath(Root root) {
    if (root == Root::CurrentUser) {
        return environment("NEMRIX_HKCU_PATH")
            .value_or(folders::roamingAppData() / "nemrix" / "registry" / "HKCU.db");
    }
    return environment("NEMRIX_HKLM_PATH").value_or("/var/lib/nemrix/registry/HKLM.db");
}

// The folder counts too, because SQLite creates its WAL and index files beside the database. A
// hive that does not exist yet gives false.
bool isHiveWritable(Root root) {
    const std::filesystem::path file = hivePath(root);
    return ::access(file.c_str(), W_OK) == 0 && ::access(file.parent_path().c_str(), W_OK) == 0;
}

Key::Key(std::shared_ptr<Hive> hive, std::int64_t id, std::string path)
    : hive_(std::move(hive)), id_(id), path_(std::move(path)) {}

void openExistingHives() {
    for (const Root root : {Root::CurrentUser, Root::LocalMachine}) {
        try {
            Hive::of(root, Hive::Access::Read);
        } catch (const std::exception&) {
            // Reported when a key of that root is first used.
        }
    }
}

std::optional<Key> Key::open(Root root, std::string_view path, bool create, bool wow64View64) {
    (void)wow64View64;  // one view only
    const auto names = splitKeyPath(path);
    const auto normalPath = joinKeyPath(names);
    // The access decides what happens when there is no database file: Write creates it, Read gives
    // a null hive and so no key.
    const auto hive = Hive::of(root, create ? Access::Write : Access::Read);
    if (!hive) {
        return std::nullopt;
    }
    // createKey() returns the id of a key that is already there, so create means open or create.
    if (create) {
        return Key(hive, hive->createKey(names, keyDoing("creating", normalPath)), normalPath);
    }
    const auto id = hive->findKey(names, keyDoing("opening", normalPath));
    if (!id) {
        return std::nullopt;
    }
    return Key(hive, *id, normalPath);
}

bool Key::exists(Root root, std::string_view path) {
    return open(root, path, false).has_value();
}

bool Key::deleteTree(Root root, std::string_view path) {
    const auto names = splitKeyPath(path);
    // An empty path would resolve to the root key, from which the others descend, so it is refused
    // before the hive is opened.
    if (names.empty()) {
        throw RegistryError("deleting the root key of " + hivePath(root).string() +
                            " is not allowed");
    }
    // Read access is enough: a missing database has nothing to delete and need not be created, and
    // an existing one is opened for writing whenever SQLite can.
    const auto hive = Hive::of(root, Access::Read);
    return hive && hive->deleteKey(names, keyDoing("deleting", joinKeyPath(names)));
}

bool Key::valueExists(std::string_view name) const {
    return readValue(name).has_value();
}

// Looks the value up by key id, so once the key is deleted, even through another Key, its values
// read as absent rather than as an error.
std::optional<Value> Key::readValue(std::string_view name) const {
    const auto doing = "reading value " + inQuotes(name) + " of key " + inQuotes(path_);
    return hive_->readValue(id_, makeName(name, doing), doing);
}

std::optional<std::string> Key::readString(std::string_view name) const {
    const auto value = readValue(name);
    return value ? asString(*value) : std::nullopt;
}

std::optional<std::uint32_t> Key::readDword(std::string_view name) const {
    const auto value = readValue(name);
    return value ? asDword(*value) : std::nullopt;
}

std::optional<std::uint64_t> Key::readQword(std::string_view name) const {
    const auto value = readValue(name);
    return value ? asQword(*value) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Key::readBinary(std::string_view name) const {
    const auto value = readValue(name);
    return value ? asBinary(*value) : std::nullopt;
}

void Key::writeValue(std::string_view name, const Value& value) {
    const auto doing = "writing value " + inQuotes(name) + " of key " + inQuotes(path_);
    // A DWORD of 3 bytes, say, fails here before the database is touched; if stored, it would read
    // back as absent, because numberOf() checks the size as well.
    const auto size = requiredSize(value.type, doing);
    if (size && value.data.size() != *size) {
        throw RegistryError(doing + ": the type needs " + std::to_string(*size) +
                            " bytes of data, not " + std::to_string(value.data.size()));
    }
    hive_->writeValue(id_, makeName(name, doing), value, doing);
}

void Key::writeString(std::string_view name, std::string_view text) {
    writeValue(name, stringValue(text));
}

void Key::writeDword(std::string_view name, std::uint32_t number) {
    writeValue(name, dwordValue(number));
}

void Key::writeQword(std::string_view name, std::uint64_t number) {
    writeValue(name, qwordValue(number));
}

void Key::writeBinary(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    writeValue(name, binaryValue(bytes));
}

bool Key::deleteValue(std::string_view name) {
    const auto doing = "deleting value " + inQuotes(name) + " of key " + inQuotes(path_);
    return hive_->deleteValue(id_, makeName(name, doing), doing);
}

// For a key deleted in the meantime the list is empty, since no row names its id as parent any
// more.
std::vector<std::string> Key::subKeyNames() const {
    return hive_->subKeyNames(id_, keyDoing("listing the sub-keys of", path_));
}

std::vector<std::string> Key::valueNames() const {
    return hive_->valueNames(id_, keyDoing("listing the values of", path_));
}

}  // namespace platform::registry
