// A second start of the client (the user starts the program while it runs): the time from exec to
// its end, after it has handed its command line to the running instance, beside a bare Qt
// program that does the same hand-over. The two take turns against the same running client.
#include "Process.h"
#include "StartBench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from exec to the end of a program that must end with exit code 0.
double TimeOneRun(const char* name, const char* program) {
    const auto started = Clock::now();
    const auto ran = platform::process::run({program, {}}, std::chrono::seconds(60));
    if (!ran || ran->exitCode != 0) {
        std::fprintf(stderr, "%s failed\n", name);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

bool WaitForRunningClient() {
    const auto started = Clock::now();
    while (!MainWindowAnswers()) {
        if (Clock::now() - started > std::chrono::seconds(60)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const fs::path root =
        fs::temp_directory_path() / ("nemrix-second-start-bench-" + std::to_string(getpid()));
    SetUpStartSandbox(root);
    const auto first = platform::process::start({NEMRIX_PROGRAM});
    if (!first || !WaitForRunningClient()) {
        std::fprintf(stderr, "the first instance did not come up\n");
        return 1;
    }
    TimeOneRun("bare hand-over", BARE_PROGRAM);
    TimeOneRun("nemrix second start", NEMRIX_PROGRAM);
    std::vector<double> bare;
    std::vector<double> client;
    const std::string loadBefore = LoadAverage();
    for (int i = 0; i < runs; ++i) {
        bare.push_back(TimeOneRun("bare hand-over", BARE_PROGRAM));
        client.push_back(TimeOneRun("nemrix second start", NEMRIX_PROGRAM));
    }
    platform::process::stop(*first, std::chrono::seconds(30));
    std::printf("bare Qt hand-over     median %8.1f ms over %d starts\n", Median(bare), runs);
    std::printf("nemrix second start   median %8.1f ms over %d starts\n", Median(client), runs);
    std::printf("load average: %s before, %s after\n", loadBefore.c_str(), LoadAverage().c_str());
    std::printf("second-start ratio nemrix / bare: %.2f\n", Median(client) / Median(bare));
    fs::remove_all(root);
    return 0;
}
