// The forwarded bridge functions from a real page of the client's main browser, through the
// client's executor, to the tray and the presence reports (which answer in the same page).

#include "uForwardedCalls.h"

#include "../browser/BrowserTestSupport.h"
#include "../browser/TestWebServer.h"
#include "../common/settings_fixture.h"
#include "DownloadHost.h"
#include "RecordingDmMainHost.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uFrmBase.h"
#include "uMButtonImage.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainDmHost.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uTrayPresence.h"
#include "uTrayStatus.h"

#include <QApplication>
#include <QDir>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

// The page records the page functions the client calls in it.
constexpr char PageHtml[] = R"(<html><body><script>
window.calls = [];
window.notifyMobile = function (v) { window.calls.push('notifyMobile:' + v); };
window.requestSubStatusAutoAway = function (v) { window.calls.push('autoAway:' + v); };
window.onStartMultiDownloadFile = function (w, f) { window.calls.push('multi:' + w + ':' + f); };
window.onActiveWindow = function (w, a) { window.calls.push('active:' + w + ':' + a); };
</script>main</body></html>)";

// Sets up the globals the client code works with (browser, main object, main window) around a real
// page from a local server. Tests act by running script in that page and then look at MyInfo, the
// tray or the calls the page recorded.
class ForwardedCalls : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        server.page("/main.html", PageHtml);
        ChromiumInfo = new TChromiumInfo();
        Main = new TMain();
        Main->SetBrowserProfile(QWebEngineProfile::defaultProfile());
        FrmNemrix = new TFrmNemrix();
        FrmNemrix->SetController(&formHost);
        // Checked here because Load dereferences the page.
        ASSERT_NE(Main->MainPage(), nullptr);
        // Replaced as a whole, so that only the homepage differs from the default values.
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.Homepage = server.url("/").toString();
        MyInfo.UserUUID = QStringLiteral("u-1");
        MyInfo.LoginState = lsLoggedOn;
        ASSERT_TRUE(Load(server.url("/main.html")));
    }
    // Deletes in the reverse order of creation and clears each pointer, so no global is left
    // pointing at a deleted object when the next test begins.
    void TearDown() override {
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
        delete ChromiumInfo;
        ChromiumInfo = nullptr;
    }

    bool Load(const QUrl& address) {
        // Empty until the signal arrives, which separates a load that failed from one that has not
        // ended. If the wait runs out, value_or turns the empty state into false.
        std::optional<bool> loaded;
        auto connection = QObject::connect(Main->MainPage(), &QWebEnginePage::loadFinished,
                                           [&](bool ok) { loaded = ok; });
        Main->MainPage()->load(address);
        WaitFor([&] { return loaded.has_value(); });
        // The handler writes to a local variable by reference, so it must be gone before this
        // function returns.
        QObject::disconnect(connection);
        return loaded.value_or(false);
    }
    // Calls the bridge functions in the page, then waits until the client has carried them out
    // (forwarded calls run one at a time, after the page's call returned).
    void Call(const QString& script) {
        // The appended true gives the script a known result, whatever the bridge function itself
        // returns. The effect of a forwarded call can come later, so tests wait for it after this
        // returns.
        ASSERT_EQ(RunScript(*Main->MainPage(), script + QStringLiteral("; true")), QVariant(true));
    }
    // Joining the calls into one text lets a single comparison check their number, order and
    // arguments.
    QString PageCalls() {
        return RunScript(*Main->MainPage(), QStringLiteral("window.calls.join(',')")).toString();
    }
    TTrayPresence& Tray() { return *Main->TrayPresence(); }

    TestWebServer server;
    TMainFormHost formHost;
};

TEST_F(ForwardedCalls, TheOwnPcStatusChangesTheTrayIconAndOtherClientsOnlyTheStoredStatus) {
    // The blanks around the user id are deliberate: the id must still match "u-1".
    Call("pcFuncUserStatus(' u-1 ', 'PC', 'online', 'MEET')");
    ASSERT_TRUE(WaitFor([&] { return Tray().ShownIndex() == tiMeeting; }));
    EXPECT_EQ(MyInfo.MyStatusTextPC, "MEET");

    // The web client's status and another user's are stored, the icon stays.
    Call(
        "pcFuncUserStatus('u-1', 'WEB', 'online', 'EAT'); pcFuncUserStatus('u-2', 'PC', "
        "'online', 'CALL'); pcFuncUserStatus('u-1', 'PC', 'online', '*Busy')");
    // Forwarded calls run in order, so once the mark of the last one is stored, the two before it
    // have run as well. That makes it valid to check that they left the icon alone.
    ASSERT_TRUE(WaitFor([&] { return MyInfo.MyStatusMarkPC == "*"; }));
    EXPECT_EQ(MyInfo.MyStatusTextPC, "Busy");
    // EAT or CALL would have changed the icon had they been applied, while "Busy" has no icon of
    // its own. The meeting icon therefore stays.
    EXPECT_EQ(Tray().ShownIndex(), tiMeeting);
}

TEST_F(ForwardedCalls, TheSocketsConnectReportsTheMobileStateToThePageOnlyWhileConnected) {
    MyInfo.GpsMobileUse = QStringLiteral("Y");
    // Connecting twice must give one report, because the second would repeat the state already
    // sent.
    Call("pcFuncSocketIOConnect(1, 2); pcFuncSocketIOConnect(1, 2)");
    ASSERT_TRUE(WaitFor([&] { return PageCalls() == "notifyMobile:0"; }));
    EXPECT_TRUE(MyInfo.IsSocketConnected);

    // The disconnect's away report is skipped: the page's connection is down by then.
    Call("pcFuncSocketIODisconnect(1, 2)");
    ASSERT_TRUE(WaitFor([&] { return !MyInfo.IsSocketConnected; }));
    int idleTag = 0;
    Tray().SetSubStatusAutoAway(true, idleTag);
    // The tray still changes while disconnected; only the reports to the page are held back.
    EXPECT_EQ(Tray().ShownIndex(), tiAutoAwayMobile);

    // Connected again: coming back asks for the online sub-status, going idle reports away and
    // asks for the auto-away one.
    Call("pcFuncSocketIOConnect(1, 2)");
    ASSERT_TRUE(WaitFor([&] { return MyInfo.IsSocketConnected; }));
    // The skipped away report was never recorded, so the last reported state is still 0. Coming
    // back therefore adds only autoAway:0, and notifyMobile:1 follows when the user goes idle
    // again.
    Tray().SetSubStatusAutoAway(false, idleTag);
    Tray().SetSubStatusAutoAway(true, idleTag);
    ASSERT_TRUE(WaitFor([&] {
        // Comparing the whole list also proves that the second connect, the disconnect and the
        // idle change without a connection added nothing.
        return PageCalls() == "notifyMobile:0,autoAway:0,notifyMobile:1,autoAway:1";
    })) << PageCalls().toStdString();
}

TEST_F(ForwardedCalls, ANewNoticeShowsTheNoticeBarAndItsCloseButtonHidesIt) {
    QWidget* bar = FrmNemrix->PnlMainInfoNotice;
    // isHidden reads the bar's own state. isVisible would also depend on whether the main window
    // is on the screen.
    EXPECT_TRUE(bar->isHidden());
    Call("pcFuncNewNotice()");
    ASSERT_TRUE(WaitFor([&] { return !bar->isHidden(); }));
    // The signal is handled within the emit, so the bar can be checked at once without waiting.
    emit FrmNemrix->BtnCloseMainInfoNotice->Clicked();
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(ForwardedCalls, ThePageCancelsItsDownloadsAndStartsAMultiFileDownload) {
    QList<int> cancelled;
    TDownloadItemList& items = ChromiumInfo->Downloads()->Items();
    items.CheckAndAddDownloadItemCallback(7, [&] { cancelled << 7; });
    // Registered under the value that -1 becomes as an unsigned id, so a page passing -1 would
    // cancel it if the argument were merely converted.
    items.CheckAndAddDownloadItemCallback(quint32(-1), [&] { cancelled << -1; });
    Call(
        "pcFuncCancelFileDownload(-1); pcFuncCancelFileDownload('x'); "
        "pcFuncCancelFileDownload(7); pcFuncSetClientCode('after')");
    // The client code is set by the last call of the script, so seeing it means the three cancel
    // calls have already run. Only id 7 may have been cancelled.
    ASSERT_TRUE(WaitFor([&] { return MyInfo.ClientCode == "after"; }));
    EXPECT_EQ(cancelled, QList<int>{7});

    // Saving without asking: the multi-file download goes to the received-file folder at once.
    MyInfo.IsDirectFileDownload = true;
    MyInfo.ReceivedFileFolder = QDir::tempPath();
    Call("pcFuncStartMultiDownloadFile('app-main:0', 0); pcFuncStartMultiDownloadFile('gone', 0)");
    ASSERT_TRUE(WaitFor([&] { return PageCalls().contains("multi:"); }));
    // This wait is meant to run out: it gives an unwanted answer for "gone" 300 ms to arrive
    // before the list is compared.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(PageCalls(), "multi:app-main:0:" + QDir::tempPath());
}

TEST_F(ForwardedCalls, AWindowTheMainPageOpenedTellsItWhenItBecomesActive) {
    Call("window.open('/main.html', 'chat:1@0:0:0@384:562:250:300')");
    // The window reports itself under the part of its name before the "@", here chat:1.
    EXPECT_TRUE(WaitFor([&] { return PageCalls().contains("active:chat:1:true"); }, 15000))
        << PageCalls().toStdString();
    TFrmBase::CloseWindowAll(QString());
}

TEST_F(ForwardedCalls, ThePagesLogOutResetsTheBarsAndTheOpeningAndCancelsDownloads) {
    TMainDataModuleHost dataModuleHost;
    DmMain = new TDmMain(dataModuleHost);
    // Set beforehand so that the reset by the log-out can be seen.
    dataModuleHost.RunState().FOnlineStarted = true;
    bool cancelled = false;
    ChromiumInfo->Downloads()->Items().CheckAndAddDownloadItemCallback(3,
                                                                       [&] { cancelled = true; });
    Call("pcFuncNewNotice()");
    ASSERT_TRUE(WaitFor([&] { return !FrmNemrix->PnlMainInfoNotice->isHidden(); }));

    Call("pcFuncLogout()");
    ASSERT_TRUE(WaitFor([&] { return MyInfo.LoginState == lsLoggedOut; }));
    EXPECT_TRUE(FrmNemrix->PnlMainInfoNotice->isHidden());
    EXPECT_FALSE(dataModuleHost.RunState().FOnlineStarted)
        << "the next connection starts the opening";
    // The download clean-up follows the log-out on its timer.
    EXPECT_TRUE(WaitFor([&] { return cancelled; }));
    // The data module was given the local host object, so it is deleted before that host goes out
    // of scope.
    delete DmMain;
    DmMain = nullptr;
}

TEST_F(ForwardedCalls, ThePageReadsTheIdleTimeTheDataModuleMeasured) {
    RecordingDmMainHost dataModuleHost;
    DmMain = new TDmMain(dataModuleHost);
    dataModuleHost.state.FIdleSeconds = 42;
    // This function returns its value to the script directly, unlike the forwarded calls, so there
    // is nothing to wait for.
    EXPECT_EQ(RunScript(*Main->MainPage(), "pcFuncGetIdleTimePC()").toInt(), 42);
    delete DmMain;
    DmMain = nullptr;
}

TEST_F(ForwardedCalls, OnlyFunctionsWithAHandlerAreCarriedOut) {
    EXPECT_NE(FindForwardedHandler(QStringLiteral("pcFuncUserStatus")), nullptr);
    EXPECT_EQ(FindForwardedHandler(QStringLiteral("pcFuncNoSuchFunction")), nullptr);
    // A function the client does not carry out is only logged; the next call still runs.
    ExecuteForwardedCall({QStringLiteral("pcFuncNoSuchFunction"), {QStringLiteral("x")}});
    Call("pcFuncSetClientCode('C-9')");
    EXPECT_TRUE(WaitFor([&] { return MyInfo.ClientCode == "C-9"; }));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest has taken its own options out of the arguments by now. The application object
    // must exist before a test creates a widget or page, and it outlives all of them.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
