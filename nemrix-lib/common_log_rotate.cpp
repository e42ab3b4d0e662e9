/*
 * Appends log lines to a file and, before a line would exceed the size limit, renames the file to
 * a time-stamped backup and opens the path afresh. Old backups are pruned after each rotation.
 * Their age and order come from the stamp in the name, so formatStamp and parseStamp must stay
 * exact counterparts. write() holds the mutex through all of this; rotate() relies on that and
 * takes no lock itself.
 */
#include "common_log_rotate.h"

#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <system_error>

namespace nemrixlib {
namespace {

constexpr std::string_view kStampFormat = "%Y-%m-%dT%H-%M-%S";
constexpr std::size_t kStampLength = 23;  // 2024-01-31T08-15-00.000

// UTC keeps the names in order when local clocks change. The milliseconds are added by hand
// because strftime has no field for them.
std::string formatStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, kStampFormat.data(), &utc);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03lld", text, static_cast<long long>(millis));
    return withMillis;
}

// Reverses formatStamp: year 2024 becomes 124 and January becomes 0, as std::tm counts them, and
// timegm reads the fields as UTC.
std::optional<std::chrono::system_clock::time_point> parseStamp(const std::string& text) {
    if (text.size() != kStampLength) {
        return std::nullopt;
    }
    std::tm utc{};
    int millis = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d-%2d-%2d.%3d", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &millis) != 7) {
        return std::nullopt;
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return std::chrono::system_clock::from_time_t(timegm(&utc)) + std::chrono::milliseconds(millis);
}

}  // namespace

RotatingLogFile::RotatingLogFile(std::filesystem::path file, RotationLimits limits, Clock clock)
    : file_(std::move(file)), limits_(limits), clock_(std::move(clock)) {
    openFile();
}

RotatingLogFile::~RotatingLogFile() {
    closeFile();
}

void RotatingLogFile::openFile() {
    fd_ = platform::files::openForAppending(file_);
    if (!fd_) {
        throw std::system_error(errno, std::generic_category(), "open log file " + file_.string());
    }
    // Counting starts at the existing length, so the limit also holds for a file continued after a
    // restart.
    std::error_code ignored;
    const auto existing = std::filesystem::file_size(file_, ignored);
    size_ = ignored ? 0 : existing;
}

void RotatingLogFile::closeFile() {
    fd_.reset();
}

void RotatingLogFile::write(std::string_view line) {
    std::lock_guard lock(mutex_);
    try {
        // With maxBytes 100 and 90 bytes written, a line of 10 still fits and one of 11 rotates
        // first. An empty file is not rotated, so a line longer than the limit is written whole.
        if (size_ > 0 && size_ + line.size() > limits_.maxBytes) {
            rotate();
        }
        if (!platform::files::writeAll(fd_.get(), line.data(), line.size())) {
            throw std::system_error(errno, std::generic_category(), "write log file");
        }
        size_ += line.size();
    } catch (const std::exception& error) {
        // The log has nowhere else to go; keep the line rather than lose it.
        std::cerr << error.what() << ": " << line << std::flush;
    }
}

// For "app.log" this gives a name like "app-2024-01-31T08-15-00.000.log" in the same folder.
std::filesystem::path RotatingLogFile::backupPathFor(
    std::chrono::system_clock::time_point when) const {
    return file_.parent_path() /
           (file_.stem().string() + "-" + formatStamp(when) + file_.extension().string());
}

void RotatingLogFile::rotate() {
    closeFile();
    auto when = clock_();
    // rename would silently replace an existing backup, so a second rotation within the same
    // millisecond moves on to the next free one.
    while (std::filesystem::exists(backupPathFor(when))) {
        when += std::chrono::milliseconds(1);
    }
    std::filesystem::rename(file_, backupPathFor(when));
    openFile();
    prune();
}

std::vector<RotatingLogFile::Backup> RotatingLogFile::backups() const {
    const std::string prefix = file_.stem().string() + "-";
    const std::string extension = file_.extension().string();
    std::vector<Backup> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        // For "app.log" a backup name has 4 + 23 + 4 = 31 characters. Other files in the folder,
        // such as "app-errors.log", fail this test or the stamp parse and so are not pruned.
        if (name.size() != prefix.size() + kStampLength + extension.size() ||
            !name.starts_with(prefix) || !name.ends_with(extension)) {
            continue;
        }
        if (auto when = parseStamp(name.substr(prefix.size(), kStampLength))) {
            found.push_back({entry.path(), *when});
        }
    }
    // Newest first, which prune() needs to count by index.
    std::sort(found.begin(), found.end(),
              [](const Backup& a, const Backup& b) { return a.rotatedAt > b.rotatedAt; });
    return found;
}

void RotatingLogFile::prune() {
    const auto oldestKept = clock_() - limits_.maxAge;
    const auto all = backups();
    for (std::size_t index = 0; index < all.size(); ++index) {
        // With maxBackups 3 the indexes 0 to 2 stay unless they are too old; a backup exactly
        // maxAge old is kept. One that can't be removed is tried again at the next rotation.
        if (index >= limits_.maxBackups || all[index].rotatedAt < oldestKept) {
            std::error_code ignored;
            std::filesystem::remove(all[index].path, ignored);
        }
    }
}

}  // namespace nemrixlib
