// The forwarded bridge functions from a real page of the client's main browser, through the
// client's executor, to the tray and the presence reports (which answer in the same page).

#include "uForwardedCalls.h"

#include "../browser/BrowserTestSupport.h"
#include "../browser/TestWebServer.h"
#include "../common/settings_fixture.h"
#include "DownloadHost.h"
#include "RecordingDmMainHost.h"
#include "Registry.h"
#include "WebPage.h"
#include "uAboutFrm.h"
#include "uChromiumInfo.h"
#include "uFrmBase.h"
#include "uMButtonImage.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainDmHost.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uSettingFrm.h"
#include "uTrayPresence.h"
#include "uTrayStatus.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

namespace {

// The page records the page functions the client calls in it.
constexpr char PageHtml[] = R"(<html><body><script>
window.calls = [];
window.notifyMobile = function (v) { window.calls.push('notifyMobile:' + v); };
window.requestSubStatusAutoAway = function (v) { window.calls.push('autoAway:' + v); };
window.onStartMultiDownloadFile = function (w, f) { window.calls.push('multi:' + w + ':' + f); };
window.openShortcutkeyInfo = function () { window.calls.push('shortcutkey'); };
window.onActiveWindow = function (w, a) { window.calls.push('active:' + w + ':' + a); };
window.listDevice = function (d) { window.calls.push('listDevice:' + d); };
window.removeDevice = function (d) { window.calls.push('removeDevice:' + d); };
</script>main</body></html>)";

// Fixture that gives each test a real page served by a local test server and a fresh ChromiumInfo,
// Main and FrmNemrix. A test calls bridge functions with Call, polls the client's state with
// WaitFor, and reads what the client called back in the page through PageCalls. Calls that the
// page forwards run later than the script that made them, so their effects are polled rather than
// checked at once.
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
        // A fatal failure here leaves SetUp before Load uses the page. The test body is then
        // skipped, but TearDown still runs.
        ASSERT_NE(Main->MainPage(), nullptr);
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.Homepage = server.url("/").toString();
        MyInfo.UserUUID = QStringLiteral("u-1");
        MyInfo.LoginState = lsLoggedOn;
        ASSERT_TRUE(Load(server.url("/main.html")));
    }
    // Deletes in the reverse order of SetUp and nulls each global, so nothing that runs between
    // two tests meets a dangling pointer.
    void TearDown() override {
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
        delete ChromiumInfo;
        ChromiumInfo = nullptr;
    }

    // The optional keeps "not finished yet" apart from "finished with an error", and a load that
    // never finishes counts as failed. The handler is connected before load so the signal cannot
    // be missed. It is disconnected before returning because the lambda holds a reference to a
    // local, which a later load would otherwise write to.
    bool Load(const QUrl& address) {
        std::optional<bool> loaded;
        auto connection = QObject::connect(Main->MainPage(), &QWebEnginePage::loadFinished,
                                           [&](bool ok) { loaded = ok; });
        Main->MainPage()->load(address);
        WaitFor([&] { return loaded.has_value(); });
        QObject::disconnect(connection);
        return loaded.value_or(false);
    }
    // Calls the bridge functions in the page, then waits until the client has carried them out
    // (forwarded calls run one at a time, after the page's call returned).
    void Call(const QString& script) {
        // The trailing true is the script's result whatever the bridge functions return, so an
        // exception in the page fails the assertion. It proves that the page ran the script to its
        // end, not that the client has acted on it; the tests wait for that themselves.
        ASSERT_EQ(RunScript(*Main->MainPage(), script + QStringLiteral("; true")), QVariant(true));
    }
    // The list grows until the page is loaded again, so expected strings and counts cover all
    // calls since the start of the test, in order.
    QString PageCalls() {
        return RunScript(*Main->MainPage(), QStringLiteral("window.calls.join(',')")).toString();
    }
    TTrayPresence& Tray() { return *Main->TrayPresence(); }

    TestWebServer server;
    TMainFormHost formHost;
};

TEST_F(ForwardedCalls, TheOwnPcStatusChangesTheTrayIconAndOtherClientsOnlyTheStoredStatus) {
    // The id is padded with spaces and must still match the user's own u-1.
    Call("pcFuncUserStatus(' u-1 ', 'PC', 'online', 'MEET')");
    ASSERT_TRUE(WaitFor([&] { return Tray().ShownIndex() == tiMeeting; }));
    EXPECT_EQ(MyInfo.MyStatusTextPC, "MEET");

    // The web client's status and another user's are stored, the icon stays.
    Call(
        "pcFuncUserStatus('u-1', 'WEB', 'online', 'EAT'); pcFuncUserStatus('u-2', 'PC', "
        "'online', 'CALL'); pcFuncUserStatus('u-1', 'PC', 'online', '*Busy')");
    // The star is split off: "*Busy" becomes the mark "*" and the text "Busy". This is the last of
    // the three calls, so once its mark is there the two before it have run as well.
    ASSERT_TRUE(WaitFor([&] { return MyInfo.MyStatusMarkPC == "*"; }));
    EXPECT_EQ(MyInfo.MyStatusTextPC, "Busy");
    // The last call was for the user's own PC, yet its free text leaves the meeting icon in place
    // too.
    EXPECT_EQ(Tray().ShownIndex(), tiMeeting);
}

TEST_F(ForwardedCalls, TheSocketsConnectReportsTheMobileStateToThePageOnlyWhileConnected) {
    MyInfo.GpsMobileUse = QStringLiteral("Y");
    // The second connect arrives while already connected and must add no report of its own. The
    // full list compared at the end of the test would show a duplicate.
    Call("pcFuncSocketIOConnect(1, 2); pcFuncSocketIOConnect(1, 2)");
    ASSERT_TRUE(WaitFor([&] { return PageCalls() == "notifyMobile:0"; }));
    EXPECT_TRUE(MyInfo.IsSocketConnected);

    // The disconnect's away report is skipped: the page's connection is down by then.
    Call("pcFuncSocketIODisconnect(1, 2)");
    ASSERT_TRUE(WaitFor([&] { return !MyInfo.IsSocketConnected; }));
    int idleTag = 0;
    // Going idle is triggered on the tray directly, so the test needs no real idle time. The icon
    // changes even with the socket down.
    Tray().SetSubStatusAutoAway(true, idleTag);
    EXPECT_EQ(Tray().ShownIndex(), tiAutoAwayMobile);

    // Connected again: coming back asks for the online sub-status, going idle reports away and
    // asks for the auto-away one.
    Call("pcFuncSocketIOConnect(1, 2)");
    ASSERT_TRUE(WaitFor([&] { return MyInfo.IsSocketConnected; }));
    Tray().SetSubStatusAutoAway(false, idleTag);
    Tray().SetSubStatusAutoAway(true, idleTag);
    // The first entry is from the first connect, autoAway:0 from coming back, and the last two
    // from going idle. Comparing the whole list also shows that the repeated connect, the idle
    // change while disconnected and the reconnect added nothing.
    ASSERT_TRUE(WaitFor([&] {
        return PageCalls() == "notifyMobile:0,autoAway:0,notifyMobile:1,autoAway:1";
    })) << PageCalls().toStdString();
}

TEST_F(ForwardedCalls, ANewNoticeShowsTheNoticeBarAndItsCloseButtonHidesIt) {
    QWidget* bar = FrmNemrix->PnlMainInfoNotice;
    EXPECT_TRUE(bar->isHidden());
    Call("pcFuncNewNotice()");
    ASSERT_TRUE(WaitFor([&] { return !bar->isHidden(); }));
    // The signal is emitted directly instead of simulating a mouse click. Its handler has run when
    // emit returns, so the next check needs no wait.
    emit FrmNemrix->BtnCloseMainInfoNotice->Clicked();
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(ForwardedCalls, ThePageCancelsItsDownloadsAndStartsAMultiFileDownload) {
    QList<int> cancelled;
    TDownloadItemList& items = ChromiumInfo->Downloads()->Items();
    items.CheckAndAddDownloadItemCallback(7, [&] { cancelled << 7; });
    // This id is what -1 turns into as an unsigned 32-bit number, 4294967295. A plain conversion
    // of the page's -1 would hit this item, so its callback exposes a missing range check.
    items.CheckAndAddDownloadItemCallback(quint32(-1), [&] { cancelled << -1; });
    Call(
        "pcFuncCancelFileDownload(-1); pcFuncCancelFileDownload('x'); "
        "pcFuncCancelFileDownload(7); pcFuncSetClientCode('after')");
    // The client code serves as a marker. Two of the cancels should leave no trace to wait for,
    // but calls run in order, so all three are done once it reads "after".
    ASSERT_TRUE(WaitFor([&] { return MyInfo.ClientCode == "after"; }));
    EXPECT_EQ(cancelled, QList<int>{7});

    // Saving without asking: the multi-file download goes to the received-file folder at once.
    // The main window answers to both its names.
    MyInfo.IsDirectFileDownload = true;
    MyInfo.ReceivedFileFolder = QDir::tempPath();
    Call(
        "pcFuncStartMultiDownloadFile('app-main:0', 0); pcFuncStartMultiDownloadFile('gone', 0); "
        "pcFuncStartMultiDownloadFile('NEMRIX', 2)");
    ASSERT_TRUE(WaitFor([&] { return PageCalls().count("multi:") == 2; }));
    // The condition never holds, so this is a plain pause. It gives an unwanted third report, for
    // the unknown window 'gone', time to arrive.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(PageCalls(),
              "multi:app-main:0:" + QDir::tempPath() + ",multi:NEMRIX:" + QDir::tempPath());
}

TEST_F(ForwardedCalls, ThePageAndTheMenuOpenTheAboutAndShortcutKeyWindows) {
    const auto aboutWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Hidden windows are left out, since a closed one can stay among the top-level widgets
            // until it is deleted.
            count += qobject_cast<TFrmAbout*>(widget) != nullptr && !widget->isHidden();
        }
        return count;
    };
    Call("pcFuncOpenAboutForm()");
    ASSERT_TRUE(WaitFor([&] { return aboutWindows() == 1; }));
    formHost.ShowAboutForm();
    Call("pcFuncOpenAboutForm(); pcFuncSetClientCode('about')");
    ASSERT_TRUE(WaitFor([&] { return MyInfo.ClientCode == "about"; }));
    EXPECT_EQ(aboutWindows(), 1) << "one about window at a time";

    // The menu's shortcut keys: the page opens its window, while logged on only.
    formHost.ShowShortcutKeyForm();
    ASSERT_TRUE(WaitFor([&] { return PageCalls().count("shortcutkey") == 1; }));
    MyInfo.LoginState = lsLoggedOut;
    formHost.ShowShortcutKeyForm();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(PageCalls().count("shortcutkey"), 1);
    TFrmBase::CloseWindowAll(QString());
}

TEST_F(ForwardedCalls, AWindowTheMainPageOpenedTellsItWhenItBecomesActive) {
    Call("window.open('/main.html', 'chat:1@0:0:0@384:562:250:300')");
    // The page hears the part of the window name before the first @, "chat:1". The longer limit
    // allows for the new window to open and load its own page.
    EXPECT_TRUE(WaitFor([&] { return PageCalls().contains("active:chat:1:true"); }, 15000))
        << PageCalls().toStdString();
    TFrmBase::CloseWindowAll(QString());
}

TEST_F(ForwardedCalls, ThePagesLogOutResetsTheBarsAndTheOpeningAndCancelsDownloads) {
    TMainDataModuleHost dataModuleHost;
    // The data module works on a host that lives on this test's stack, so it is deleted at the end
    // of the test, before the host goes out of scope.
    DmMain = new TDmMain(dataModuleHost);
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
    delete DmMain;
    DmMain = nullptr;
}

TEST_F(ForwardedCalls, ThePageReadsTheIdleTimeTheDataModuleMeasured) {
    RecordingDmMainHost dataModuleHost;
    DmMain = new TDmMain(dataModuleHost);
    dataModuleHost.state.FIdleSeconds = 42;
    // The value comes back as the result of the script, so there is nothing to poll for here.
    EXPECT_EQ(RunScript(*Main->MainPage(), "pcFuncGetIdleTimePC()").toInt(), 42);
    delete DmMain;
    DmMain = nullptr;
}

TEST_F(ForwardedCalls, ThePageReadsThePlaceTypeFromTheUsersCitrixKey) {
    namespace reg = platform::registry;
    const auto placeType = [] {
        return RunScript(*Main->MainPage(), "pcFuncGetPlaceTypeForZUVB()").toString();
    };
    EXPECT_EQ(placeType(), "");
    auto key = reg::Key::open(reg::Root::CurrentUser, "Software\\Citrix", true);
    ASSERT_TRUE(key);
    // Just the number 1 means "out"; 0 and 2 give an empty answer. The value is rewritten between
    // reads, so each call has to read the registry afresh. The first pair is spelled out because
    // the element type is deduced from it.
    for (const auto& [number, expected] : {std::pair{1u, "out"}, {0u, ""}, {2u, ""}}) {
        key->writeValue("out", reg::dwordValue(number));
        EXPECT_EQ(placeType(), expected) << number;
    }
    key->writeValue("out", reg::stringValue("1"));
    EXPECT_EQ(placeType(), "") << "a text is no number";
}

TEST_F(ForwardedCalls, TheMainBrowserReadsUtf8ByDefaultAndShowsPdfsButKeepsFilesApart) {
    const QWebEngineSettings& settings = *Main->MainPage()->settings();
    // Qt's own default is ISO-8859-1, which would garble UTF-8 pages that declare no encoding.
    EXPECT_EQ(settings.defaultTextEncoding(), "UTF-8");
    for (const auto attribute :
         {QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::PluginsEnabled,
          QWebEngineSettings::PdfViewerEnabled, QWebEngineSettings::WebGLEnabled}) {
        EXPECT_TRUE(settings.testAttribute(attribute)) << attribute;
    }
    // Qt enables this attribute by default, so the client has to switch it off explicitly.
    EXPECT_FALSE(settings.testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(settings.testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
}

TEST_F(ForwardedCalls, OnlyFunctionsWithAHandlerAreCarriedOut) {
    EXPECT_NE(FindForwardedHandler(QStringLiteral("pcFuncUserStatus")), nullptr);
    EXPECT_EQ(FindForwardedHandler(QStringLiteral("pcFuncNoSuchFunction")), nullptr);
    // A function the client does not carry out is only logged; the next call still runs.
    ExecuteForwardedCall({QStringLiteral("pcFuncNoSuchFunction"), {QStringLiteral("x")}});
    Call("pcFuncSetClientCode('C-9')");
    EXPECT_TRUE(WaitFor([&] { return MyInfo.ClientCode == "C-9"; }));
}

// A closed window is freed once its deferred deletion runs.
bool Closed(const QPointer<TFrmSetting>& form) {
    return WaitFor([&] {
        // Processing events alone does not carry out deleteLater, so the deferred deletions are
        // sent explicitly. The QPointer turns null when the window is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    });
}

// The page and the menu open the one settings window; its device buttons ask the page, with
// this PC's device id, only while the user is logged on.
TEST_F(ForwardedCalls, ThePageAndTheMenuOpenOneSettingsWindowWhoseDeviceButtonsAskThePage) {
    // The quotes in the id check that it is escaped when it is put into the script: it must reach
    // the page unchanged.
    MyInfo.DeviceID = QStringLiteral("dev-\"7\"");
    MyInfo.AuthPcYN = QStringLiteral("Y");
    Call("pcOpenSettingForm()");
    ASSERT_TRUE(WaitFor([] { return TFrmSetting::Current() != nullptr; }));
    QPointer<TFrmSetting> form = TFrmSetting::Current();
    formHost.ShowSettingForm();
    EXPECT_EQ(TFrmSetting::Current(), form);

    for (const char* button : {"BtnListDevice", "BtnRemoveDevice"}) {
        SCOPED_TRACE(button);
        // The first round uses the window opened above. Its button closes and frees that window,
        // so form is null in the second round and the menu opens a new one.
        if (!form)
            formHost.ShowSettingForm();
        form = TFrmSetting::Current();
        ASSERT_TRUE(form);
        qobject_cast<QPushButton*>(form->Control(QLatin1String(button)))->click();
        EXPECT_TRUE(Closed(form));
    }
    EXPECT_TRUE(WaitFor([&] {
        return PageCalls() == "listDevice:dev-\"7\",removeDevice:dev-\"7\"";
    })) << PageCalls().toStdString();

    // Logged out the window only closes.
    MyInfo.LoginState = lsLoggedOut;
    formHost.ShowSettingForm();
    form = TFrmSetting::Current();
    ASSERT_TRUE(form);
    qobject_cast<QPushButton*>(form->Control(QStringLiteral("BtnListDevice")))->click();
    EXPECT_TRUE(Closed(form));
    // Scripts run in the page in order: a call made on the click would be there by now.
    EXPECT_EQ(PageCalls().count("listDevice"), 1);
}

}  // namespace

// The tests need a QApplication before any widget or web page is created, hence their own main.
// GoogleTest goes first and removes its own flags from the arguments that Qt then reads.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
