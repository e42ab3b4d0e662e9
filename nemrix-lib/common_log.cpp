/*
 * Formats log lines and hands them to one replaceable output. Formatting works on local data
 * without a lock; the shared output is replaced and written under one mutex, so lines from several
 * threads don't mix.
 */
#include "common_log.h"

#include <ctime>
#include <iostream>
#include <mutex>

namespace nemrixlib {
namespace {

class StderrOutput : public LogOutput {
public:
    void write(std::string_view line) override { std::cerr << line << std::flush; }
};

struct LogState {
    std::mutex mutex;
    std::shared_ptr<LogOutput> output = std::make_shared<StderrOutput>();
};

// Created on first use, so code running during static initialisation can log too.
LogState& state() {
    static LogState logState;
    return logState;
}

}  // namespace

// Null brings stderr back. The previous output may be destroyed here with the mutex held, so its
// destructor must not log.
void CommonLogSetOutput(std::shared_ptr<LogOutput> output) {
    std::lock_guard lock(state().mutex);
    state().output = output ? std::move(output) : std::make_shared<StderrOutput>();
}

std::string CommonLogFormatLine(std::chrono::system_clock::time_point when,
                                std::initializer_list<std::string_view> parts) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);

    std::string line = stamp;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) {
            line += ' ';
        }
        line += part;
        first = false;
    }
    line += '\n';
    return line;
}

void CommonLogPrintln(std::initializer_list<std::string_view> parts) {
    const std::string line = CommonLogFormatLine(std::chrono::system_clock::now(), parts);
    // Held during the write: an output that calls CommonLogPrintln itself would deadlock.
    std::lock_guard lock(state().mutex);
    state().output->write(line);
}

}  // namespace nemrixlib
