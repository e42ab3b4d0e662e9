// Start-up time of the client, from exec to its running message loop (its main window answers
// on the hand-over channel), beside a bare Qt WebEngine program started and timed the same way.
#include "HandOver.h"
#include "Process.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

double MedianStart(const char* name, const char* program, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = TimeOneStart(program);
        if (ms < 0) {
            std::fprintf(stderr, "%s did not come up\n", name);
            std::exit(1);
        }
        times.push_back(ms);
    }
    const double median = Median(times);
    std::printf("%-28s median %8.1f ms over %d starts\n", name, median, runs);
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
    const double bare = MedianStart("bare Qt WebEngine program", BARE_PROGRAM, runs);
    const double client = MedianStart("nemrix", NEMRIX_PROGRAM, runs);
    std::printf("start-up ratio nemrix / bare: %.2f\n", client / bare);
    fs::remove_all(root);
    return 0;
}
