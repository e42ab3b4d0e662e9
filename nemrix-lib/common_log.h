#pragma once
// The agent's log: every line is the local date and time, then its parts joined by single spaces.
// Lines go to one output (stderr until a file is set), in order, from any thread.

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace nemrixlib {

class LogOutput {
public:
    virtual ~LogOutput() = default;
    // line ends with '\n'
    virtual void write(std::string_view line) = 0;
};

void CommonLogSetOutput(std::shared_ptr<LogOutput> output);

// "YYYY/MM/DD HH:MM:SS " + parts joined by " " + "\n", in local time.
std::string CommonLogFormatLine(std::chrono::system_clock::time_point when,
                                std::initializer_list<std::string_view> parts);

void CommonLogPrintln(std::initializer_list<std::string_view> parts);

}  // namespace nemrixlib
