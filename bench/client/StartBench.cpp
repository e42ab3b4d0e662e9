/*
 * Gives the start-up benchmarks a world of their own by changing this process's environment, which
 * the programs they start inherit, so SetUpStartSandbox has to run before the first start.
 * MainWindowAnswers then tells when such a program serves its channel, and Median and LoadAverage
 * supply figures for the report.
 */
#include "StartBench.h"

#include "HandOver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

void SetUpStartSandbox(const fs::path& root) {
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
    // The 0 keeps a platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

bool MainWindowAnswers() {
    return platform::handover::send("TFrmNemrix.UnicodeClass", {0, {}}, std::chrono::seconds(5))
        .has_value();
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
