#pragma once
// Service control in place of the Windows service manager. Every service keeps its record in the
// machine hive under "System\CurrentControlSet\Services\<name>" (ImagePath, Start, DisplayName,
// Description); a backend runs and stops the service's process from that record: systemd where
// it runs, else the record backend, which starts the program itself and finds it by its path.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::service {

enum class State { Stopped, StartPending, StopPending, Running };

struct Status {
    State state = State::Stopped;
    std::uint32_t checkPoint = 0;              // grows while a pending state makes progress
    std::chrono::milliseconds waitHint{1000};  // how long the next step may take
};

struct ServiceConfig {
    std::string name;
    std::string displayName;
    std::string description;
    std::string imagePath;  // the quoted program file, then its arguments
    std::uint32_t startType = 2;
};

// Every action answers an error text: empty on success.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual bool exists(const std::string& name) = 0;
    // std::nullopt when the service does not exist or its state cannot be read.
    virtual std::optional<Status> query(const std::string& name) = 0;
    virtual std::string requestStart(const std::string& name) = 0;
    virtual std::string requestStop(const std::string& name) = 0;
    virtual std::string install(const ServiceConfig& config) = 0;
    // Deletes the service; a running process is left to the caller to stop first.
    virtual std::string remove(const std::string& name) = 0;
    virtual std::string setDescription(const std::string& name, const std::string& text) = 0;
    // Restart the program after it failed, up to restarts times, delay apart.
    virtual std::string setRestartOnFailure(const std::string& name, int restarts,
                                            std::chrono::milliseconds delay) = 0;
};

// "System\CurrentControlSet\Services\<name>" of the machine hive.
std::string recordKeyPath(std::string_view name);
// Splits an image path into its program and arguments: blanks separate, double quotes group.
std::vector<std::string> splitImagePath(std::string_view imagePath);

// The time source of the bounded waits; tests give one that does not sleep.
struct WaitClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    static WaitClock real();
};

// Overall limit of one wait, however a pending service reports progress.
inline constexpr std::chrono::seconds MaxServiceWait{30};

// Ask the service to start (stop) and wait while it is pending. The wait ends when the state
// leaves the pending one, a query fails, the check point goes down, the check point has not
// moved for longer than the wait hint, or after MaxServiceWait. True when the last state seen is
// Running (Stopped).
bool startAndWait(ServiceManager& manager, const std::string& name,
                  const WaitClock& clock = WaitClock::real());
bool stopAndWait(ServiceManager& manager, const std::string& name,
                 const WaitClock& clock = WaitClock::real());
// Stops the service (bounded, 1000 ms between queries) and deletes it: "Service Stop Fail" when
// an accepted stop did not end in Stopped; a refused stop does not prevent the deletion.
std::string uninstall(ServiceManager& manager, const std::string& name,
                      const WaitClock& clock = WaitClock::real());

std::unique_ptr<ServiceManager> makeRecordServiceManager();

struct SystemdLocation {
    std::filesystem::path unitFolder = "/etc/systemd/system";
    std::string systemctl = "systemctl";  // a program file or a name looked up in $PATH
};
std::unique_ptr<ServiceManager> makeSystemdServiceManager(SystemdLocation location);

// The machine's backend: $NEMRIX_SERVICE_BACKEND ("systemd" or "record") when set, else systemd
// when it runs as the service manager (/run/systemd/system), else the record backend. The
// systemd backend's unit folder and systemctl come from $NEMRIX_SYSTEMD_UNIT_DIR and
// $NEMRIX_SYSTEMCTL when set.
std::unique_ptr<ServiceManager> systemServiceManager();

}  // namespace platform::service
