/*
 * Runs the agent as a child process in a controlled environment and lets tests observe it from
 * outside. The constructor starts it with its data folder and hive; after that a test waits for a
 * state, sends signals, or reads the log and the captured stderr. The waiting helpers poll with a
 * limit, so an agent that hangs ends in a failed check and not in a stuck run. TempDir and the
 * file helpers serve the tests as well as this class.
 */
#include "agent_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace agenttest {
namespace {

bool canConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

// mkdtemp replaces the X's in the buffer itself, so path_ is taken from pattern only afterwards.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nemrix-agent-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that is missing or cannot be opened reads as empty text; settledLog relies on this before
// the agent has written its log.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

// Waits for either state, open or closed, with 1500 tries 20 ms apart, so about 30 seconds.
bool loopbackPortBecomes(int port, bool accepting) {
    for (int attempt = 0; attempt < 1500; ++attempt) {
        if (canConnect(port) == accepting) {
            return true;
        }
        ::usleep(20000);
    }
    return false;
}

// The temporary stream closes at the end of the statement, so the text is handed over before the
// function returns. Earlier content is replaced.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

AgentProcess::AgentProcess(const std::filesystem::path& programData,
                           const std::filesystem::path& hklm,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& program,
                           const std::vector<std::string>& moreEnvironment)
    : programData_(programData), stderrFile_(programData / "agent-stderr.txt") {
    // Never under a service manager's marker unless asked, never through a proxy: the tests talk
    // to loopback.
    const std::vector<std::string> replaced = {
        "PROGRAMDATA=", "NEMRIX_HKLM_PATH=", "INVOCATION_ID=", "NO_PROXY=", "no_proxy="};
    std::vector<std::string> environment;
    // Inherited entries of these names are dropped before the new ones are added, since a name
    // present twice would leave it open which value the agent sees. The "=" in each prefix keeps
    // longer names that merely begin alike.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (std::none_of(replaced.begin(), replaced.end(),
                         [text](const std::string& name) { return text.starts_with(name); })) {
            environment.emplace_back(text);
        }
    }
    environment.push_back("PROGRAMDATA=" + programData.string());
    environment.push_back("NEMRIX_HKLM_PATH=" + hklm.string());
    environment.push_back("NO_PROXY=*");
    environment.push_back("no_proxy=*");
    environment.insert(environment.end(), moreEnvironment.begin(), moreEnvironment.end());
    platform::process::StartOptions options{program, arguments};
    options.environment = std::move(environment);
    options.stderrFile = stderrFile_;
    std::string error;
    auto started = platform::process::startChild(options, &error);
    if (!started) {
        throw std::runtime_error(error);
    }
    child_.emplace(std::move(*started));
}

AgentProcess::~AgentProcess() = default;

// Asks whether the child itself listens on the port, so another process there is not mistaken for
// the agent and no connection is made to it. An agent that has exited ends the wait early.
bool AgentProcess::waitUntilServing(int port) {
    for (int attempt = 0; attempt < 1500; ++attempt) {
        if (testsupport::processListensOn(child_->pid(), port)) {
            return true;
        }
        if (!child_->running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool AgentProcess::waitUntilStopSignalsHeld() {
    // Signal n is bit n - 1 in the kernel's mask: SIGINT (2) gives 0x2 and SIGTERM (15) gives
    // 0x4000, so wanted is 0x4002. Both bits must be set in SigBlk, whatever else is blocked.
    const unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    const auto status = "/proc/" + std::to_string(child_->pid()) + "/status";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (child_->running() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(readFile(status));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("SigBlk:") &&
                (std::stoull(line.substr(7), nullptr, 16) & wanted) == wanted) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void AgentProcess::sendSignal(int signal) {
    if (child_->running()) {
        ::kill(child_->pid(), signal);  // still our unreaped child: the pid is its own
    }
}

int AgentProcess::waitForExit() {
    // -1 means that the wait of up to 30 seconds brought no exit status.
    return child_->wait(std::chrono::seconds(30)).value_or(-1);
}

std::string AgentProcess::stderrText() const {
    return readFile(stderrFile_);
}

std::filesystem::path AgentProcess::logFile() const {
    return programData_ / "nemrixServiceAgent" / "service.log";
}

std::string AgentProcess::settledLog() const {
    // One quiet poll is not enough on a busy machine, where the log thread may wait that long
    // for a turn: the log must stay the same over several.
    std::string text = readFile(logFile());
    // Five equal polls in a row, 50 ms apart, end the wait after at least 250 ms; a change resets
    // the count. After 400 polls, about 20 seconds, the latest text is returned even if the log is
    // still growing.
    for (int attempt = 0, quiet = 0; attempt < 400 && quiet < 5; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string now = readFile(logFile());
        quiet = now == text ? quiet + 1 : 0;
        text = std::move(now);
    }
    return text;
}

}  // namespace agenttest
