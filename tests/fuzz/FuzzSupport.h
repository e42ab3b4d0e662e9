#pragma once
// Shared pieces of the harnesses: a private scratch folder per process, a quiet log thread, and
// a P2P byte stream over memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzzsupport {

// A folder of this process, made on first use and emptied by
// Clear(); removed when the process ends normally.
class TScratch {
public:
    explicit TScratch(const std::string& name)
        : FPath(Base() / ("nemrix-fuzz-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(FPath);
    }
    ~TScratch() {
        std::error_code error;
        std::filesystem::remove_all(FPath, error);
    }
    const std::filesystem::path& Path() const { return FPath; }
    void Clear() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(FPath, error)) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }

private:
    // Memory-backed where there is such a folder: the harnesses write files on every run.
    static std::filesystem::path Base() {
        std::error_code error;
        return std::filesystem::is_directory("/dev/shm", error)
                   ? std::filesystem::path("/dev/shm")
                   : std::filesystem::temp_directory_path();
    }

    std::filesystem::path FPath;
};

// Splits input at the first count-1 occurrences of separator; missing parts are empty.
template <std::size_t Count>
std::array<std::string_view, Count> SplitInput(std::string_view input, char separator) {
    std::array<std::string_view, Count> parts{};
    for (std::size_t i = 0; i + 1 < Count; ++i) {
        const auto at = input.find(separator);
        if (at == std::string_view::npos) {
            parts[i] = input;
            return parts;
        }
        parts[i] = input.substr(0, at);
        input.remove_prefix(at + 1);
    }
    parts[Count - 1] = input;
    return parts;
}

}  // namespace fuzzsupport
