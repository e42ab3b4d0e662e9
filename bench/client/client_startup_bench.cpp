// Start-up time of the client, from exec to its running message loop (its main window answers
// on the hand-over channel), beside a bare Qt WebEngine program started and timed the same way.
// The two take turns, so that a change in the machine's load weighs on both alike.
#include "Process.h"
#include "StartBench.h"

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

// Milliseconds from exec to the first answer; -1 when the program did not come up.
double TimeOneStart(const char* program) {
    const auto started = Clock::now();
    const auto pid = platform::process::start({program});
    if (!pid) {
        return -1;
    }
    while (!MainWindowAnswers()) {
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
    SetUpStartSandbox(root);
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
