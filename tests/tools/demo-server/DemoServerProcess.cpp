#include "DemoServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>

namespace demoservertest {
namespace {

using namespace std::chrono_literals;

std::string readText(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::filesystem::path makeTempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nemrix-demo-server-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder for the demo server");
    }
    return pattern;
}

// Waits up to `limit` for the child to end; its exit code, -1 for a signal, nullopt when running.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}  // namespace

std::filesystem::path DemoServerProcess::program() {
    return NEMRIX_DEMO_SERVER_EXE;
}

std::filesystem::path DemoServerProcess::defaultDataFolder() {
    return NEMRIX_DEMO_SERVER_DATA;
}

DemoServerProcess::DemoServerProcess(const std::vector<std::string>& arguments)
    : folder_(makeTempFolder()) {
    // The update key is made inside the helper's folder, so nothing outlives the test.
    std::vector<std::string> texts{program().string(), "--port", "0", "--update-key-folder",
                                   (folder_ / "update-key").string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const int out =
        ::open((folder_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err =
        ::open((folder_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies without its destructors takes the server with it.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) {
            _exit(126);
        }
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (::chdir(folder_.c_str()) != 0) {
            _exit(126);
        }
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(out);
    ::close(err);
    ::close(nothing);

    static const std::regex announced(R"(listening on 127\.0\.0\.1:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string text = readText(folder_ / "stdout");
        if (std::regex_search(text, match, announced)) {
            port_ = std::stoi(match[1]);
            return;
        }
        if (pid_ < 0 || waitForExit(pid_, 20ms)) {
            pid_ = -1;
            break;
        }
    }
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
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    auto code = waitForExit(pid_, 5s);
    if (!code) {
        ::kill(pid_, SIGKILL);
        code = waitForExit(pid_, 5s);
        code = -1;
    }
    pid_ = -1;
    return *code;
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
