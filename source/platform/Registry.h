#pragma once
// The registry hive: keys and typed values under two roots, kept in one SQLite file per root.
// Key paths are backslash-separated ("Software\\Zephlor\\Update"); key and value names are
// compared without regard to case. Absence is reported by std::nullopt / false; any other
// failure (unreadable file, database locked too long) throws RegistryError with its context.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class Root { CurrentUser, LocalMachine };

// Numbering follows the Windows value kinds so that tools and logs read the same.
enum class ValueType : std::uint32_t { String = 1, Binary = 3, Dword = 4, Qword = 11 };

struct Value {
    ValueType type = ValueType::String;
    std::vector<std::uint8_t> data;  // a String is UTF-8 without a terminator
};

// Values of each type, DWORD and QWORD data little-endian as Windows keeps them; the as*
// views give std::nullopt for a value of another type.
Value stringValue(std::string_view text);
Value dwordValue(std::uint32_t number);
Value qwordValue(std::uint64_t number);
Value binaryValue(std::vector<std::uint8_t> bytes);
std::optional<std::string> asString(const Value& value);
std::optional<std::uint32_t> asDword(const Value& value);
std::optional<std::uint64_t> asQword(const Value& value);
std::optional<std::vector<std::uint8_t>> asBinary(const Value& value);

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a root's database lives: $NEMRIX_HKCU_PATH / $NEMRIX_HKLM_PATH when set, else
// $XDG_CONFIG_HOME/nemrix/registry/HKCU.db and /var/lib/nemrix/registry/HKLM.db.
std::filesystem::path hivePath(Root root);

// Whether this process may write root's database (the machine's needs root).
bool isHiveWritable(Root root);

// Opens the hives that exist, as the first key read from each would; a program calls it on a
// worker at its start, so that opening the databases happens beside other work. Failures are
// left for the first real use to report.
void openExistingHives();

class Hive;

class Key {
public:
    // Opens the key at path below root, creating it and its parents when create is true.
    // std::nullopt when the key does not exist and create is false.
    // wow64View64 is accepted for callers that ask for the 64-bit view; there is only one view.
    static std::optional<Key> open(Root root, std::string_view path, bool create,
                                   bool wow64View64 = false);
    static bool exists(Root root, std::string_view path);
    // Deletes the key with all its sub-keys and values; false when it did not exist.
    static bool deleteTree(Root root, std::string_view path);

    const std::string& path() const { return path_; }

    bool valueExists(std::string_view name) const;
    std::optional<Value> readValue(std::string_view name) const;
    // Typed reads: std::nullopt when absent or stored with another type.
    std::optional<std::string> readString(std::string_view name) const;
    std::optional<std::uint32_t> readDword(std::string_view name) const;
    std::optional<std::uint64_t> readQword(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view name) const;

    // Each write is one transaction: a reader sees the old value or the new one.
    void writeValue(std::string_view name, const Value& value);
    void writeString(std::string_view name, std::string_view text);
    void writeDword(std::string_view name, std::uint32_t number);
    void writeQword(std::string_view name, std::uint64_t number);
    void writeBinary(std::string_view name, const std::vector<std::uint8_t>& bytes);
    bool deleteValue(std::string_view name);

    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

private:
    Key(std::shared_ptr<Hive> hive, std::int64_t id, std::string path);
    std::shared_ptr<Hive> hive_;
    std::int64_t id_ = 0;
    std::string path_;
};

}  // namespace platform::registry
