/*
 * Decides what the plug-in's state, the facts found by a probe and the time call for, without
 * touching processes, windows or the registry. The watch functions return an outcome that the
 * caller carries out: a log line, the start of the watch time or a stop of both parts.
 * RovintaApplyEvent is the exception that changes the state it is given, and it also names the
 * page function to call.
 */
#include "uPlugin_RovintaRules.h"

#include <QDir>

namespace {

// Whole minutes since the watchdog first saw the part running; 0 until then.
qint64 MinutesWatched(const TRovintaState& state, const QDateTime& now) {
    // The division drops the remainder: 2459 seconds are 40 minutes, 2460 are 41.
    return state.WatchStart.isValid() ? state.WatchStart.secsTo(now) / 60 : 0;
}

QString Number(qint64 value) {
    return QString::number(value);
}

TRovintaWatchOutcome WatchServer(const TRovintaState& state, const TRovintaWatchProbe& probe,
                                 const QDateTime& now) {
    TRovintaWatchOutcome outcome;
    const QString mode = Number(state.Mode);
    const QString remote = RovintaBoolText(state.RemoteControl);
    if (!probe.ProgramExists) {
        outcome.LogLine = QStringLiteral("RovintaCheck : Server : No File : ") + mode + ", " +
                          state.ServerId + ", " + probe.ProgramPath;
        // A missing program stops the parts only while remote control is on; otherwise it is just
        // logged on each step.
        if (state.RemoteControl) {
            outcome.StopBothCaller = QStringLiteral("RovintaCheck : Server : No File");
        }
        return outcome;
    }
    if (probe.ProcessId) {
        // Only the first sighting is logged and starts the watch time; later steps with a running
        // process return an empty outcome.
        if (!state.WatchStart.isValid()) {
            outcome.SetWatchStart = true;
            outcome.LogLine = QStringLiteral("RovintaCheck : Server : Start : ") + mode + ", " +
                              state.ServerId + ", " + Number(*probe.ProcessId) + ", " + remote;
        }
        return outcome;
    }
    const qint64 minutes = MinutesWatched(state, now);
    outcome.LogLine = QStringLiteral("RovintaCheck : Server : Ready : ") + mode + ", " +
                      state.ServerId + ", -1, " + remote + ", " + Number(minutes);
    // A server that vanishes during remote control is stopped at once. Otherwise it may be absent
    // until more than 40 whole minutes have passed since it was first seen; if it was never seen,
    // the minutes stay 0 and this limit is not reached.
    if (state.RemoteControl) {
        outcome.StopBothCaller = QStringLiteral("RovintaCheck : Server : Ready : #1");
    } else if (minutes > 40) {
        outcome.StopBothCaller = QStringLiteral("RovintaCheck : Server : Ready : #2");
    }
    return outcome;
}

// The window decides whether the viewer runs; a process without one is logged as ready. There is
// no time limit here: without a window, only active remote control leads to a stop.
TRovintaWatchOutcome WatchViewer(const TRovintaState& state, const TRovintaWatchProbe& probe) {
    TRovintaWatchOutcome outcome;
    const QString mode = Number(state.Mode);
    const QString remote = RovintaBoolText(state.RemoteControl);
    if (!probe.ProgramExists) {
        outcome.LogLine = QStringLiteral("RovintaCheck : Viewer : No File : ") + mode + ", " +
                          state.ViewerId + ", " + probe.ProgramPath;
        if (state.RemoteControl) {
            outcome.StopBothCaller = QStringLiteral("RovintaCheck : Viewer : No File");
        }
        return outcome;
    }
    if (probe.ViewerWindow) {
        if (!state.WatchStart.isValid()) {
            outcome.SetWatchStart = true;
            outcome.LogLine = QStringLiteral("RovintaCheck : Viewer : Start : ") + mode + ", " +
                              state.ViewerId + ", " + Number(qint64(*probe.ViewerWindow)) + ", " +
                              remote;
        }
        return outcome;
    }
    outcome.LogLine = probe.ProcessId
                          ? QStringLiteral("RovintaCheck : Viewer : Ready : ") + mode + ", " +
                                state.ViewerId + ", " + Number(*probe.ProcessId) + ", " + remote
                          : QStringLiteral("RovintaCheck : Viewer : No Run : ") + mode + ", " +
                                state.ViewerId + ", -1, " + remote;
    if (state.RemoteControl) {
        outcome.StopBothCaller = QStringLiteral("RovintaCheck : Viewer");
    }
    return outcome;
}

}  // namespace

QString RovintaBoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The server wins when both flags are set, so the viewer is not watched then.
TRovintaPart RovintaWatchedPart(const TRovintaState& state) {
    if (state.ServerRunning) {
        return TRovintaPart::Server;
    }
    return state.ViewerRunning ? TRovintaPart::Viewer : TRovintaPart::None;
}

// Must be given the state the probe was filled for, since the probe holds only the watched part's
// facts.
TRovintaWatchOutcome RovintaWatchStep(const TRovintaState& state, const TRovintaWatchProbe& probe,
                                      const QDateTime& now) {
    switch (RovintaWatchedPart(state)) {
        case TRovintaPart::Server:
            return WatchServer(state, probe, now);
        case TRovintaPart::Viewer:
            return WatchViewer(state, probe);
        case TRovintaPart::None:
            break;
    }
    return {};
}

QString RovintaExpectedImagePath(const QString& serverFolder) {
    const QString program = QDir(serverFolder).filePath(QStringLiteral("RovintaServer"));
    // The quotes keep a path with spaces in one piece: the folder /opt/my app gives "/opt/my
    // app/RovintaServer" -service.
    return u'"' + program + QStringLiteral("\" -service");
}

// The two answers are independent: a matching path with start 4 gives false and true, with start 2
// false and false.
TRovintaServiceFix RovintaServiceFix(const QString& imagePath, int start, const QString& expected) {
    // Compared exactly: an entry differing only in letter case is rewritten too.
    return {imagePath != expected, start == 4};
}

std::optional<TRovintaEventOutcome> RovintaApplyEvent(TRovintaState& state, int event) {
    // The range test also guards the index into names below, which needs the four event numbers to
    // be consecutive.
    if (event < reConnectedMainServer || event > reRemoteControlTimedOut || state.Mode == 0) {
        return std::nullopt;
    }
    static const char* const names[] = {"Connected MainServer", "Start RemoteControl",
                                        "End RemoteControl", "Timeout RemoteControl"};
    TRovintaEventOutcome outcome;
    // Built before the flags change, so the log shows the running flags as they were when the
    // event came.
    outcome.LogLine =
        QStringLiteral("Rovinta : ") + QLatin1String(names[event - reConnectedMainServer]) + " - " +
        Number(state.Mode) + " - " + state.ServerId + " - " + state.ViewerId + " : " +
        RovintaBoolText(state.ServerRunning) + " : " + RovintaBoolText(state.ViewerRunning);
    // Every accepted event other than the start of remote control switches this off, the
    // connection to the main server included.
    state.RemoteControl = event == reRemoteControlStarted;
    // Both flags go off whatever the mode, which ends the watching. Mode, ids and tags stay, as
    // the page callback below needs them.
    if (event == reRemoteControlEnded || event == reRemoteControlTimedOut) {
        state.ServerRunning = false;
        state.ViewerRunning = false;
    }
    // A mode other than 1 or 2 leaves the page function empty, and the caller then only logs.
    if (state.Mode == 1) {
        outcome = {outcome.LogLine, QStringLiteral("onRovintaServerEvent"), state.ServerId,
                   state.ServerTag};
    } else if (state.Mode == 2) {
        outcome = {outcome.LogLine, QStringLiteral("onRovintaViewerEvent"), state.ViewerId,
                   state.ViewerTag};
    }
    return outcome;
}
