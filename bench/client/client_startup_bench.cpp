// Start-up time of the client, from exec to its running message loop (its main window answers
// on the hand-over channel), beside a bare Qt WebEngine program started and timed the same way.
// The two take turns, so that a change in the machine's load weighs on both alike.
#include "HandOver.h"
#include "Process.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void SetUpSandbox(const fs::path& root) {
    for (const char* folder : {"home/Documents", "config", "data", "runtime", "common", "hive"}) {
        fs::create_directories(root / folder);
    }
    fs::permissions(root / "runtime", fs::perms::owner_all);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("NEMRIX_COMMON_APPDATA", (root / "common").c_str(), 1);
    setenv("NEMRIX_HKCU_PATH", (root / "hive/HKCU.db").c_str(), 1);
    setenv("NEMRIX_HKLM_PATH", (root / "hive/HKLM.db").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

bool Answers() {
    return platform::handover::send("TFrmNemrix.UnicodeClass", {0, {}}, std::chrono::seconds(5))
        .has_value();
}

// Milliseconds from exec to the first answer; -1 when the program did not come up.
double TimeOneStart(const char* program) {
    const auto started = Clock::now();
    const auto pid = platform::process::start({program});
    if (!pid) {
        return -1;
    }
    while (!Answers()) {
        if (Clock::now() - started > std::chrono::seconds(60)) {
            platform::process::stop(*pid, std::chrono::seconds(5));
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double elapsed =
        std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    platform::process::stop(*pid, std::chrono::seconds(30));
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct TProgram {
    const char* Name;
    const char* Path;
    std::vector<double> Times;
};

void TimeStart(TProgram& program) {
    const double ms = TimeOneStart(program.Path);
    if (ms < 0) {
        std::fprintf(stderr, "%s did not come up\n", program.Name);
        std::exit(1);
    }
    program.Times.push_back(ms);
}

double PrintMedian(const TProgram& program) {
    const double median = Median(program.Times);
    std::printf("%-28s median %8.1f ms over %zu starts\n", program.Name, median,
                program.Times.size());
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path root =
        fs::temp_directory_path() / ("nemrix-startup-bench-" + std::to_string(getpid()));
    SetUpSandbox(root);
    // One warm-up of each, so both read their libraries from the page cache.
    TimeOneStart(BARE_PROGRAM);
    TimeOneStart(NEMRIX_PROGRAM);
    TProgram bare{"bare Qt WebEngine program", BARE_PROGRAM, {}};
    TProgram client{"nemrix", NEMRIX_PROGRAM, {}};
    const std::string loadBefore = LoadAverage();
    for (int i = 0; i < runs; ++i) {
        TimeStart(bare);
        TimeStart(client);
    }
    const double bareMedian = PrintMedian(bare);
    const double clientMedian = PrintMedian(client);
    std::printf("load average: %s before, %s after\n", loadBefore.c_str(), LoadAverage().c_str());
    std::printf("start-up ratio nemrix / bare: %.2f\n", clientMedian / bareMedian);
    fs::remove_all(root);
    return 0;
}
