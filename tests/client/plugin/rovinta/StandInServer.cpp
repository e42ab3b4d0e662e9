// A stand-in for the remote-support plug-in's server program. Started by the stand-in library
// with the window class of the client's main window and the start's texts: records them in
// "started.txt" beside itself, reports "connected" (2024) and "remote control started" (2025) to
// that window and runs until it is stopped. Run with "/stop": reports "remote control ended"
// (2026) and ends the running server. Run with "-service", as the system starts the plug-in's
// service: only runs until it is ended.
#include "DesktopWindows.h"
#include "Process.h"
#include "WindowCommands.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> WindowOfClass(const std::string& className) {
    const auto windows = platform::display::makeX11DesktopWindows()->List();
    for (const auto& window : windows.value_or(std::vector<platform::display::TopLevelWindow>{})) {
        if (window.className == className) {
            return window.id;
        }
    }
    return std::nullopt;
}

void Report(const std::string& className, std::uint32_t event) {
    if (const auto window = WindowOfClass(className)) {
        platform::display::postCommand(*window, event);
    }
}

std::string ReadLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::path(platform::process::ownExecutable()).parent_path();
    if (argc == 2 && std::string(argv[1]) == "/stop") {
        std::ofstream(folder / "stop.txt", std::ios::app) << "/stop\n";
        Report(ReadLine(folder / "class.txt"), 2026);
        const std::string server = ReadLine(folder / "server.pid");
        if (!server.empty()) {
            platform::process::stop(std::stoi(server), std::chrono::seconds(2));
        }
        return 0;
    }
    if (argc < 2) {
        return 2;
    }
    if (std::string(argv[1]) == "-service") {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    std::ofstream(folder / "server.pid") << getpid() << "\n";
    std::ofstream(folder / "class.txt") << argv[1] << "\n";
    {
        std::ofstream started(folder / "started.txt");
        for (int i = 1; i < argc; ++i) {
            started << argv[i] << "\n";
        }
    }
    Report(argv[1], 2024);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Report(argv[1], 2025);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
