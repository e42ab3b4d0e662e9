#pragma once
// TCommonClass: ending a running program (uCommon_process.cpp).

#include "Process.h"

#include <QString>

#include <optional>
#include <vector>

// What TerminateProcessByName did. Result: trOwnProcess (0) the first match is this process,
// nothing done; trClosedOrNotRunning (1) none running, or it ended after the polite request;
// trKilled (2) ended by force; trNotStopped (3) it could not be stopped and still runs.
// ProcessId is -1 when no process ran the program.
enum TTerminateCode : int {
    trOwnProcess = 0,
    trClosedOrNotRunning = 1,
    trKilled = 2,
    trNotStopped = 3,
};
struct TTerminateResult {
    TTerminateCode Result = trClosedOrNotRunning;
    qint64 ProcessId = -1;
};

namespace TCommonClass {

// Ends the first process of the current user running exePath (compared exactly: Linux paths
// are case-sensitive) unless it is this one. See TTerminateResult. owner: the process of that
// user instead (root acting for a user).
TTerminateResult TerminateProcessByName(const QString& exePath, int timeoutMs,
                                        std::optional<uid_t> owner = std::nullopt);
// The same for the processes found running the program beforehand
// (platform::process::findByExecutable), so that the search can run beside other work.
TTerminateResult TerminateFirstRunning(const std::vector<pid_t>& running, int timeoutMs,
                                       std::optional<uid_t> owner = std::nullopt);

}  // namespace TCommonClass
