/*
 * Runs the demo server as a child process in a temporary folder of its own, with its output going
 * to files there. The constructor starts the child and polls the stdout file for the announced
 * port, on which the URL methods then build. The error text and the log-in count are read from the
 * stderr file afresh at each call. Stopping ends the child but leaves the folder, so its output
 * stays readable until the destructor removes it.
 */
#include "DemoServerProcess.h"

#include "UserAccount.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

namespace demoservertest {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as empty text, so polling may begin before the server has
// written its output.
std::string readText(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::filesystem::path makeTempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nemrix-demo-server-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the same string is the template before the call and
    // the folder's path after it.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder for the demo server");
    }
    return pattern;
}

}  // namespace

std::filesystem::path DemoServerProcess::program() {
    return NEMRIX_DEMO_SERVER_EXE;
}

std::filesystem::path DemoServerProcess::defaultDataFolder() {
    return NEMRIX_DEMO_SERVER_DATA;
}

platform::process::RunAsUser DemoServerProcess::nobody() {
    const auto account = platform::user::accountOf(65534);
    if (!account) {
        throw std::runtime_error("no account nobody (uid 65534)");
    }
    return {account->uid, account->gid, account->groups};
}

DemoServerProcess::DemoServerProcess(const std::vector<std::string>& arguments,
                                     std::optional<platform::process::RunAsUser> runAs)
    : folder_(makeTempFolder()) {
    // mkdtemp gives the folder to its owner alone, so a server of another user gets in only once
    // it owns the folder. The destructor does not run when a constructor throws, hence the folder
    // is removed by hand on each failure from here on.
    if (runAs && ::chown(folder_.c_str(), runAs->uid, runAs->gid) != 0) {
        std::filesystem::remove_all(folder_);
        throw std::runtime_error("cannot hand the demo server's folder to uid " +
                                 std::to_string(runAs->uid));
    }
    // The update key is made inside the helper's folder, so nothing outlives the test.
    std::vector<std::string> texts{"--port", "0", "--update-key-folder",
                                   (folder_ / "update-key").string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    platform::process::StartOptions options{program(), std::move(texts), folder_};
    options.stdoutFile = folder_ / "stdout";
    options.stderrFile = folder_ / "stderr";
    // A test that dies without its destructors takes the server with it.
    options.endSignal = SIGTERM;
    options.runAs = std::move(runAs);
    std::string error;
    auto started = platform::process::startChild(options, &error);
    if (!started) {
        std::filesystem::remove_all(folder_);
        throw std::runtime_error("demo server did not start: " + error);
    }
    child_.emplace(std::move(*started));

    static const std::regex announced(R"(listening on 127\.0\.0\.1:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string text = readText(folder_ / "stdout");
        if (std::regex_search(text, match, announced)) {
            port_ = std::stoi(match[1]);
            return;
        }
        // This is both the 20 ms pause between reads and the way out when the server has already
        // ended, which spares the rest of the 20 s.
        if (child_->wait(20ms)) {
            break;
        }
    }
    // The error text lies in the folder, so it is read before the folder goes.
    const std::string why = "demo server did not start: " + errorOutput();
    stop();
    std::filesystem::remove_all(folder_);
    throw std::runtime_error(why);
}

DemoServerProcess::~DemoServerProcess() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

int DemoServerProcess::stop() {
    // The destructor calls this again after a test's own call; the second call finds no child.
    if (!child_) {
        return -1;
    }
    child_->terminate();
    auto code = child_->wait(5s);
    // The result of the wait after a kill is dropped, so code stays empty and the caller gets -1.
    if (!code) {
        child_->kill();
        child_->wait(5s);
    }
    child_.reset();
    return code.value_or(-1);
}

std::string DemoServerProcess::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string DemoServerProcess::serviceInfoUrl() const {
    return baseUrl() + "/nemrix/os/windows/nemrix.json";
}

std::string DemoServerProcess::nemrixRootUrl() const {
    return baseUrl() + "/nemrix/";
}

std::string DemoServerProcess::errorOutput() const {
    return readText(folder_ / "stderr");
}

int DemoServerProcess::loginPosts() const {
    const std::string output = errorOutput();
    const std::string mark = "demo server: log-in post ";
    int count = 0;
    for (auto at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace demoservertest
