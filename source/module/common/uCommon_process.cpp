// Ending another process by its program file.

#include "uCommon_process.h"
#include "uPathText.h"

#include "Process.h"

#include <algorithm>
#include <chrono>

// An empty path returns the default result, trClosedOrNotRunning with ProcessId -1, without
// searching.
TTerminateResult TCommonClass::TerminateProcessByName(const QString& exePath, int timeoutMs,
                                                      std::optional<uid_t> owner) {
    if (exePath.isEmpty()) {
        return {};
    }
    const auto path = QStringToPath(exePath);
    return TerminateFirstRunning(owner ? platform::process::findByExecutable(path, *owner)
                                       : platform::process::findByExecutable(path),
                                 timeoutMs, owner);
}

TTerminateResult TCommonClass::TerminateFirstRunning(const std::vector<pid_t>& running,
                                                     int timeoutMs, std::optional<uid_t> owner) {
    TTerminateResult outcome;
    if (running.empty()) {
        return outcome;
    }
    // Only the first process is dealt with; other instances in the list keep running.
    const pid_t pid = running.front();
    outcome.ProcessId = pid;
    // This test must come before stop(), or the program could end itself.
    if (pid == platform::process::ownPid()) {
        outcome.Result = trOwnProcess;
        return outcome;
    }
    using platform::process::StopResult;
    // A negative timeout counts as no wait.
    const std::chrono::milliseconds wait(std::max(timeoutMs, 0));
    switch (owner ? platform::process::stop(pid, wait, *owner)
                  : platform::process::stop(pid, wait)) {
        // A process that ended between the search and this call counts as closed, yet ProcessId
        // still names it, so -1 remains the sign that none was found.
        case StopResult::NotRunning:
        case StopResult::Stopped:
            outcome.Result = trClosedOrNotRunning;
            break;
        case StopResult::Killed:
            outcome.Result = trKilled;
            break;
        case StopResult::Failed:
            outcome.Result = trNotStopped;
            break;
    }
    return outcome;
}
