// Ending another process by its program file.

#include "uCommon_process.h"
#include "uPathText.h"

#include "Process.h"

#include <algorithm>
#include <chrono>

TTerminateResult TCommonClass::TerminateProcessByName(const QString& exePath, int timeoutMs) {
    if (exePath.isEmpty()) {
        return {};
    }
    return TerminateFirstRunning(platform::process::findByExecutable(QStringToPath(exePath)),
                                 timeoutMs);
}

TTerminateResult TCommonClass::TerminateFirstRunning(const std::vector<pid_t>& running,
                                                     int timeoutMs) {
    TTerminateResult outcome;
    if (running.empty()) {
        return outcome;
    }
    const pid_t pid = running.front();
    outcome.ProcessId = pid;
    if (pid == platform::process::ownPid()) {
        outcome.Result = trOwnProcess;
        return outcome;
    }
    using platform::process::StopResult;
    switch (platform::process::stop(pid, std::chrono::milliseconds(std::max(timeoutMs, 0)))) {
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
