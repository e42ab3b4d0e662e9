// The plug-in's decisions: the watchdog's step on a driven clock, the service entry's
// correction and the events the main window receives.

#include "uPlugin_RovintaRules.h"

#include <gtest/gtest.h>

namespace {

// All times in these tests count back from this fixed moment, so the minutes in the expected log
// lines do not depend on when the test runs.
const QDateTime Now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));

// A negative minutesWatched leaves WatchStart unset, which stands for a server the watchdog has
// not yet seen running. Zero or more puts WatchStart that many minutes before Now: 41 gives 11:19.
TRovintaState Server(bool remoteControl, int minutesWatched) {
    TRovintaState state;
    state.Mode = 1;
    state.ServerRunning = true;
    state.RemoteControl = remoteControl;
    state.ServerId = QStringLiteral("sid");
    if (minutesWatched >= 0) {
        state.WatchStart = Now.addSecs(-60 * minutesWatched);
    }
    return state;
}

// WatchStart stays unset here, and the mode shows up as the leading 2 in the expected viewer log
// lines.
TRovintaState Viewer(bool remoteControl) {
    TRovintaState state;
    state.Mode = 2;
    state.ViewerRunning = true;
    state.RemoteControl = remoteControl;
    state.ViewerId = QStringLiteral("vid");
    return state;
}

// An empty process or window is what the watchdog finds when nothing runs; the expected log lines
// print it as -1. The fixed path appears only in the "No File" lines.
TRovintaWatchProbe Probe(bool exists, std::optional<qint64> process,
                         std::optional<quint64> window = std::nullopt) {
    return {exists, QStringLiteral("/opt/p/RovintaServer"), process, window};
}

// An empty log or stopCaller means that the step must log nothing or stop nothing. A null and an
// empty QString compare equal, so either one passes for "".
struct WatchCase {
    const char* name;
    TRovintaState state;
    TRovintaWatchProbe probe;
    const char* log;
    bool setsWatchStart;
    const char* stopCaller;
};

// The rows come in pairs around a decision. With remote control on, a vanished server is stopped
// at once (#1, here after 5 minutes); without it, 40 minutes are still tolerated and 41 lead to
// the stop marked #2. A viewer is stopped only when both its window and its process are missing.
TEST(RovintaWatch, EachStepLogsAndStopsAsTheStateAndTheProbeSay) {
    const WatchCase cases[] = {
        {"server missing, no remote control", Server(false, -1), Probe(false, {}),
         "RovintaCheck : Server : No File : 1, sid, /opt/p/RovintaServer", false, ""},
        {"server missing during remote control", Server(true, -1), Probe(false, {}),
         "RovintaCheck : Server : No File : 1, sid, /opt/p/RovintaServer", false,
         "RovintaCheck : Server : No File"},
        {"server seen running the first time", Server(false, -1), Probe(true, 42),
         "RovintaCheck : Server : Start : 1, sid, 42, False", true, ""},
        {"server seen running again", Server(false, 3), Probe(true, 42), "", false, ""},
        // Not yet seen running and no remote control: nothing is stopped.
        {"server not running, never seen", Server(false, -1), Probe(true, {}),
         "RovintaCheck : Server : Ready : 1, sid, -1, False, 0", false, ""},
        {"server gone during remote control", Server(true, 5), Probe(true, {}),
         "RovintaCheck : Server : Ready : 1, sid, -1, True, 5", false,
         "RovintaCheck : Server : Ready : #1"},
        {"server gone for exactly 40 minutes", Server(false, 40), Probe(true, {}),
         "RovintaCheck : Server : Ready : 1, sid, -1, False, 40", false, ""},
        {"server gone for 41 minutes", Server(false, 41), Probe(true, {}),
         "RovintaCheck : Server : Ready : 1, sid, -1, False, 41", false,
         "RovintaCheck : Server : Ready : #2"},
        {"viewer window seen", Viewer(false), Probe(true, {}, 77),
         "RovintaCheck : Viewer : Start : 2, vid, 77, False", true, ""},
        {"viewer without window or process", Viewer(true), Probe(true, {}),
         "RovintaCheck : Viewer : No Run : 2, vid, -1, True", false, "RovintaCheck : Viewer"},
        {"viewer process without window", Viewer(false), Probe(true, 9),
         "RovintaCheck : Viewer : Ready : 2, vid, 9, False", false, ""},
    };
    for (const WatchCase& c : cases) {
        // The case is const, so the step cannot change the state itself; a new watch start is only
        // reported in the outcome.
        const TRovintaWatchOutcome outcome = RovintaWatchStep(c.state, c.probe, Now);
        EXPECT_EQ(outcome.LogLine, QString::fromUtf8(c.log)) << c.name;
        EXPECT_EQ(outcome.SetWatchStart, c.setsWatchStart) << c.name;
        EXPECT_EQ(outcome.StopBothCaller, QString::fromUtf8(c.stopCaller)) << c.name;
    }
    // A state in which no part was started has nothing to watch.
    EXPECT_EQ(RovintaWatchedPart(TRovintaState{}), TRovintaPart::None);
}

TEST(RovintaServiceEntry, TheImagePathIsRewrittenExactlyAndOnlyADisabledStartChanges) {
    // The expected entry quotes the program's path and leaves the argument outside the quotes; the
    // cases below are compared with this exact text.
    const QString expected =
        RovintaExpectedImagePath(QStringLiteral("/opt/n/plugin/Rovinta/PluginServer"));
    EXPECT_EQ(expected, "\"/opt/n/plugin/Rovinta/PluginServer/RovintaServer\" -service");
    struct Case {
        QString imagePath;
        int start;
        bool writePath;
        bool writeStart;
    };
    // Path and start are judged independently. The upper-case copy must be rewritten, so the
    // comparison is case-sensitive, and of the starts 2, 3 and 4 only 4 is changed to manual,
    // whether or not the path was right.
    const Case cases[] = {
        {expected, 2, false, false},
        {expected, 4, false, true},
        {expected.toUpper(), 3, true, false},
        {QStringLiteral("\"/elsewhere/RovintaServer\" -service"), 4, true, true},
    };
    for (const Case& c : cases) {
        const TRovintaServiceFix fix = RovintaServiceFix(c.imagePath, c.start, expected);
        EXPECT_EQ(fix.WriteImagePath, c.writePath) << c.imagePath.toStdString();
        EXPECT_EQ(fix.WriteManualStart, c.writeStart) << c.start;
    }
}

// RovintaApplyEvent changes the state it is given and returns what to tell the page, or nothing
// for an event it ignores. The server state is carried from one step to the next, so the order of
// the steps matters.
TEST(RovintaEvents, OnlyThePluginsEventsActAndOnlyWhileAPartWasStarted) {
    TRovintaState idle;
    // 2025 is a valid event, but with no part started it must be refused.
    EXPECT_FALSE(RovintaApplyEvent(idle, 2025));

    TRovintaState server = Server(false, -1);
    server.ServerTag = QStringLiteral("tag");
    // 2023 lies just below the first accepted event, and 1031 is the viewer's close command, which
    // is not an event.
    EXPECT_FALSE(RovintaApplyEvent(server, 2023));
    EXPECT_FALSE(RovintaApplyEvent(server, 1031));

    auto started = RovintaApplyEvent(server, 2025);
    ASSERT_TRUE(started);
    EXPECT_TRUE(server.RemoteControl);
    EXPECT_EQ(started->PageFunction, "onRovintaServerEvent");
    EXPECT_EQ(started->Id, "sid");
    EXPECT_EQ(started->Tag, "tag");
    EXPECT_EQ(started->LogLine, "Rovinta : Start RemoteControl - 1 - sid -  : True : False");

    // The previous event switched remote control on; a new "connected" takes it back but leaves
    // the server running.
    ASSERT_TRUE(RovintaApplyEvent(server, 2024));
    EXPECT_FALSE(server.RemoteControl);
    EXPECT_TRUE(server.ServerRunning);

    // Set again by hand because 2024 has just cleared it; otherwise the check after 2027 would
    // pass without the event doing anything.
    server.RemoteControl = true;
    const auto timedOut = RovintaApplyEvent(server, 2027);
    ASSERT_TRUE(timedOut);
    EXPECT_FALSE(server.RemoteControl);
    EXPECT_FALSE(server.ServerRunning);
    EXPECT_FALSE(server.ViewerRunning);

    // The same kind of event goes to the viewer's page function with the viewer's id, because the
    // state's mode chooses the part.
    TRovintaState viewer = Viewer(false);
    const auto ended = RovintaApplyEvent(viewer, 2026);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->PageFunction, "onRovintaViewerEvent");
    EXPECT_EQ(ended->Id, "vid");
    EXPECT_FALSE(viewer.ViewerRunning);
}

}  // namespace
