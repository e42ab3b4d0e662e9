// Key paths and value names as callers pass them, in a real hive file: a name is refused with a
// registry error or kept exactly as given, found again without regard to ASCII case, and listed
// under its key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "Registry.h"

namespace registry = platform::registry;

namespace {

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return upper;
}

bool Lists(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The key path with its separators cut at both ends, as the registry reads it.
std::string_view Trimmed(std::string_view path) {
    const auto first = path.find_first_not_of('\\');
    if (first == std::string_view::npos) {
        return {};
    }
    return path.substr(first, path.find_last_not_of('\\') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("hive");
    static const bool hive =
        ::setenv("NEMRIX_HKCU_PATH", (scratch.Path() / "HKCU.db").c_str(), 1) == 0;
    (void)hive;
    const auto [path, name, text] = fuzzsupport::SplitInput<3>(
        std::string_view(reinterpret_cast<const char*>(data), size), '|');
    const std::string_view keyPath = Trimmed(path);
    // Each run leaves the hive as it found it: its top key goes at the end.
    const std::string_view top = keyPath.substr(0, keyPath.find('\\'));
    std::optional<registry::Key> key;
    try {
        key = registry::Key::open(registry::Root::CurrentUser, path, true);
        key->writeString(name, text);
    } catch (const registry::RegistryError&) {
        if (key && !top.empty()) {
            registry::Key::deleteTree(registry::Root::CurrentUser, top);
        }
        return 0;
    }
    if (key->path() != keyPath || key->readString(name) != text ||
        key->readString(AsciiUpper(name)) != text || !Lists(key->valueNames(), name) ||
        !registry::Key::exists(registry::Root::CurrentUser, "\\" + AsciiUpper(path) + "\\")) {
        __builtin_trap();
    }
    if (!keyPath.empty()) {
        const auto last = keyPath.rfind('\\');
        const auto parent = registry::Key::open(
            registry::Root::CurrentUser,
            last == std::string_view::npos ? std::string_view() : keyPath.substr(0, last), false);
        if (!parent || !Lists(parent->subKeyNames(), keyPath.substr(last + 1))) {
            __builtin_trap();
        }
    }
    if (!key->deleteValue(AsciiUpper(name)) || key->valueExists(name)) {
        __builtin_trap();
    }
    if (!top.empty() && !registry::Key::deleteTree(registry::Root::CurrentUser, top)) {
        __builtin_trap();
    }
    return 0;
}
