#pragma once
// The remote-support plug-in's state and the decisions around it that need no process, window
// or library: the watchdog's step, the service entry's correction and the plug-in's events.

#include <QDateTime>
#include <QString>

#include <optional>

// What the client knows of the plug-in's two parts.
struct TRovintaState {
    int Mode = 0;  // 0 none, 1 the server part was started, 2 the viewer part
    bool ServerRunning = false;
    bool ViewerRunning = false;
    bool RemoteControl = false;
    QDateTime WatchStart;  // invalid until the watchdog saw the started part running
    QString ServerId;
    QString ServerTag;
    QString ViewerId;
    QString ViewerTag;
};

// The plug-in's events, as it reports them to the main window.
enum TRovintaEvent {
    reConnectedMainServer = 2024,
    reRemoteControlStarted = 2025,
    reRemoteControlEnded = 2026,
    reRemoteControlTimedOut = 2027,
};

// The command the client posts to the viewer's window to close it.
constexpr int RovintaViewerCloseCommand = 1031;

enum class TRovintaPart { None, Server, Viewer };

// The part the watchdog looks at: the server while it runs, else the viewer while it runs.
TRovintaPart RovintaWatchedPart(const TRovintaState& state);

// What the watchdog found of the watched part.
struct TRovintaWatchProbe {
    bool ProgramExists = false;
    QString ProgramPath;
    std::optional<qint64> ProcessId;      // a process of the program's full path
    std::optional<quint64> ViewerWindow;  // the viewer's window (viewer only)
};

struct TRovintaWatchOutcome {
    QString LogLine;  // empty: nothing to log
    bool SetWatchStart = false;
    QString StopBothCaller;  // not empty: stop both parts, forced, under this caller name
};

TRovintaWatchOutcome RovintaWatchStep(const TRovintaState& state, const TRovintaWatchProbe& probe,
                                      const QDateTime& now);

// What the service entry check writes, given the values it read.
struct TRovintaServiceFix {
    bool WriteImagePath = false;
    bool WriteManualStart = false;  // Start 4 (disabled) becomes 3 (on demand)
};

TRovintaServiceFix RovintaServiceFix(const QString& imagePath, int start, const QString& expected);

// The image path the plug-in's server service must have: the quoted program and "-service".
QString RovintaExpectedImagePath(const QString& serverFolder);

// An event of the plug-in, applied to state: the log line and the page function to call with
// the part's id, tag and the event. Only the plug-in's four events act, and only while a part
// was started (any client of the display can post to the main window).
struct TRovintaEventOutcome {
    QString LogLine;
    QString PageFunction;  // onRovintaServerEvent or onRovintaViewerEvent; empty: none
    QString Id;
    QString Tag;
};

std::optional<TRovintaEventOutcome> RovintaApplyEvent(TRovintaState& state, int event);

// "True" or "False", as the plug-in's log lines write flags.
QString RovintaBoolText(bool value);
