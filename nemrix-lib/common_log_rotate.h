#pragma once
// A log file that is moved aside when it would grow beyond its limit. Backups carry the UTC time
// of their rotation before the extension ("service-2024-01-31T08-15-00.000.log"); only the newest
// few, and none older than the age limit, are kept.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "UniqueFd.h"
#include "common_log.h"

namespace nemrixlib {

struct RotationLimits {
    std::uintmax_t maxBytes = 10 * 1024 * 1024;
    std::size_t maxBackups = 5;
    std::chrono::hours maxAge{24 * 7};
};

class RotatingLogFile : public LogOutput {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Throws std::system_error when the file cannot be opened.
    explicit RotatingLogFile(
        std::filesystem::path file, RotationLimits limits = {},
        Clock clock = [] { return std::chrono::system_clock::now(); });
    ~RotatingLogFile() override;
    RotatingLogFile(const RotatingLogFile&) = delete;
    RotatingLogFile& operator=(const RotatingLogFile&) = delete;

    void write(std::string_view line) override;

    struct Backup {
        std::filesystem::path path;
        std::chrono::system_clock::time_point rotatedAt;
    };
    // Backups of this file found in its folder, newest first.
    std::vector<Backup> backups() const;

private:
    void openFile();
    void closeFile();
    void rotate();
    void prune();
    std::filesystem::path backupPathFor(std::chrono::system_clock::time_point when) const;

    std::filesystem::path file_;
    RotationLimits limits_;
    Clock clock_;
    std::mutex mutex_;
    platform::UniqueFd fd_;
    std::uintmax_t size_ = 0;
};

}  // namespace nemrixlib
