/*
 * Drives TLoginFlow step by step through fake ports, without browser, server or clock. The flow
 * starts timers, asks for the update check and the server version, and posts the form; the fake
 * records this and holds the callbacks until the test fires a timer with OnTimer or gives an
 * answer. The usual path runs from DoLoginByForm over the LoginAttempt and DoLogin timers and the
 * two server answers to the post, then over the reply and the success timers to the main page.
 * Flow and test share one TMyInfo, whose LoginState shows how far the log-in has come.
 */
#include "uLoginFlow.h"

#include "uEncrypt.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

namespace {

// Records what the flow asks of the world; server answers are given by the test.
class FakePorts : public TLoginPorts {
public:
    void Log(const QString& line) override { logs << line; }
    void StoreLoginState(TLoginState state) override { states.push_back(state); }
    bool HasMainBrowser() const override { return true; }
    QString FrameUrl() const override { return frameUrl; }
    void LoadUrl(const QString& url) override { loads << url; }
    void PostForm(const QString& url, const QByteArray& body) override {
        posts.push_back({url, body});
    }
    void Reload() override {}
    void RunScript(const QString& script) override { scripts << script; }
    // Nothing runs here: timers holds what is started, and a test fires it by calling OnTimer. The
    // interval stays in the map after StopTimer, so it can be checked later.
    void StartTimer(TLoginTimer timer, int ms) override {
        timers.insert(timer);
        intervals[timer] = ms;
    }
    void StopTimer(TLoginTimer timer) override { timers.erase(timer); }
    // The length of the pause is dropped and the step is held, so a test runs it when it wants and
    // never waits.
    void Later(int, std::function<void()> step) override { later.push_back(std::move(step)); }
    void ShowBox(const QString&, const QString& text) override { boxes << text; }
    QString CompanyText() const override { return company; }
    QString IdText() const override { return id; }
    QString PasswordText() const override { return password; }
    void ClearPasswordEdit() override { password.clear(); }
    void Focus(TLoginField field) override { focus = field; }
    void ShowLoginState(TLoginState state, bool) override { views.push_back(state); }
    void ResetLoginView(bool) override {}
    void InitLogin() override { session << "window shown"; }
    // The answer is held back instead of given at once, which lets a test cancel or change
    // something while the flow waits.
    void CheckUpdate(std::function<void(int)> done) override { updateAsks.push_back(done); }
    void ServerVersion(std::function<void(QString)> done) override { versionAsks.push_back(done); }
    // With no stored version set, the asked one comes back and the web version counts as
    // unchanged. With "v0" set and "v1" from the server it counts as changed.
    QString StoredWebVersion(const QString& v) override {
        return storedVersion.isEmpty() ? v : storedVersion;
    }
    bool ResourcesMissing() const override { return resourcesMissing; }
    bool DebuggerAttached() const override { return debuggerAttached; }
    // The attempt is recorded even when it is refused, so a test can see which kind the flow
    // wanted.
    bool StartUpdate(TLoginUpdate kind) override {
        updates.push_back(kind);
        return !refuseUpdates;
    }
    void AbortServerRequests() override {}
    bool IsInternetConnected() const override { return true; }
    TLoginFormFields FormBase() const override { return {}; }
    QString PassPhrase() const override { return "phrase"; }
    void SaveCommonSettings() override {}
    void SaveUserSettings() override {}
    void LoadUserSettings() override {}
    void EnterLoggedOn() override {}
    void LeaveSession() override {}
    void StopPlugins() override { ++pluginStops; }
    void StartCertificateLogin() override { ++certificateLogins; }
    void ForgetOnlineStart() override { session << "online start forgotten"; }
    void ClearLocalResource() override { session << "local resources cleared"; }
    void ResetInfoBars() override { session << "bars reset"; }
    bool ShowRestartMessage() override { return true; }

    // Answers the pending update check and version request.
    void AnswerServer(int update, const QString& version) {
        auto u = updateAsks.front();
        updateAsks.pop_front();
        u(update);
        auto v = versionAsks.front();
        versionAsks.pop_front();
        v(version);
    }

    QStringList logs, loads, scripts, boxes;
    // Several ports write to this one list, so comparing it checks their order as well as their
    // calls.
    QStringList session;  // the window and the session's state outside the flow
    std::map<TLoginTimer, int> intervals;
    std::vector<TLoginState> states, views;
    int pluginStops = 0;
    int certificateLogins = 0;
    bool resourcesMissing = false, debuggerAttached = false, refuseUpdates = false;
    std::vector<std::pair<QString, QByteArray>> posts;
    std::set<TLoginTimer> timers;
    std::deque<std::function<void()>> later;
    std::deque<std::function<void(int)>> updateAsks;
    std::deque<std::function<void(QString)>> versionAsks;
    std::vector<TLoginUpdate> updates;
    // The defaults make a complete form, so a test changes just the field it is about.
    QString company = "ACME", id = "kim", password = "pw", frameUrl, storedVersion;
    TLoginField focus = TLoginField::None;
};

class LoginFlow : public ::testing::Test {
protected:
    // The flow builds its addresses from this global root, for example the root plus
    // "loginProcess". Nothing is sent there, as the ports only record.
    void SetUp() override { ProductUrlInfo.NemrixRootUrl = "http://127.0.0.1:1/"; }

    // Log-in from the view up to the post.
    void LogInToThePost() {
        // The timers are fired by hand in the order the flow needs: the attempt's first tick
        // starts DoLogin, and DoLogin starts the server checks. A failed ASSERT leaves this helper
        // but not the test that called it. The count of one post holds just for a test that has
        // not posted before.
        flow.DoLoginByForm();
        ASSERT_EQ(info.LoginState, lsLoginCheck);
        flow.OnTimer(TLoginTimer::LoginAttempt);
        ASSERT_TRUE(ports.timers.count(TLoginTimer::DoLogin));
        flow.OnTimer(TLoginTimer::DoLogin);
        ports.AnswerServer(0, "v1");
        ASSERT_EQ(ports.posts.size(), 1u);
    }

    FakePorts ports;
    TMyInfo info;
    // Built from ports and info, so it has to stay below them.
    TLoginFlow flow{ports, info};
};

TEST_F(LoginFlow, FromTheViewToTheMainPageWithOnePageCall) {
    LogInToThePost();
    EXPECT_EQ(ports.posts[0].first, "http://127.0.0.1:1/loginProcess");
    // Company and ID are joined by a dot, ACME and kim giving ACME.kim, and the password goes out
    // as its MD5 hex text. The closing "&" shows that more fields follow, which are left open
    // here.
    EXPECT_TRUE(ports.posts[0].second.startsWith(
        "j_username=ACME.kim&j_password=" + TEncryptClass::Md5Hex("pw").toLatin1() + "&"));
    EXPECT_EQ(info.LoginState, lsLoggingIn);

    // The reply stores the UUID, but the state moves on only when the SuccessLoginAuth timer
    // fires, which then loads the main page.
    flow.CallbackGetText_UserLogon(R"({"RESULT":"SUCCESS","USER_INFO":{"NUR_UUID":"u1"}})");
    EXPECT_EQ(info.UserUUID, "u1");
    flow.OnTimer(TLoginTimer::SuccessLoginAuth);
    EXPECT_EQ(info.LoginState, lsAuthenticated);
    EXPECT_EQ(ports.loads.last(), "http://127.0.0.1:1/pc/main");
    flow.OnTimer(TLoginTimer::SuccessLogin);
    flow.OnTimer(TLoginTimer::SuccessLogin);  // a second main page load changes nothing
    EXPECT_EQ(info.LoginState, lsLoggedOn);
    flow.OnTimer(TLoginTimer::WorkAfterLoadedMain);
    // The exact list proves a single page call, although SuccessLogin fired twice.
    EXPECT_EQ(ports.scripts, QStringList{"window.onWorkAfterLoadedMain();"});
    EXPECT_TRUE(ports.boxes.isEmpty());

    EXPECT_EQ(ports.intervals[TLoginTimer::DetectInternet], 5000);

    // The log-out keeps the user ID for the next log-in but empties the password in info and in
    // the edit.
    flow.StopLoginAction(false, false);
    EXPECT_EQ(info.LoginState, lsLoggedOut);
    EXPECT_EQ(ports.loads.last(), "http://127.0.0.1:1/logout");
    EXPECT_EQ(info.UserID, "kim");
    EXPECT_TRUE(info.Password.isEmpty());
    EXPECT_TRUE(ports.password.isEmpty());
    EXPECT_EQ(ports.session,
              (QStringList{"online start forgotten", "bars reset", "local resources cleared"}));

    // The shut-down leaves the view alone but forgets the session all the same.
    ports.session.clear();
    flow.StopLoginAction(true, true);
    EXPECT_EQ(ports.session, (QStringList{"online start forgotten", "local resources cleared"}));
}

TEST_F(LoginFlow, TheReadyLogInPageShowsTheWindowBeforeTheAutomaticLogIn) {
    info.AutoLogin = true;
    info.UserID = "kim";
    info.Password = "pw";
    // With AutoLogin and a stored user and password this call starts the log-in by itself, without
    // the button. The state stops at lsLoginCheck because no timer has fired yet.
    flow.DoBeforeLogin();
    EXPECT_EQ(ports.session, QStringList{"window shown"});
    EXPECT_EQ(info.LoginState, lsLoginCheck);
}

TEST_F(LoginFlow, ACertificateUsersButtonLogsInThroughTheCertificateRequestNotThePost) {
    info.LoginType = 1;
    // The blanks around the ID have to be trimmed, and the empty password must not bring up a box,
    // because a certificate user has none to type.
    ports.id = QStringLiteral(" lee ");
    ports.password.clear();
    flow.DoLoginByForm();
    EXPECT_EQ(info.UserID, "lee");
    EXPECT_EQ(info.LoginState, lsLoginCheck);
    flow.OnTimer(TLoginTimer::LoginAttempt);
    // The same timer that starts the server checks for a password user goes to the certificate
    // request here, so no server answer is needed.
    flow.OnTimer(TLoginTimer::DoLogin);
    EXPECT_EQ(ports.certificateLogins, 1);
    EXPECT_TRUE(ports.posts.empty());
    EXPECT_TRUE(ports.boxes.isEmpty());
}

TEST_F(LoginFlow, CancelDuringTheVersionCheckPostsNothing) {
    flow.DoLoginByForm();
    flow.OnTimer(TLoginTimer::LoginAttempt);
    flow.OnTimer(TLoginTimer::DoLogin);
    ports.updateAsks.front()(0);
    flow.StopLoginAction(false, false);  // the cancel button
    // The answer arrives after the cancel. AbortServerRequests does nothing in the fake, so the
    // flow itself has to recognise the late answer and drop it; otherwise it would post for a user
    // who has cancelled.
    ports.versionAsks.front()("v1");
    EXPECT_TRUE(ports.posts.empty());
    EXPECT_EQ(info.LoginState, lsLoggedOut);
}

TEST_F(LoginFlow, ServerTroubleEndsTheAttemptWithItsBox) {
    // Six empty versions, a second second pause apart.
    flow.DoLoginByForm();
    flow.OnTimer(TLoginTimer::LoginAttempt);
    flow.OnTimer(TLoginTimer::DoLogin);
    ports.updateAsks.front()(0);
    ports.updateAsks.pop_front();
    // The first five empty versions each leave one held step that asks again; the sixth gives up
    // with the box. So there are six answers but five pauses, and no step is taken from later in
    // the last round.
    for (int i = 0; i < 6; ++i) {
        auto ask = ports.versionAsks.front();
        ports.versionAsks.pop_front();
        ask("");
        if (i < 5) {
            ASSERT_EQ(ports.later.size(), 1u);
            auto step = ports.later.front();
            ports.later.pop_front();
            step();
        }
    }
    EXPECT_TRUE(ports.posts.empty());
    EXPECT_EQ(ports.boxes, QStringList{QString::fromUtf8("업데이트 정보를 수신할 수 없습니다.")});

    // A load error of the post: the second tick of one attempt gives up.
    ports.boxes.clear();
    // A log-out empties the password edit, as the first test shows, so it is filled again for the
    // next attempt.
    ports.password = "pw";
    LogInToThePost();
    // LogInToThePost has already used the attempt's first tick. After the retry, the tick below is
    // the second and ends the attempt instead of posting again.
    flow.RetryAttempt();
    flow.OnTimer(TLoginTimer::LoginAttempt);
    EXPECT_EQ(info.LoginState, lsLoggedOut);
    EXPECT_EQ(ports.boxes,
              QStringList{QString::fromUtf8("서버와의 통신 문제로 인해 로그인이 실패했습니다.")});
}

TEST_F(LoginFlow, AFullReinstallOrAChangedWebVersionUpdatesInsteadOfPosting) {
    flow.DoLogin();
    flow.OnTimer(TLoginTimer::LoginAttempt);
    flow.OnTimer(TLoginTimer::DoLogin);
    // The answer 3 asks for a full reinstall, which starts at once without a version answer.
    ports.updateAsks.front()(3);
    ports.updateAsks.pop_front();
    // The server's "v1" against the stored "v0" makes the web version count as changed, even
    // though the update check itself answers 0.
    ports.storedVersion = "v0";
    // Called directly, this goes straight to the server checks and skips the timers.
    flow.DoRealLogin("kim", false, false);
    ports.AnswerServer(0, "v1");
    EXPECT_EQ(ports.updates, (std::vector{TLoginUpdate::Full, TLoginUpdate::WebChanged}));
    EXPECT_TRUE(ports.posts.empty());
}

// Run as root no update starts: each kind the server asks for is refused and the log-in posts.
TEST_F(LoginFlow, ARefusedUpdateLetsTheLogInGoOn) {
    ports.refuseUpdates = true;
    // check is the answer of the update check; together with the stored version and the missing
    // resources it decides which update the flow tries.
    struct Case {
        int check;
        QString storedVersion;
        bool resourcesMissing;
        TLoginUpdate refused;
    };
    // The answers 3 and 2 lead to the full and the partial update. With 0 the reason lies
    // elsewhere: "v0" stored against "v1" gives WebChanged, and missing resources give
    // DropResources.
    const Case cases[] = {{3, "", false, TLoginUpdate::Full},
                          {0, "v0", false, TLoginUpdate::WebChanged},
                          {2, "", false, TLoginUpdate::Part},
                          {0, "", true, TLoginUpdate::DropResources}};
    for (const Case& c : cases) {
        // The same flow and ports serve all four cases, so the records are emptied to count one
        // case at a time.
        ports.updates.clear();
        ports.posts.clear();
        ports.storedVersion = c.storedVersion;
        ports.resourcesMissing = c.resourcesMissing;
        flow.DoLoginByForm();
        flow.OnTimer(TLoginTimer::LoginAttempt);
        flow.OnTimer(TLoginTimer::DoLogin);
        ports.updateAsks.front()(c.check);
        ports.updateAsks.pop_front();
        // After a refused full update the flow posts without waiting for a version, so there is no
        // version answer to give. The other kinds are chosen after the version has come.
        if (c.check != 3) {
            ports.versionAsks.front()("v1");
            ports.versionAsks.pop_front();
        }
        // Exactly one entry: a refused update is not tried again, nor replaced by another kind.
        EXPECT_EQ(ports.updates, std::vector{c.refused}) << c.check;
        ASSERT_EQ(ports.posts.size(), 1u) << c.check;
        EXPECT_TRUE(ports.posts.front().first.endsWith("loginProcess"));
        EXPECT_EQ(info.LoginState, lsLoggingIn);
    }
}

TEST_F(LoginFlow, MissingResourcesDropThemAndFetchThemAgainUnlessADebuggerIsAttached) {
    ports.resourcesMissing = true;
    flow.DoRealLogin("kim", false, false);
    ports.AnswerServer(0, "v1");
    EXPECT_EQ(ports.updates, std::vector{TLoginUpdate::DropResources});
    EXPECT_TRUE(ports.posts.empty());

    ports.updates.clear();
    // The resources are still missing, and only the debugger differs from the first half. The flow
    // now skips the update and posts.
    ports.debuggerAttached = true;
    flow.DoRealLogin("kim", false, false);
    ports.AnswerServer(0, "v1");
    EXPECT_TRUE(ports.updates.empty());
    EXPECT_EQ(ports.posts.size(), 1u);
}

TEST_F(LoginFlow, AWrongPasswordLogsOutWithItsBoxAndFocusesThePassword) {
    LogInToThePost();
    // The reply has no RESULT, just the DETAIL, and that alone has to end the log-in and choose
    // the box and the field to focus.
    flow.CallbackGetText_UserLogon(R"({"DETAIL":"NOT_PASSWORD"})");
    EXPECT_EQ(info.LoginState, lsLoggedOut);
    EXPECT_EQ(ports.boxes, QStringList{QString::fromUtf8("로그인 비밀번호가 일치하지 않습니다.")});
    EXPECT_EQ(ports.focus, TLoginField::Password);
    // Every log-out stops what the remote-support plug-in runs.
    EXPECT_EQ(ports.pluginStops, 1);
}

TEST_F(LoginFlow, ALateLoginReplyOnlyBlanksTheFrame) {
    // No log-in is under way, so even a successful reply must not store the UUID or start the
    // timer that leads to the main page.
    flow.CallbackGetText_UserLogon(R"({"RESULT":"SUCCESS","USER_INFO":{"NUR_UUID":"u1"}})");
    EXPECT_EQ(ports.loads, QStringList{"about:blank"});
    EXPECT_TRUE(info.UserUUID.isEmpty());
    EXPECT_FALSE(ports.timers.count(TLoginTimer::SuccessLoginAuth));
}

TEST_F(LoginFlow, TheOneTimeCredentialIsPostedOnceAndClearedFromTheMark) {
    info.TempOnly = true;
    info.CompanyCode = "ACME";
    info.UserID = "kim";
    info.TempOnlyInfo1 = "/auth_nonce";
    info.TempOnlyInfo2 = "n1";
    info.TempOnlyInfo3 = "c";
    flow.DoBeforeLogin();
    // The mark is cleared before the server has answered, so the same texts cannot start a second
    // log-in.
    EXPECT_FALSE(info.TempOnly);
    ports.AnswerServer(0, "v1");
    ASSERT_EQ(ports.posts.size(), 1u);
    // Percent-decoded, the user name is "[Z]ACME.kim" and the password is the three texts joined
    // by the control character 0x0F: "/auth_nonce", "n1" and "c". Unlike a typed password, they
    // are not hashed.
    EXPECT_TRUE(ports.posts[0].second.startsWith(
        "j_username=%5BZ%5DACME.kim&j_password=%2Fauth_nonce%0Fn1%0Fc&authKind=%5BZ%5D&"));
    // The three texts are also sent as fields of their own, beside the joined password.
    EXPECT_TRUE(ports.posts[0].second.contains("&info1=%2Fauth_nonce&info2=n1&info3=c&"));

    // Without texts nothing is posted and the user is logged out.
    info.TempOnly = true;
    info.TempOnlyInfo1 = info.TempOnlyInfo2 = info.TempOnlyInfo3 = "";
    flow.DoBeforeLogin();
    ports.AnswerServer(0, "v1");
    // Still the single post from the first half; the empty texts added none.
    EXPECT_EQ(ports.posts.size(), 1u);
    EXPECT_TRUE(ports.logs.contains("DoRealLogin : LoginInfo empty"));
    EXPECT_EQ(info.LoginState, lsLoggedOut);
}

TEST_F(LoginFlow, AHandOverForAnotherUserLogsTheFirstOut) {
    LogInToThePost();
    // Set directly to skip the main page steps, as the hand-over needs just a logged-on first
    // user.
    info.LoginState = lsLoggedOn;
    info.Password = "secret";
    // The new user already stands in info and in the edit when the hand-over begins, so the
    // log-out of the first user must not wipe them.
    info.UserID = "lee";
    ports.id = "lee";
    info.TempOnlyInfo1 = "x";
    flow.HandOverLogin(true);
    EXPECT_TRUE(info.Password.isEmpty());
    EXPECT_EQ(ports.loads.last(), "http://127.0.0.1:1/logout");
    // The old session is gone, but the new ID and its one-time text survive, and the state is
    // already lsLoggingIn for the new user instead of lsLoggedOut.
    EXPECT_EQ(info.UserID, "lee");
    EXPECT_EQ(info.TempOnlyInfo1, "x");
    EXPECT_EQ(info.LoginState, lsLoggingIn);
}

}  // namespace
