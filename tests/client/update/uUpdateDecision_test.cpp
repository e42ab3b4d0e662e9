/*
 * Runs TUpdateDecision against fake ports that answer from plain fields and record what they were
 * told. A test fills in the fake's answers, calls DoUpdate with the installed and the server's
 * counts, and then reads the flags, the recorded request or the log. The fake calls its callbacks
 * before the port method returns, so the results can be checked right after DoUpdate, without an
 * event loop.
 */
#include "uUpdateDecision.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

namespace {

// Records what the decision asked; the server's versions come from a queue, pauses run at once.
class FakePorts : public TUpdatePorts {
public:
    std::deque<QString> versions;
    QString stored;
    bool debugger = false;
    bool resourcesMissing = false;
    bool launcherRefreshed = false;
    // Makes StartUpdate answer false; the request is recorded all the same, so a test can see both
    // the attempt and what followed.
    bool refuseUpdates = false;

    QStringList log;
    std::optional<TStartUpdateRequest> started;
    bool invalid = false, noVersion = false, noUpdate = false, cleaned = false;
    int versionRequests = 0, pauses = 0;
    std::vector<QString> refreshCallers;

    void Log(const QString& line) override { log << line; }
    void CleanProgramFolder() override { cleaned = true; }
    void InvalidUpdateInfo() override { invalid = true; }
    void ServerVersion(std::function<void(QString)> done) override {
        ++versionRequests;
        QString answer;
        // An empty queue answers with an empty string, the same as a server that gave no version.
        if (!versions.empty()) {
            answer = versions.front();
            versions.pop_front();
        }
        done(answer);
    }
    // Running the step inside the call spares the test the real second of waiting; the length of
    // the pause is only compared.
    void Later(int ms, std::function<void()> step) override {
        EXPECT_EQ(ms, 1000);
        ++pauses;
        step();
    }
    void NoServerVersion() override { noVersion = true; }
    QString StoredWebVersion(const QString&) override { return stored; }
    bool DebuggerAttached() const override { return debugger; }
    bool ResourcesMissing() const override { return resourcesMissing; }
    void RefreshLauncher(const QString& caller, std::function<void(bool)> done) override {
        refreshCallers.push_back(caller);
        done(launcherRefreshed);
    }
    bool StartUpdate(const TStartUpdateRequest& request) override {
        started = request;
        return !refuseUpdates;
    }
    void NoUpdate() override { noUpdate = true; }
};

enum class Outcome { Invalid, NoVersion, NoUpdate, Full, Web, Part, DropResources, AfterRefresh };

struct Row {
    const char* name;
    TInstalledUpdateInfo installed;
    TServerUpdateInfo server;
    QString stored;
    bool debugger, resourcesMissing, launcherRefreshed;
    Outcome outcome;
};

// The flags come first because a refused update sets both started and noUpdate and counts as
// NoUpdate here. With all three flags false, started must hold a request, since it is read without
// a check.
Outcome OutcomeOf(const FakePorts& ports) {
    if (ports.invalid) {
        return Outcome::Invalid;
    }
    if (ports.noVersion) {
        return Outcome::NoVersion;
    }
    if (ports.noUpdate) {
        return Outcome::NoUpdate;
    }
    const TStartUpdateRequest request = *ports.started;
    if (request == TStartUpdateRequest::FullUpdate()) {
        return Outcome::Full;
    }
    if (request == TStartUpdateRequest::WebUpdate()) {
        return Outcome::Web;
    }
    if (request == TStartUpdateRequest::PartUpdate()) {
        return Outcome::Part;
    }
    if (request == TStartUpdateRequest::DropResourcesUpdate()) {
        return Outcome::DropResources;
    }
    // A request that matches none of the known kinds fails the test here, although AfterRefresh is
    // still returned.
    EXPECT_EQ(request, TStartUpdateRequest::AfterLauncherRefresh());
    return Outcome::AfterRefresh;
}

}  // namespace

TEST(UpdateDecision, DecidesAsTheTableSays) {
    // In order: installation version, current count, required count, ignored count. The server's
    // triples in the rows hold the first three. Server {4, 7, 2} against this gives no update, as
    // 7 is ignored; with 6 ignored it gives a part update, and so does a required count of 3
    // against 2, ignored or not.
    const TInstalledUpdateInfo installed{4, 5, 2, 7};
    // The text after the server's counts is the stored web version: "0.9" differs from the served
    // "1.0" and gives a web update, while an empty one does not. The debugger row also has its
    // resources missing, which shows that an attached debugger keeps them from being dropped and
    // fetched again.
    const Row rows[] = {
        {"counts missing", installed, {-1, 7, 2}, "", false, false, false, Outcome::Invalid},
        {"must missing", installed, {4, 7, -1}, "", false, false, false, Outcome::Invalid},
        {"newer installation", installed, {5, 5, 2}, "", false, false, false, Outcome::Full},
        {"web changed", installed, {4, 5, 2}, "0.9", false, false, false, Outcome::Web},
        {"ignored count", installed, {4, 7, 2}, "", false, false, false, Outcome::NoUpdate},
        {"ignored older", {4, 5, 2, 6}, {4, 7, 2}, "", false, false, false, Outcome::Part},
        {"required count", installed, {4, 7, 3}, "", false, false, false, Outcome::Part},
        {"resources gone", installed, {4, 5, 2}, "", false, true, false, Outcome::DropResources},
        {"under a debugger", installed, {4, 5, 2}, "", true, true, false, Outcome::NoUpdate},
        {"launcher refreshed", installed, {4, 5, 2}, "", false, false, true, Outcome::AfterRefresh},
        {"nothing new", installed, {3, 5, 2}, "1.0", false, false, false, Outcome::NoUpdate},
    };
    for (const Row& row : rows) {
        FakePorts ports;
        // One answer is enough, because the first version that is not empty ends the asking.
        ports.versions = {QStringLiteral("1.0")};
        ports.stored = row.stored;
        ports.debugger = row.debugger;
        ports.resourcesMissing = row.resourcesMissing;
        ports.launcherRefreshed = row.launcherRefreshed;
        TUpdateDecision decision(ports);
        decision.DoUpdate(row.installed, row.server);
        EXPECT_TRUE(ports.cleaned) << row.name;
        EXPECT_EQ(OutcomeOf(ports), row.outcome) << row.name;
    }
}

// Refused (run as root), an update of any kind leaves the opening on its way to the log-in page.
TEST(UpdateDecision, ARefusedUpdateGoesOnToTheLogInPage) {
    const TServerUpdateInfo newerInstallation{5, 5, 2}, requiredCount{4, 7, 3};
    // One server state leads to a full update and the other to a part update, so both kinds are
    // seen being refused.
    for (const TServerUpdateInfo& server : {newerInstallation, requiredCount}) {
        FakePorts ports;
        ports.versions = {QStringLiteral("1.0")};
        ports.refuseUpdates = true;
        TUpdateDecision decision(ports);
        decision.DoUpdate({4, 5, 2, 7}, server);
        EXPECT_TRUE(ports.started.has_value());
        EXPECT_TRUE(ports.noUpdate);
    }
}

TEST(UpdateDecision, AsksTheServerVersionSixTimesAtMost) {
    FakePorts late;
    // Five empty answers and then a version: six requests with five pauses between them, and the
    // sixth answer still counts.
    late.versions = {"", "", "", "", "", "1.0"};
    TUpdateDecision first(late);
    first.DoUpdate({4, 5, 2, 7}, {4, 5, 2});
    EXPECT_EQ(late.versionRequests, 6);
    EXPECT_EQ(late.pauses, 5);
    EXPECT_TRUE(late.noUpdate);

    FakePorts never;
    // With nothing queued all six answers are empty. The decision then reports the missing version
    // and stops, without starting an update or refreshing the launcher.
    TUpdateDecision second(never);
    second.DoUpdate({4, 5, 2, 7}, {4, 5, 2});
    EXPECT_EQ(never.versionRequests, 6);
    EXPECT_TRUE(never.noVersion);
    EXPECT_FALSE(never.started.has_value());
    EXPECT_TRUE(never.refreshCallers.empty());
}

TEST(UpdateDecision, LogsTheComparison) {
    FakePorts ports;
    ports.versions = {"2.1"};
    ports.stored = "2.1";
    TUpdateDecision decision(ports);
    // The first log line pairs installed with server values: 4 and 4 for the installation, 5 and 6
    // for the count. Count 6 lies below the ignored 7, so no part update starts and the decision
    // gets as far as the launcher refresh, which receives the caller's name.
    decision.DoUpdate({4, 5, 2, 7}, {4, 6, 2});
    EXPECT_TRUE(ports.log.contains("DoUpdate : CheckUpdate : 4 : 4 : 5 : 6"));
    EXPECT_TRUE(ports.log.contains("DoUpdate : GetServerVersion : 2.1 : 2.1"));
    EXPECT_EQ(ports.refreshCallers, std::vector<QString>{"DoUpdate"});
}
