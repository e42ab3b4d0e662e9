// The systemd backend: the record in the hive stays the source; each service gets a unit
// written from it, and systemctl starts, stops and reports it.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Registry.h"
#include "ServiceControl.h"
#include "ServiceRecord.h"
#include "UniqueFd.h"

// POSIX leaves this declaration to the program; it hands the caller's environment to the spawned
// command.
extern char** environ;

namespace platform::service {
namespace {

// Both fields can be filled: a command that ends with another status keeps what it printed.
struct CommandResult {
    std::string error;  // empty when the command ran and ended with status 0
    std::string output;
};

// Runs a program to its end and captures its standard output. The arguments go to the program as
// they are, without a shell, so blanks or quotes in them need no escaping; the joined command text
// serves messages only. Standard error stays that of the caller.
CommandResult runCommand(const std::vector<std::string>& arguments) {
    std::string command;
    for (const auto& argument : arguments) {
        command += (command.empty() ? "" : " ") + argument;
    }
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output does not inherit the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {command + ": " + std::strerror(errno), {}};
    }
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(spawnError)
    // below.
    const int spawnError =
        posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end before reading, or read would never report the end
    // of the output.
    writeEnd = UniqueFd();
    if (spawnError != 0) {
        return {"start " + command + ": " + std::strerror(spawnError), {}};
    }
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // Reading goes on after the size limit, because a child facing a full pipe would block and
    // never end. The limit is tested before appending, so output can reach 65535 + 4096 bytes. An
    // interrupted read is simply repeated.
    while ((got = ::read(readEnd.get(), buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0 && output.size() < 65536) {
            output.append(buffer, static_cast<size_t>(got));
        }
    }
    int status = 0;
    // Collects the child, which would otherwise remain as a zombie; a signal arriving here only
    // repeats the call.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {
            command + " failed with status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)),
            output};
    }
    return {{}, output};
}

// systemd splits ExecStart like a shell; each argument is quoted, and what the quotes would not
// hold is escaped.
std::string quotedForUnit(const std::string& text) {
    // The text a"b%c becomes "a\"b%%c". The percent sign is doubled because systemd would
    // otherwise expand it as a specifier.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

// Unit texts are single lines.
std::string oneLine(std::string text) {
    // A line break inside a name or argument would end the directive and let the rest be read as a
    // line of its own.
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

struct FailureRestart {
    std::uint32_t restarts = 0;
    std::uint32_t delayMs = 0;
};

// Reads back what setRestartOnFailure stored. Missing values give 0 restarts, for which unitText
// writes no restart lines.
FailureRestart readFailureRestart(const std::string& name) {
    const auto key = registry::Key::open(registry::Root::LocalMachine, recordKeyPath(name), false);
    if (!key) {
        return {};
    }
    return {key->readDword("FailureRestarts").value_or(0),
            key->readDword("FailureDelay").value_or(0)};
}

// The text depends on nothing but the two arguments, which lets writeUnit compare it with the file
// to see whether anything changed.
std::string unitText(const ServiceConfig& config, const FailureRestart& restart) {
    std::ostringstream unit;
    unit << "[Unit]\n"
         << "Description=" << oneLine(config.displayName) << "\n"
         << "After=network.target\n";
    // StartLimitBurst belongs to the [Unit] section and Restart to [Service], so the same
    // condition is tested twice.
    if (restart.restarts > 0) {
        unit << "StartLimitBurst=" << restart.restarts << "\n";
    }
    unit << "\n[Service]\nExecStart=";
    bool first = true;
    for (const auto& part : splitImagePath(config.imagePath)) {
        unit << (first ? "" : " ") << quotedForUnit(oneLine(part));
        first = false;
    }
    unit << "\n";
    if (restart.restarts > 0) {
        // RestartSec is given in whole seconds, rounded down but at least 1: 5000 ms gives 5, 1500
        // ms gives 1 and 500 ms also gives 1.
        unit << "Restart=on-failure\n"
             << "RestartSec=" << std::max<std::uint32_t>(1, restart.delayMs / 1000) << "\n";
    }
    // systemctl enable and disable take from this section which links to create or remove.
    unit << "\n[Install]\nWantedBy=multi-user.target\n";
    return unit.str();
}

// The record decides whether a service exists and what its unit says; the unit file is derived
// from it and can be written anew at any time. Changes therefore go to the record first and reach
// systemd through writeUnit, while state is asked of systemctl each time.
class SystemdServiceManager final : public ServiceManager {
public:
    explicit SystemdServiceManager(SystemdLocation location) : location_(std::move(location)) {}

    bool exists(const std::string& name) override { return record::read(name).has_value(); }

    std::optional<Status> query(const std::string& name) override {
        if (!exists(name)) {
            return std::nullopt;
        }
        const auto result = systemctl({"show", "--property=ActiveState", "--value", unit(name)});
        if (!result.error.empty()) {
            return std::nullopt;
        }
        std::string state = result.output;
        // systemctl ends its answer with a line break, which would make each comparison below
        // fail.
        while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) {
            state.pop_back();
        }
        Status status;
        // A reloading service is still running its program, so it counts as Running.
        if (state == "active" || state == "reloading") {
            status.state = State::Running;
        } else if (state == "activating") {
            status.state = State::StartPending;
        } else if (state == "deactivating") {
            status.state = State::StopPending;
        } else if (state == "inactive" || state == "failed") {
            // A failed unit has no running program, so it satisfies stopAndWait but makes
            // startAndWait return false.
            status.state = State::Stopped;
        } else {
            return std::nullopt;
        }
        // checkPoint stays 0 and waitHint 1000 ms, so waitWhilePending sees no progress and gives
        // up at the first query made more than 1000 ms after it began.
        return status;
    }

    std::string requestStart(const std::string& name) override {
        const auto config = record::read(name);
        if (!config) {
            return "service " + name + " does not exist";
        }
        // The record may have been corrected since the unit was written.
        if (auto error = writeUnit(*config); !error.empty()) {
            return error;
        }
        // Without --no-block systemctl waits for the start job, so this call can take as long as
        // the start itself.
        return systemctl({"start", unit(name)}).error;
    }

    std::string requestStop(const std::string& name) override {
        if (!exists(name)) {
            return "service " + name + " does not exist";
        }
        // Stopping a unit that is already inactive succeeds in systemctl, whereas the record
        // backend refuses it.
        return systemctl({"stop", unit(name)}).error;
    }

    std::string install(const ServiceConfig& config) override {
        if (exists(config.name)) {
            return "service " + config.name + " already exists";
        }
        if (auto error = record::write(config); !error.empty()) {
            return error;
        }
        if (auto error = writeUnit(config); !error.empty()) {
            return error;
        }
        // Start type 2 alone is enabled, meaning started at boot; enabling does not start the
        // service now.
        return config.startType == 2 ? systemctl({"enable", unit(config.name)}).error
                                     : std::string();
    }

    std::string remove(const std::string& name) override {
        if (!exists(name)) {
            return "service " + name + " does not exist";
        }
        std::error_code failure;
        // The order matters: disable needs the unit file with its [Install] section, so the file
        // is removed after it. The record goes last, so that after a failed disable the service
        // still exists and remove can be called again.
        if (std::filesystem::exists(unitPath(name), failure)) {
            if (auto error = systemctl({"disable", unit(name)}).error; !error.empty()) {
                return error;
            }
            // remove also returns false when the file is already gone; only a set error code
            // counts as a failure.
            if (!std::filesystem::remove(unitPath(name), failure) && failure) {
                return "remove " + unitPath(name).string() + ": " + failure.message();
            }
            if (auto error = systemctl({"daemon-reload"}).error; !error.empty()) {
                return error;
            }
        }
        return record::erase(name);
    }

    std::string setDescription(const std::string& name, const std::string& text) override {
        // The record has to be written first, since rewriteUnit builds the unit from what it reads
        // back.
        if (auto error = record::writeDescription(name, text); !error.empty()) {
            return error;
        }
        return rewriteUnit(name);
    }

    std::string setRestartOnFailure(const std::string& name, int restarts,
                                    std::chrono::milliseconds delay) override {
        try {
            auto key =
                registry::Key::open(registry::Root::LocalMachine, recordKeyPath(name), false);
            if (!key) {
                return "service " + name + " does not exist";
            }
            // Stored in the record, not just in the unit, because requestStart regenerates the
            // unit and would drop a setting kept only there. A negative count becomes 0, which
            // turns restarting off.
            key->writeDword("FailureRestarts", static_cast<std::uint32_t>(std::max(0, restarts)));
            key->writeDword("FailureDelay", static_cast<std::uint32_t>(delay.count()));
        } catch (const std::exception& failure) {
            return "write the failure actions of service " + name + ": " + failure.what();
        }
        return rewriteUnit(name);
    }

private:
    static std::string unit(const std::string& name) { return name + ".service"; }
    std::filesystem::path unitPath(const std::string& name) const {
        return location_.unitFolder / unit(name);
    }

    CommandResult systemctl(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), location_.systemctl);
        return runCommand(arguments);
    }

    std::string rewriteUnit(const std::string& name) {
        const auto config = record::read(name);
        return config ? writeUnit(*config) : "service " + name + " does not exist";
    }

    // Writes the unit when its text changed and lets systemd read it again.
    std::string writeUnit(const ServiceConfig& config) {
        const std::string text = unitText(config, readFailureRestart(config.name));
        const auto path = unitPath(config.name);
        {
            // A missing unit file leaves the stream in a failed state, so the comparison is
            // skipped and the file gets written. The block closes the stream before the file is
            // replaced.
            std::ifstream existing(path, std::ios::binary);
            std::ostringstream current;
            current << existing.rdbuf();
            if (existing && current.str() == text) {
                return {};
            }
        }
        // In the same folder, so that the rename stays within one file system and replaces the
        // unit in one step; a reader finds the old text or the whole new one. The ending .new
        // keeps systemd from taking it for a unit.
        const auto temporary = path.string() + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            // Flushing brings out write errors before the rename, so an incomplete text does not
            // replace the unit. A file that could not be opened is caught here too.
            if (!out.flush()) {
                return "write " + temporary + ": " + std::strerror(errno);
            }
        }
        std::error_code failure;
        std::filesystem::rename(temporary, path, failure);
        if (failure) {
            return "write " + path.string() + ": " + failure.message();
        }
        // systemd works from the units it has loaded, so without the reload a start would still
        // use the former text.
        return systemctl({"daemon-reload"}).error;
    }

    SystemdLocation location_;
};

}  // namespace

std::unique_ptr<ServiceManager> makeSystemdServiceManager(SystemdLocation location) {
    return std::make_unique<SystemdServiceManager>(std::move(location));
}

}  // namespace platform::service
