// The application lock's rules on recorded ports: the states it moves through, what the tray,
// the page and the user see, and which unlock attempts count.

#include "uAppLock.h"

#include "uProductInfo.h"
#include "uTrayStatus.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Turns what the lock asks for into plain values. view and tray keep just the latest call, the
// lists keep their calls in order, and the counters tell how often something was asked.
class RecordingLockPorts : public TAppLockPorts {
public:
    void Log(const QString&) override {}
    // Title and password row are folded into one text, so one comparison checks both: a title T
    // with the row gives "lock:T:password".
    void ShowLockPage(const QString& title, bool passwordRow) override {
        view = "lock:" + title + (passwordRow ? ":password" : ":no password");
    }
    void ShowMainPage() override { view = "main"; }
    // The lock reads the user's typing here and can empty it through ClearUnlockText, so tests
    // fill typed again before a further password or PIN attempt.
    QString UnlockText() const override { return typed; }
    void ClearUnlockText() override { typed.clear(); }
    void FocusUnlockEdit() override { ++focused; }
    // The icon index and its text are joined as "index:text"; "saved" from ShowSavedTrayIcon
    // cannot be confused with that form.
    void ChangeTrayIcon(int index, const QString& text) override {
        tray = QString::number(index) + ":" + text;
    }
    void ShowSavedTrayIcon() override { tray = "saved"; }
    void ShowBalloon(const QString& text) override { balloons << text; }
    void ShowBox(const QString& text) override { boxes << text; }
    void SaveCommonSettings() override { ++saves; }
    void LockWindows() override { ++windowLocks; }
    QString StoredPin() const override { return pin; }
    QString FullUserId() const override { return QStringLiteral("DEMO.demo"); }
    // The script is recorded before the answer is given, so it is in the list even when
    // hasMainFrame is false.
    bool RunMainFrameScript(const QString& script) override {
        scripts << script;
        return hasMainFrame;
    }
    void CertificateUnlock() override { ++certificateUnlocks; }

    QString view, typed, tray, pin;
    QStringList balloons, boxes, scripts;
    int focused = 0, saves = 0, windowLocks = 0, certificateUnlocks = 0;
    bool hasMainFrame = true;
};

class AppLockTest : public ::testing::Test {
protected:
    // The lock works just in the logged-on state, so tests start there. The password is filled to
    // make its emptying, and its return after a temporary lock, visible.
    void SetUp() override {
        info.LoginState = lsLoggedOn;
        info.Password = QStringLiteral("secret");
    }
    TMyInfo info;
    RecordingLockPorts ports;
    // Members are built in the order they are declared. The lock works on ports and info, so both
    // must stand above it.
    TAppLock lock{ports, info};
};

TEST_F(AppLockTest, TheNormalLockShowsItsPageTrayAndBalloonAndEmptiesThePassword) {
    // The first argument chooses locking or unlocking, and the last one forces a lock over an
    // existing one.
    lock.SetAppLock(true, false, QString(), false);
    EXPECT_TRUE(info.IsAppLocked);
    EXPECT_TRUE(info.Password.isEmpty());
    EXPECT_EQ(ports.view, "lock:메신저 잠금 모드:password");
    EXPECT_EQ(ports.tray, QString::number(tiLocked) + ":잠금 모드");
    EXPECT_EQ(ports.balloons, QStringList{"메신저가 잠금 상태입니다."});
    EXPECT_EQ(ports.saves, 1);
    EXPECT_EQ(ports.windowLocks, 1);

    // A second lock without force changes nothing; with force (the log-on's) it locks again.
    lock.SetAppLock(true, false, QString(), false);
    // The number of saves serves as the number of locks carried out: it stays at 1 for the ignored
    // call and goes to 2 for the forced one.
    EXPECT_EQ(ports.saves, 1);
    lock.SetAppLock(true, false, QString(), true);
    EXPECT_EQ(ports.saves, 2);
}

TEST_F(AppLockTest, NothingLocksUnlessLoggedOn) {
    for (const TLoginState state : {lsLoggedOut, lsLogin, lsLoginCheck, lsLoggingIn}) {
        info.LoginState = state;
        // Force is given on purpose: it overrides an existing lock but not the need to be logged
        // on.
        lock.SetAppLock(true, false, QString(), true);
        lock.SetAppLockSimple(true);
        EXPECT_FALSE(info.IsAppLocked) << int(state);
        EXPECT_FALSE(info.IsAppLockSimple) << int(state);
    }
    EXPECT_TRUE(ports.view.isEmpty());
}

TEST_F(AppLockTest, ThePasswordGoesToThePageAndOnlyItsOwnConfirmationUnlocks) {
    lock.SetAppLock(true, false, QString(), false);
    // The quote and the backslash would end or change a script string if they were pasted in
    // unescaped.
    ports.typed = QStringLiteral("pa\"ss\\word");
    lock.DoLockRelease();
    ASSERT_EQ(ports.scripts.size(), 1);
    const QString script = ports.scripts.first();
    // The arguments are cut out by position, so the frame has to be exact:
    // "window.requestPwdConfirm(" has 25 characters and ");" has 2, which makes the 27 taken off
    // the size. Put in brackets, the rest parses as a JSON array if the texts were escaped
    // properly.
    ASSERT_TRUE(script.startsWith("window.requestPwdConfirm(") && script.endsWith(");"));
    // The arguments read back as the texts themselves.
    const auto args =
        QJsonDocument::fromJson(("[" + script.mid(25, script.size() - 27) + "]").toUtf8());
    ASSERT_TRUE(args.isArray()) << script.toStdString();
    EXPECT_EQ(args[0].toString(), "DEMO.demo");
    EXPECT_EQ(args[1].toString(), "pa\"ss\\word");
    EXPECT_EQ(args[2].toString(), "LOCK");

    // Answers for another user, another kind or another password are ignored.
    lock.ResponsePwdConfirm(1, "DEMO.other", "LOCK", "pa\"ss\\word");
    lock.ResponsePwdConfirm(1, "DEMO.demo", "LOGIN", "pa\"ss\\word");
    lock.ResponsePwdConfirm(1, "DEMO.demo", "LOCK", "chosen by the page");
    EXPECT_TRUE(info.IsAppLocked);

    lock.ResponsePwdConfirm(1, "DEMO.demo", "LOCK", "pa\"ss\\word");
    EXPECT_FALSE(info.IsAppLocked);
    // Before the lock this was "secret". A normal lock does not bring that back; the text the
    // server confirmed takes its place.
    EXPECT_EQ(info.Password, "pa\"ss\\word");
    EXPECT_EQ(ports.view, "main");
    EXPECT_EQ(ports.tray, "saved");
    EXPECT_EQ(ports.balloons.last(), "메신저 잠금이 해제되었습니다.");

    // Unasked, a confirmation does nothing, even when locked again.
    lock.SetAppLock(true, false, QString(), false);
    lock.ResponsePwdConfirm(1, "DEMO.demo", "LOCK", "pa\"ss\\word");
    EXPECT_TRUE(info.IsAppLocked);
}

TEST_F(AppLockTest, AWrongOrEmptyPasswordOnlyShowsABox) {
    lock.SetAppLock(true, false, QString(), false);
    // Blanks alone count as no password: the user gets the box and the page is not asked.
    ports.typed = QStringLiteral("   ");
    lock.DoLockRelease();
    EXPECT_EQ(ports.boxes, QStringList{"로그인 비밀번호를 입력하세요."});
    EXPECT_TRUE(ports.scripts.isEmpty());

    ports.typed = QStringLiteral("wrong");
    lock.DoLockRelease();
    // 0 as the first argument is a refusal. It has to match the pending request like a
    // confirmation does.
    lock.ResponsePwdConfirm(0, "DEMO.demo", "LOCK", "wrong");
    EXPECT_EQ(ports.boxes.last(), "로그인 비밀번호가 일치하지 않습니다.");
    EXPECT_TRUE(info.IsAppLocked);
    // One focus for the blank text and one for the wrong password, so the user can type again at
    // once.
    EXPECT_EQ(ports.focused, 2);
    // The refusal closes the request, so a new DoLockRelease is needed before a confirmation can
    // count.
    EXPECT_FALSE(lock.ConfirmPending());
}

TEST_F(AppLockTest, TheTemporaryLockTakesTheStoredPinExactlyAndGivesThePasswordBack) {
    ports.pin = QStringLiteral("1234");
    lock.SetAppLockSimple(true);
    EXPECT_TRUE(info.IsAppLocked);
    EXPECT_TRUE(info.IsAppLockSimple);
    EXPECT_TRUE(info.Password.isEmpty());
    EXPECT_EQ(ports.view, "lock:메신저 임시잠금 모드:password");
    EXPECT_EQ(ports.tray, QString::number(tiLocked) + ":임시잠금 모드");

    struct Attempt {
        const char* typed;
        const char* box;
    };
    // Blank input is reported as missing, but otherwise the PIN is compared untrimmed: "1234 "
    // with its trailing blank does not match "1234".
    const Attempt attempts[] = {
        {"", "임시잠금 비밀번호를 입력하세요."},
        {"  ", "임시잠금 비밀번호를 입력하세요."},
        {"1234 ", "임시잠금 비밀번호가 일치하지 않습니다."},
        {"4321", "임시잠금 비밀번호가 일치하지 않습니다."},
    };
    for (const Attempt& attempt : attempts) {
        ports.typed = QString::fromUtf8(attempt.typed);
        lock.DoLockRelease();
        EXPECT_EQ(ports.boxes.last(), QString::fromUtf8(attempt.box)) << attempt.typed;
        EXPECT_TRUE(info.IsAppLocked) << attempt.typed;
    }
    // The page cannot confirm its way out of a temporary lock.
    lock.ResponsePwdConfirm(1, "DEMO.demo", "LOCK", "");
    EXPECT_TRUE(info.IsAppLocked);
    // PIN attempts are decided against StoredPin within the lock, so none of them may send a
    // script to the page.
    EXPECT_TRUE(ports.scripts.isEmpty());

    ports.typed = QStringLiteral("1234");
    lock.DoLockRelease();
    EXPECT_FALSE(info.IsAppLocked);
    EXPECT_FALSE(info.IsAppLockSimple);
    // The temporary lock keeps the password it took out of info and puts it back, since a PIN
    // gives nothing to refill it from.
    EXPECT_EQ(info.Password, "secret");
    EXPECT_EQ(ports.balloons.last(), "메신저 임시잠금이 해제되었습니다.");
}

TEST_F(AppLockTest, ATemporaryLockAskedUnderANormalLockLeavesTheNormalOne) {
    lock.SetAppLock(true, false, QString(), false);
    // The request is ignored while a normal lock holds. If it took over, the PIN would open a lock
    // that asks for the log-in password.
    lock.SetAppLockSimple(true);
    EXPECT_FALSE(info.IsAppLockSimple);
    ports.typed = QStringLiteral("pw");
    lock.DoLockRelease();
    EXPECT_EQ(ports.scripts.size(), 1);  // still the password's way out
}

TEST_F(AppLockTest, CertificateUsersUnlockWithTheCertificateAndSeeNoPasswordRow) {
    info.LoginType = 1;
    lock.SetAppLock(true, false, QString(), false);
    EXPECT_EQ(ports.view, "lock:메신저 잠금 모드:no password");
    // Nothing was typed, yet no password is asked for: a LoginType of 1 sends the release straight
    // to the certificate.
    lock.DoLockRelease();
    EXPECT_EQ(ports.certificateUnlocks, 1);
    EXPECT_TRUE(ports.scripts.isEmpty());

    // Their temporary lock still asks for the PIN, so its row shows.
    lock.SetAppLock(false, false, QString(), false);
    lock.SetAppLockSimple(true);
    EXPECT_EQ(ports.view, "lock:메신저 임시잠금 모드:password");
}

}  // namespace
