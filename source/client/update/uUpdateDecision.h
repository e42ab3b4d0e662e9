#pragma once
// TUpdateDecision: the decision taken once the opening has read the service information. It
// reaches the files, the server, the boxes and the launcher only through TUpdatePorts; the
// version requests answer later, so the decision runs as a chain of callbacks.

#include "uUpdateRules.h"

#include <QString>

#include <functional>

class TUpdatePorts {
public:
    virtual ~TUpdatePorts() = default;
    virtual void Log(const QString& line) = 0;
    // Leftovers of an earlier update in the program folder.
    virtual void CleanProgramFolder() = 0;
    // The server's counts are missing: box 1236 and the end of the program.
    virtual void InvalidUpdateInfo() = 0;
    // The web application's version ("" = none), answering later.
    virtual void ServerVersion(std::function<void(QString)> done) = 0;
    virtual void Later(int ms, std::function<void()> step) = 0;
    // No server version after every attempt: log-out and box 1235.
    virtual void NoServerVersion() = 0;
    // The stored web version, which also records the server's.
    virtual QString StoredWebVersion(const QString& serverVersion) = 0;
    virtual bool DebuggerAttached() const = 0;
    virtual bool ResourcesMissing() const = 0;
    // Refreshes the launcher from the embedded manifest; done(true) when a new one was copied.
    virtual void RefreshLauncher(const QString& caller, std::function<void(bool)> done) = 0;
    // False when the update was refused and nothing started.
    virtual bool StartUpdate(const TStartUpdateRequest& request) = 0;
    // Nothing to update, or the update refused: on to the log-in page.
    virtual void NoUpdate() = 0;
};

// The installed side of the comparison.
struct TInstalledUpdateInfo {
    qint32 InstallVer = 0;
    qint32 CurrentCount = 0;
    qint32 MustCount = 0;
    qint32 IgnoreCount = 0;
};

class TUpdateDecision {
public:
    static constexpr int ServerVersionTries = 6;
    static constexpr int ServerVersionPauseMs = 1000;

    explicit TUpdateDecision(TUpdatePorts& ports) : FPorts(ports) {}

    void DoUpdate(const TInstalledUpdateInfo& installed, const TServerUpdateInfo& server);

private:
    void AskServerVersion(unsigned run, int tries);
    void AfterServerVersion(const QString& version);
    void Start(const TStartUpdateRequest& request);
    bool Current(unsigned run) const { return run == FRun; }

    TUpdatePorts& FPorts;
    TInstalledUpdateInfo FInstalled;
    TServerUpdateInfo FServer;
    unsigned FRun = 0;
};
