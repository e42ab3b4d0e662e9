// The window and lock functions from a real page of the client's main browser, through the
// client's executor, to the windows the page names and the main window's lock page.

#include "uForwardedCalls.h"

#include "../browser/BrowserTestSupport.h"
#include "../browser/TestWebServer.h"
#include "../common/settings_fixture.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uFrmBase.h"
#include "uHostedBrowser.h"
#include "uLoginFlow.h"
#include "uMain.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uTrayPresence.h"
#include "uTrayStatus.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

// The page answers the lock's password question as the web application would: "demo1234" is
// the right password.
constexpr char PageHtml[] = R"(<html><body><script>
window.asked = [];
window.requestPwdConfirm = function (id, password, kind) {
    window.asked.push(id + ':' + kind);
    pcFuncResponsePwdConfirm(password === 'demo1234' ? 1 : 0, id, kind, password);
};
</script>main</body></html>)";

// The browser a web-view window hosts, as the window sees it: only its widget is needed here.
class TStandInBrowser : public THostedBrowser {
public:
    QWidget* View() const override { return FView; }
    void SetZoomPercent(int) override {}
    void RunScript(const QString&) override {}
    void RequestClose() override {}

private:
    QPointer<QWidget> FView = new QLabel(QStringLiteral("page"));
};

WindowOptions Named(const QString& kind) {
    WindowOptions options;
    options.FormKeyName = kind;
    options.DirectName = kind + QStringLiteral(":1");
    options.Width = 400;
    options.Height = 300;
    options.PlaceWindow = false;
    return options;
}

class ForwardedWindowCalls : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Boxes are written to a file: their default button answers at once.
        qputenv("NEMRIX_MESSAGE_BOX_LOG", path(QStringLiteral("boxes.txt")).toUtf8());
        server.page("/main.html", PageHtml);
        ChromiumInfo = new TChromiumInfo();
        Main = new TMain();
        Main->SetBrowserProfile(QWebEngineProfile::defaultProfile());
        FrmNemrix = new TFrmNemrix();
        FrmNemrix->SetController(&formHost);
        ASSERT_NE(Main->MainPage(), nullptr);
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.Homepage = server.url("/").toString();
        MyInfo.CompanyCode = QStringLiteral("DEMO");
        MyInfo.UserID = QStringLiteral("demo");
        MyInfo.EncUserUUID = QStringLiteral("u-1");
        MyInfo.Password = QStringLiteral("demo1234");
        MyInfo.LoginState = lsLoggedOn;
        FrmNemrix->ShowView(TMainView::Main);
        ASSERT_TRUE(Load(server.url("/main.html")));
        chat = new TFrmBase(Named(QStringLiteral("chat")), nullptr);
        chat->HostBrowser(std::make_unique<TStandInBrowser>(), false);
        chat->setGeometry(100, 100, 400, 300);
        chat->show();
    }

    // Another window takes the activation: a window only flashes while it is not active.
    void ActivateOther() {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &other; }));
    }
    void TearDown() override {
        qunsetenv("NEMRIX_MESSAGE_BOX_LOG");
        delete chat.data();
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
        delete ChromiumInfo;
        ChromiumInfo = nullptr;
    }

    bool Load(const QUrl& address) {
        std::optional<bool> loaded;
        auto connection = QObject::connect(Main->MainPage(), &QWebEnginePage::loadFinished,
                                           [&](bool ok) { loaded = ok; });
        Main->MainPage()->load(address);
        WaitFor([&] { return loaded.has_value(); });
        QObject::disconnect(connection);
        return loaded.value_or(false);
    }
    // Calls the functions in the page, then a marker, and waits for the marker: forwarded calls
    // run one at a time in the order they came.
    void Call(const QString& script) {
        const QString marker = QStringLiteral("mark-%1").arg(++marks);
        ASSERT_EQ(RunScript(*Main->MainPage(), script + QStringLiteral("; pcFuncSetClientCode('") +
                                                   marker + QStringLiteral("'); true")),
                  QVariant(true));
        ASSERT_TRUE(WaitFor([&] { return MyInfo.ClientCode == marker; }));
    }

    TestWebServer server;
    TMainFormHost formHost;
    QPointer<TFrmBase> chat;
    QWidget other;
    int marks = 0;
};

TEST_F(ForwardedWindowCalls, ThePageChangesTheWindowItNames) {
    ActivateOther();
    Call("pcFuncChangeCaption('chat:1', '새 제목'); pcFuncFlashWindow('chat:1', true)");
    EXPECT_EQ(chat->CaptionLabel()->text(), "새 제목");
    EXPECT_TRUE(chat->Flashing());
    Call("pcFuncFlashWindow('chat:1', false)");
    EXPECT_FALSE(chat->Flashing());

    // Wider to the left (its right edge stays), no maximum; the height is left alone.
    Call("pcFuncChangeFormSize('chat:1', 2, 0, 500, 0, 450, 0, 0, 0)");
    EXPECT_EQ(chat->geometry(), QRect(0, 100, 500, 300));
    EXPECT_EQ(chat->minimumWidth(), 450);
    EXPECT_EQ(chat->maximumWidth(), QWIDGETSIZE_MAX);
    // Out of range: nothing changes.
    Call("pcFuncChangeFormSize('chat:1', 1, 1, -5, 200, 0, 0, 0, 0)");
    EXPECT_EQ(chat->geometry(), QRect(0, 100, 500, 300));

    // A chat window keeps its colours; only post-it windows take the page's.
    const TSchemeColors before = chat->SchemeColors();
    Call("pcFuncChangeFormColor('chat:1', '#ff0000:#ff0000')");
    EXPECT_EQ(chat->SchemeColors(), before);

    Call("pcFuncCloseForm('chat:1')");
    EXPECT_TRUE(WaitFor([&] { return !chat || !chat->isVisible(); }));
}

TEST_F(ForwardedWindowCalls, NamesOfNoWindowAndTheMainWindowsNames) {
    // None of these finds a window; each is a logged no-op.
    Call(
        "pcFuncChangeCaption('chat:404', 'x'); pcFuncFlashWindow('', true); "
        "pcFuncShakeWindow('gone', true); pcFuncCloseForm('gone'); "
        "pcFuncBringToFront('gone'); pcFuncChangeFormSize('gone', 1, 1, 10, 10, 0, 0, 0, 0)");
    EXPECT_EQ(chat->CaptionLabel()->text(), QString());

    // The main window under both its names.
    FrmNemrix->show();
    ActivateOther();
    Call("pcFuncChangeCaption('NEMRIX', 'main caption'); pcFuncFlashWindowMainForm(true)");
    EXPECT_EQ(FrmNemrix->CaptionLabel()->text(), "main caption");
    EXPECT_TRUE(FrmNemrix->isVisible());
    EXPECT_TRUE(FrmNemrix->Flashing());
    Call("pcFuncFlashWindow('app-main:0', false)");
    EXPECT_FALSE(FrmNemrix->Flashing());
}

TEST_F(ForwardedWindowCalls, ThePageLocksAndThePasswordItConfirmsUnlocks) {
    Call("pcFuncSetAppLock(false)");
    EXPECT_FALSE(MyInfo.IsAppLocked);

    Call("pcFuncSetAppLock(true)");
    EXPECT_TRUE(MyInfo.IsAppLocked);
    EXPECT_EQ(FrmNemrix->CurrentView(), TMainView::Lock);
    EXPECT_EQ(Main->TrayPresence()->ShownIndex(), tiLocked);
    EXPECT_FALSE(chat->isVisible());  // web-view windows hide under the lock

    // A wrong password keeps the lock (with its box); the right one, confirmed by the page,
    // lifts it.
    FrmNemrix->EditLockRelease->setText(QStringLiteral("wrong"));
    FrmNemrix->BtnLockRelease->click();
    ASSERT_TRUE(
        WaitFor([&] { return RunScript(*Main->MainPage(), "window.asked.length").toInt() == 1; }));
    QFile boxes(path(QStringLiteral("boxes.txt")));
    ASSERT_TRUE(WaitFor([&] { return boxes.exists(); }));
    ASSERT_TRUE(boxes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(boxes.readAll()).contains("로그인 비밀번호가 일치하지 않습니다."));
    EXPECT_TRUE(MyInfo.IsAppLocked);

    FrmNemrix->EditLockRelease->setText(QStringLiteral("demo1234"));
    FrmNemrix->BtnLockRelease->click();
    ASSERT_TRUE(WaitFor([&] { return !MyInfo.IsAppLocked; }));
    EXPECT_EQ(RunScript(*Main->MainPage(), "window.asked.join(',')").toString(),
              "DEMO.demo:LOCK,DEMO.demo:LOCK");
    EXPECT_EQ(FrmNemrix->CurrentView(), TMainView::Main);
    EXPECT_EQ(MyInfo.Password, "demo1234");
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(FrmNemrix->EditLockRelease->text().isEmpty());
}

TEST_F(ForwardedWindowCalls, TheTemporaryLockOpensWithTheStoredPinOnly) {
    ASSERT_TRUE(TRegInfo::SetLockSimplePwd(QStringLiteral("2580")));
    Call("pcFuncSetAppLockSimple(true)");
    ASSERT_TRUE(MyInfo.IsAppLockSimple);
    EXPECT_EQ(FrmNemrix->LblLockInfoTitle->text(), "메신저 임시잠금 모드");
    EXPECT_TRUE(MyInfo.Password.isEmpty());

    // The page cannot answer its way out of a temporary lock.
    Call("pcFuncResponsePwdConfirm(1, 'DEMO.demo', 'LOCK', '')");
    EXPECT_TRUE(MyInfo.IsAppLocked);

    FrmNemrix->EditLockRelease->setText(QStringLiteral("2580"));
    FrmNemrix->BtnLockRelease->click();
    EXPECT_FALSE(MyInfo.IsAppLocked);
    EXPECT_EQ(MyInfo.Password, "demo1234");
    EXPECT_EQ(FrmNemrix->CurrentView(), TMainView::Main);
}

// The lock page asks a certificate user for no password: neither the caption nor the edit shows.
TEST_F(ForwardedWindowCalls, ACertificateUsersLockPageShowsNoPasswordRow) {
    for (const int loginType : {1, 0}) {
        SCOPED_TRACE(loginType);
        MyInfo.LoginType = loginType;
        Call("pcFuncSetAppLock(true)");
        ASSERT_TRUE(MyInfo.IsAppLocked);
        EXPECT_EQ(FrmNemrix->LblLockPassword->isHidden(), loginType == 1);
        EXPECT_EQ(FrmNemrix->EditLockRelease->isHidden(), loginType == 1);
        Main->SetAppLock(false, false, QString(), false);
        ASSERT_FALSE(MyInfo.IsAppLocked);
    }
}

// A window made while the lock is on (a peer's offer, a page's popup) waits hidden for the
// unlock, as the windows that were open do.
TEST_F(ForwardedWindowCalls, AWindowMadeWhileLockedShowsOnlyAtTheUnlock) {
    Call("pcFuncSetAppLock(true)");
    ASSERT_TRUE(MyInfo.IsAppLocked);
    TFrmBase late(Named(QStringLiteral("late")), nullptr);
    late.HostBrowser(std::make_unique<TStandInBrowser>(), false);
    late.show();
    late.raise();
    late.activateWindow();
    EXPECT_FALSE(late.isVisible());
    Main->SetAppLock(false, false, QString(), false);
    ASSERT_FALSE(MyInfo.IsAppLocked);
    EXPECT_TRUE(late.isVisible());
    EXPECT_TRUE(chat->isVisible());
}

TEST_F(ForwardedWindowCalls, ALockAskedWhileLoggedOutDoesNothing) {
    MyInfo.LoginState = lsLoggingIn;
    Call("pcFuncSetAppLock(true); pcFuncSetAppLockSimple(true)");
    EXPECT_FALSE(MyInfo.IsAppLocked);
    EXPECT_FALSE(MyInfo.IsAppLockSimple);
    EXPECT_TRUE(chat->isVisible());
}

TEST_F(ForwardedWindowCalls, ANewZoomAsksAndRestartsTheClientAnOddOneIsIgnored) {
    const QString boxes = path(QStringLiteral("boxes.txt"));
    Call("pcFuncSetZoomLevel(120); pcFuncSetZoomLevel(100)");
    EXPECT_FALSE(Main->IsTerminating());
    EXPECT_FALSE(QFile::exists(boxes));

    // The box's default answer is OK: the client ends, for the launcher to start it again.
    Call("pcFuncSetZoomLevel(125)");
    EXPECT_EQ(MyInfo.ZoomLevel, 125);
    EXPECT_TRUE(Main->IsTerminating());
    QFile file(boxes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains("화면 배율을 적용하시겠습니까?"));
}

TEST_F(ForwardedWindowCalls, ALockKeptOverALogOutComesBackAtTheLogOn) {
    MyInfo.IsAppLocked = true;
    MyInfo.LoginState = lsAuthenticated;
    Main->OnLoginTimer(TLoginTimer::SuccessLogin);
    EXPECT_EQ(MyInfo.LoginState, lsLoggedOn);
    EXPECT_EQ(FrmNemrix->CurrentView(), TMainView::Lock);
    EXPECT_EQ(Main->TrayPresence()->ShownIndex(), tiLocked);
    EXPECT_EQ(FrmNemrix->LblLockInfoTitle->text(), "메신저 잠금 모드");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
