// The main window under a real display and window manager: its controls and menus reach the
// controller, its views, and pictures of the four views in the build folder.

#include "uMainFrm.h"

#include "WindowTestSupport.h"
#include "uMButtonImage.h"
#include "uMainFormHost.h"
#include "uMainFrmController.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the main window with simulated clicks, keys and menu triggers and checks what it passes
// on. RecordingController stands in for the real controller: its overrides append a line of text
// to one list, and a test compares what Take() hands back with the calls it expects.
// MainWindowTest gives a test its own window wired to such a recorder, while the host test at the
// end of the menu cases runs a real TMainFormHost with the global FrmNemrix. Tests of focus or
// visibility show the window first and, where focus matters, wait until it is active. MyInfo is
// shared by the whole process, so tests that change it set it back.
class RecordingController : public TMainFormController {
public:
    void DoLoginByForm() override { calls << "DoLoginByForm"; }
    void DoLockRelease() override { calls << "DoLockRelease"; }
    // A bool goes through arg() as a number, so false, false is recorded as
    // "StopLoginAction(0,0)"; the expected strings below rely on this form.
    void StopLoginAction(bool a, bool b) override {
        calls << QStringLiteral("StopLoginAction(%1,%2)").arg(a).arg(b);
    }
    void AskStartUpdate(bool full, bool web) override {
        calls << QStringLiteral("AskStartUpdate(%1,%2)").arg(full).arg(web);
    }
    void ShowNewUpdate(bool show, bool web) override {
        calls << QStringLiteral("ShowNewUpdate(%1,%2)").arg(show).arg(web);
    }
    void GoNemrixNoticeSite() override { calls << "GoNemrixNoticeSite"; }
    void ShowNewNotice(bool show) override {
        calls << QStringLiteral("ShowNewNotice(%1)").arg(show);
    }
    void GoFindPasswordSite() override { calls << "GoFindPasswordSite"; }
    void OnFormOpen(bool activate, bool all) override {
        calls << QStringLiteral("OnFormOpen(%1,%2)").arg(activate).arg(all);
    }
    void RefreshMain() override { calls << "RefreshMain"; }
    // An empty password leaves nothing between its commas: lock alone gives "SetAppLock(1,0,,0)".
    // The arg() calls fill the markers from the lowest number up, so they must stay in parameter
    // order.
    void SetAppLock(bool lock, bool temporary, const QString& password, bool forced) override {
        calls << QStringLiteral("SetAppLock(%1,%2,%3,%4)")
                     .arg(lock)
                     .arg(temporary)
                     .arg(password)
                     .arg(forced);
    }
    void SetAppLockSimple(bool lock) override {
        calls << QStringLiteral("SetAppLockSimple(%1)").arg(lock);
    }
    void ShowSettingForm() override { calls << "ShowSettingForm"; }
    void ShowMyProfile() override { calls << "ShowMyProfile"; }
    void ShowAboutForm() override { calls << "ShowAboutForm"; }
    void ShowShortcutKeyForm() override { calls << "ShowShortcutKeyForm"; }
    void GoWebSite() override { calls << "GoWebSite"; }
    void GoHelpSite() override { calls << "GoHelpSite"; }
    void TerminateApp(const QString& reason) override { calls << "TerminateApp " + reason; }
    // Records the opening and leaves the menu's items as they are; changing which ones show is
    // tested with the real host.
    void TrayMenuPopup(QMenu*) override { calls << "TrayMenuPopup"; }
    // The command is recorded by its enum number, so the menu test also pins those numbers:
    // reordering TMenuFrameCommand would break its cases.
    void MenuFrameCommand(TMenuFrameCommand command) override {
        calls << QStringLiteral("MenuFrameCommand(%1)").arg(static_cast<int>(command));
    }
    // Answers true for Escape and false for other keys. The modifiers are not recorded.
    bool FormKeyDown(int key, Qt::KeyboardModifiers) override {
        calls << QStringLiteral("FormKeyDown(%1)").arg(key);
        return key == Qt::Key_Escape;
    }
    void MainContentsBottomResized(int) override { calls << "MainContentsBottomResized"; }

    // Hands back the calls since the last Take() and empties the list, so an expectation covers
    // just the actions before it. A call nobody expected stays in the list and fails the next
    // comparison.
    QStringList Take() {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
    QStringList calls;
};

// Wires a new window to a new recorder for one test. The recorder is declared before the window,
// so it is destroyed after it and the pointer the window was given stays valid for the window's
// whole life.
struct MainWindowTest : ::testing::Test {
    MainWindowTest() {
        window.SetController(&controller);
        // The probe reads the flag when it is called, not when it is set, so a test can turn Caps
        // Lock on or off between two key presses without a real key state.
        window.SetCapsLockProbe([this] { return capsLock; });
    }
    // Sends the click straight to the widget at the middle of its own rectangle. It therefore also
    // reaches a button that is covered on screen, such as BtnLogingCancel.
    void Click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    RecordingController controller;
    TFrmNemrix window;
    bool capsLock = false;
};

TEST_F(MainWindowTest, EnterInTheEditsAndTheButtonsReachTheController) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    ASSERT_TRUE(windowtest::WaitActive(window));
    window.ShowView(TMainView::Login);
    for (QLineEdit* edit :
         {window.EditLoginCompanyCode, window.EditLoginID, window.EditLoginPassword}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus();
        // Focus may arrive only once window events are handled, so the test polls for up to 30
        // seconds instead of reading it at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 30000));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(controller.Take(), QStringList{"DoLoginByForm"});
    }
    Click(window.LblBtnLogin);
    EXPECT_EQ(controller.Take(), QStringList{"DoLoginByForm"});
    Click(window.LblFindPw);
    EXPECT_EQ(controller.Take(), QStringList{"GoFindPasswordSite"});

    // The certificate user's view: Enter in its id and the log-in button it now holds log in;
    // its two labels go to the find-password site.
    window.ShowLoginKind(true);
    // Nothing here sets this focus: ShowLoginKind(true) has to move it to the certificate id by
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.EditLoginIDPKI->hasFocus(); }, 30000));
    QTest::keyClick(window.EditLoginIDPKI, Qt::Key_Return);
    // There is one log-in button for both kinds of log-in, and switching the kind moves it between
    // the two panels. The clicks below make sense only if it has arrived, hence an assertion that
    // stops the test.
    ASSERT_TRUE(window.PnlLoginPKI->isAncestorOf(window.LblBtnLogin));
    Click(window.LblBtnLogin);
    Click(window.LblLoginPKIInfo);
    Click(window.LblLoginPKIWeb);
    EXPECT_EQ(controller.Take(), (QStringList{"DoLoginByForm", "DoLoginByForm",
                                              "GoFindPasswordSite", "GoFindPasswordSite"}));
    window.ShowLoginKind(false);
    EXPECT_TRUE(window.PnlLoginNormal->isAncestorOf(window.LblBtnLogin));
    // Qt hides a widget when it is given a new parent, so after the move back the button must have
    // been shown again.
    EXPECT_TRUE(window.LblBtnLogin->isVisible());
    EXPECT_TRUE(window.EditLoginID->hasFocus());

    window.ShowView(TMainView::Logging);
    Click(window.LblBtnLogingCancel);
    // The drawn label and the real button lead to the same call, so two clicks give two equal
    // records.
    Click(window.BtnLogingCancel);
    EXPECT_EQ(controller.Take(), (QStringList{"StopLoginAction(0,0)", "StopLoginAction(0,0)"}));

    window.ShowView(TMainView::Lock);
    window.EditLockRelease->setFocus();
    // Key_Enter is the keypad's key, unlike Key_Return used for the log-in edits; the lock edit
    // must accept it too.
    QTest::keyClick(window.EditLockRelease, Qt::Key_Enter);
    Click(window.LblBtnLockRelease);
    EXPECT_EQ(controller.Take(), (QStringList{"DoLockRelease", "DoLockRelease"}));

    // The window sees keys first: Escape goes to the controller's key handler.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(controller.Take(),
              QStringList{QStringLiteral("FormKeyDown(%1)").arg(Qt::Key_Escape)});
}

// The drawn labels are the buttons a person sees: the real cancel button keeps the keyboard out
// of sight, and a label under the pointer takes the skin's button colours.
TEST_F(MainWindowTest, TheLabelsAreTheButtonsSeenAndTheyTakeTheSkinsColoursUnderThePointer) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    ASSERT_TRUE(windowtest::WaitActive(window));
    window.ShowView(TMainView::Logging);
    // Gives the view time to lay out and stack its widgets before their visible regions are read.
    QTest::qWait(100);
    EXPECT_FALSE(window.LblBtnLogingCancel->visibleRegion().isEmpty());
    EXPECT_TRUE(window.BtnLogingCancel->visibleRegion().isEmpty());
    window.BtnLogingCancel->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.BtnLogingCancel->hasFocus(); }, 30000));
    // Space presses the focused button although no part of it is seen. A single record also shows
    // that the label does not report the same press again.
    QTest::keyClick(window.BtnLogingCancel, Qt::Key_Space);
    EXPECT_EQ(controller.Take(), QStringList{"StopLoginAction(0,0)"});

    window.ShowView(TMainView::Login);
    const TSchemeColors& colours = window.SchemeColors();
    // Reads the palette anew at each call, because the label's colours change as the pointer comes
    // and goes.
    const auto colour = [&](QPalette::ColorRole role) {
        return window.LblBtnLogin->palette().color(role);
    };
    QTest::mouseMove(window.LblBtnLogin);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return colour(QPalette::Window) == colours[ButtonBgColor]; }, 5000));
    EXPECT_EQ(colour(QPalette::WindowText), colours[ButtonTextColorOver]);
    QTest::mouseMove(window.EditLoginID);
    // The background is ButtonBgColor with the pointer on the label and off it, so the text colour
    // is what tells that the pointer has left. Waiting for the background here would end at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return colour(QPalette::WindowText) == colours[ButtonTextColor]; }, 5000));
    EXPECT_EQ(colour(QPalette::Window), colours[ButtonBgColor]);
}

TEST_F(MainWindowTest, UpdateAndNoticeBars) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    window.ShowView(TMainView::Main);
    // Both bars are opened by hand, since the recorder does nothing that would show them.
    window.PnlMainInfoUpdate->show();
    window.PnlMainInfoNotice->show();
    // The tag chooses the flags of the update: 3 asks for a full one, giving (1,0), 4 for a web
    // one, giving (0,1), and the other tags tried, 0 to 2, set neither flag.
    const std::pair<int, const char*> cases[] = {{3, "AskStartUpdate(1,0)"},
                                                 {4, "AskStartUpdate(0,1)"},
                                                 {1, "AskStartUpdate(0,0)"},
                                                 {2, "AskStartUpdate(0,0)"},
                                                 {0, "AskStartUpdate(0,0)"}};
    for (const auto& [tag, expected] : cases) {
        window.LblMainInfoUpdateTag = tag;
        Click(window.LblMainInfoUpdate);
        EXPECT_EQ(controller.Take(), QStringList{expected}) << tag;
    }
    Click(window.LblMainInfoNotice);
    // One click on the notice makes two calls in this order: the site is opened, then the bar is
    // asked to go away.
    EXPECT_EQ(controller.Take(), (QStringList{"GoNemrixNoticeSite", "ShowNewNotice(0)"}));
    // The bars are still there to be clicked, because the recorder noted the earlier
    // ShowNewNotice(0) without hiding anything. The close buttons make the hiding call alone and
    // open no site.
    Click(window.BtnCloseMainInfoUpdate);
    Click(window.BtnCloseMainInfoNotice);
    EXPECT_EQ(controller.Take(), (QStringList{"ShowNewUpdate(0,0)", "ShowNewNotice(0)"}));
}

TEST_F(MainWindowTest, AutoLogInLabelTogglesTheBoxAndStoresItsState) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    // A known start for the stored value, so that the first click has to be what turns it on.
    MyInfo.AutoLogin = false;
    Click(window.LblAutoLogin);
    EXPECT_TRUE(window.CheckBoxAutoLogin->isChecked());
    EXPECT_TRUE(MyInfo.AutoLogin);
    Click(window.LblAutoLogin);
    EXPECT_FALSE(window.CheckBoxAutoLogin->isChecked());
    EXPECT_FALSE(MyInfo.AutoLogin);
    // A click on the box itself must store the state as well, not just one that comes by way of
    // the label.
    Click(window.CheckBoxAutoLogin);
    EXPECT_TRUE(MyInfo.AutoLogin);
    // MyInfo outlives this window; left on, the setting would carry over into later tests of the
    // process.
    MyInfo.AutoLogin = false;
}

TEST_F(MainWindowTest, CapsLockHintFollowsTheKeyWhileItsPasswordEditHasFocus) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    window.activateWindow();
    ASSERT_TRUE(windowtest::WaitActive(window));
    // Set before the focus moves, so that the hint has to appear on focus alone, with no key
    // pressed.
    capsLock = true;
    window.EditLoginPassword->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.EditLoginPassword->hasFocus(); }, 30000));
    EXPECT_TRUE(window.LblLoginPasswordCapsLockInfo->isVisible());
    EXPECT_FALSE(window.LblLockPasswordCapsLockInfo->isVisible());
    capsLock = false;
    // The edit keeps its focus, so it is the key press that makes the window ask the probe again.
    // Which letter is typed does not matter.
    QTest::keyClick(window.EditLoginPassword, Qt::Key_A);
    EXPECT_FALSE(window.LblLoginPasswordCapsLockInfo->isVisible());
    capsLock = true;
    // The simulated key does not change the flag; it gives the window its reason to look, and the
    // flag set above decides the answer.
    QTest::keyClick(window.EditLoginPassword, Qt::Key_CapsLock);
    EXPECT_TRUE(window.LblLoginPasswordCapsLockInfo->isVisible());
    window.EditLoginID->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.EditLoginID->hasFocus(); }, 30000));
    // Caps Lock is still on at this point: the hint goes because the password edit has lost the
    // focus.
    EXPECT_FALSE(window.LblLoginPasswordCapsLockInfo->isVisible());

    window.ShowView(TMainView::Lock);
    window.EditLockRelease->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.EditLockRelease->hasFocus(); }, 30000));
    // The flag is still true from above, so the lock view's own hint appears as its edit takes the
    // focus.
    EXPECT_TRUE(window.LblLockPasswordCapsLockInfo->isVisible());
}

TEST_F(MainWindowTest, MenuItemsReachTheController) {
    // Pairs an action's object name with the one call it must make. An empty text means that the
    // action must exist but makes no call on the controller.
    const std::pair<const char*, QString> cases[] = {
        {"MuiOpen", "OnFormOpen(1,0)"},
        {"MuiRefresh", "RefreshMain"},
        {"MuiLock", "SetAppLock(1,0,,0)"},
        {"MuiLockSimple", "SetAppLockSimple(1)"},
        {"MuiLogout", "StopLoginAction(0,0)"},
        {"MuiSetting", "ShowSettingForm"},
        {"MuiMyProfile", "ShowMyProfile"},
        {"MuiAbout", "ShowAboutForm"},
        {"MuiShortcutKey", "ShowShortcutKeyForm"},
        {"MuiGoWeb", "GoWebSite"},
        {"MuiGoHelp", "GoHelpSite"},
        {"MuiGoNotice", "GoNemrixNoticeSite"},
        {"MuiExit", "TerminateApp MuiExit"},
        {"MuiGoAdmin", ""},
        {"MuiGoFaq", ""},
        {"MuiSelection_Copy", "MenuFrameCommand(3)"},
        {"MuiEditable_Undo", "MenuFrameCommand(0)"},
        {"MuiEditable_Paste", "MenuFrameCommand(4)"},
        {"MuiEditable_SelectAll", "MenuFrameCommand(6)"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        // trigger() runs the action without its menu being opened, so this test needs no shown
        // window.
        action->trigger();
        // An empty text has to become an empty list: QStringList{""} would hold one empty string
        // and never equal a list without calls.
        EXPECT_EQ(controller.Take(), expected.isEmpty() ? QStringList{} : QStringList{expected});
    }
    // The tray menu lets the controller choose its items each time it opens.
    QMetaObject::invokeMethod(window.PopupMenuTrayIcon, "aboutToShow");
    EXPECT_EQ(controller.Take(), QStringList{"TrayMenuPopup"});
    // actions() counts hidden entries too, so this number does not depend on the log-in state.
    EXPECT_EQ(window.PopupMenuTrayIcon->actions().size(), 21);
}

// Runs the real host against a window held in the global FrmNemrix. The host lives on the stack
// and outlasts the window, which the test deletes itself, clearing the global so that no later
// test finds a dangling pointer.
TEST(MainFormHost, TheTrayMenuFollowsTheLogInStateAndEscapeClosesTheLogInSide) {
    TMainFormHost host;
    FrmNemrix = new TFrmNemrix();
    FrmNemrix->SetController(&host);
    ASSERT_TRUE(windowtest::ShowAndWait(*FrmNemrix));
    // Raising the signal by name runs its handlers without popping up the menu, which would take
    // the mouse and keyboard. The items' visibility can then be read directly.
    QMetaObject::invokeMethod(FrmNemrix->PopupMenuTrayIcon, "aboutToShow");
    // Filled in menu order, so the comparison below checks the order of the entries as well as
    // which are hidden.
    QStringList hidden;
    for (QAction* action : FrmNemrix->PopupMenuTrayIcon->actions()) {
        if (!action->isVisible()) {
            hidden << action->objectName();
        }
    }
    // Logged out: only open, settings, file folder, about and exit stay.
    EXPECT_EQ(hidden,
              (QStringList{"MuiRefresh", "MuiLock", "MuiLockSimple", "MuiLogout", "MuiMyProfile",
                           "MuiGoAdmin", "MuiGoAdmin_Filebox", "MuiShortcutKey", "MuiLine2",
                           "MuiGoWeb", "MuiGoHelp", "MuiGoNotice", "MuiGoFaq", "MuiGoQna"}));
    // Opened from the open window's caption button (which marks the menu), "Open" is hidden;
    // from the tray again, it shows.
    QAction* open = FrmNemrix->PopupMenuTrayIcon->findChild<QAction*>("MuiOpen");
    ASSERT_NE(open, nullptr);
    // The mark holds for one opening: the next aboutToShow, raised without setting it again, has
    // to bring "Open" back.
    FrmNemrix->PopupMenuTrayIcon->setProperty("fromSkin", 1);
    QMetaObject::invokeMethod(FrmNemrix->PopupMenuTrayIcon, "aboutToShow");
    EXPECT_FALSE(open->isVisible());
    QMetaObject::invokeMethod(FrmNemrix->PopupMenuTrayIcon, "aboutToShow");
    EXPECT_TRUE(open->isVisible());

    FrmNemrix->ShowView(TMainView::Main);
    QTest::keyClick(FrmNemrix, Qt::Key_Escape);
    // In the main view Escape must leave the window open; the same key closes it below, once the
    // log-in view is shown.
    EXPECT_TRUE(FrmNemrix->isVisible());
    FrmNemrix->ShowView(TMainView::Login);
    QTest::keyClick(FrmNemrix, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return !FrmNemrix->isVisible(); }, 30000));
    delete FrmNemrix;
    FrmNemrix = nullptr;
}

// The lock counts only when logged on: lsLoggedOn gives Main, or Lock when locked, while
// lsLoggedOut and lsLoggingIn keep Login and Logging even with the lock set.
TEST(MainViewFor, LogInStatesAndTheLockChooseTheView) {
    struct Case {
        TLoginState state;
        bool locked;
        TMainView view;
    };
    const Case cases[] = {
        {lsLoggedOut, false, TMainView::Login},       {lsLogin, false, TMainView::Login},
        {lsLoginCheck, false, TMainView::Logging},    {lsLoggingIn, false, TMainView::Logging},
        {lsAuthenticated, false, TMainView::Logging}, {lsLoggedOn, false, TMainView::Main},
        {lsLoggedOn, true, TMainView::Lock},          {lsLoggedOut, true, TMainView::Login},
        {lsLoggingIn, true, TMainView::Logging},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainViewFor(c.state, c.locked), c.view) << int(c.state) << c.locked;
    }
}

// The window is made hidden: its log-in page is laid out (its texts measured, their fonts
// loaded) only as the window first shows, so that this work follows the start of the loop.
TEST_F(MainWindowTest, TheLogInPageIsLaidOutAsTheWindowFirstShows) {
    const auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("PcBase"));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(pages->currentWidget(), nullptr);
    // A layout's geometry stays null until it first lays its widgets out.
    const QLayout* side = pages->parentWidget()->layout();
    const QLayout* page = pages->currentWidget()->layout();
    EXPECT_TRUE(side->geometry().isNull()) << side->geometry().width();
    EXPECT_TRUE(page->geometry().isNull()) << page->geometry().width();
    // The controller shows the log-in panel of the user's kind before the window shows.
    window.ShowLoginKind(false);
    EXPECT_TRUE(window.PnlLoginNormal->layout()->geometry().isNull())
        << window.PnlLoginNormal->layout()->geometry().width();
    // Work held for the first show (the notice browser) waits for it, and runs once.
    int heldRuns = 0;
    window.WhenFirstShown([&] { ++heldRuns; });
    // Lets the event loop take a turn while the window is hidden, to show that the held work waits
    // for the window and not merely for the next events.
    QCoreApplication::processEvents();
    EXPECT_EQ(heldRuns, 0);

    ASSERT_TRUE(windowtest::ShowAndWait(window));
    EXPECT_FALSE(page->geometry().isNull());
    // Hiding and showing again must not run the held work a second time, so the count stays at 1.
    window.hide();
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    EXPECT_EQ(heldRuns, 1);
    int lateRuns = 0;
    // Once the window has been shown there is nothing left to wait for: the work runs inside this
    // very call, and the count is read straight after it.
    window.WhenFirstShown([&] { ++lateRuns; });
    EXPECT_EQ(lateRuns, 1);
    const QRect edit(window.EditLoginID->mapTo(&window, QPoint(0, 0)), window.EditLoginID->size());
    // Qt gives a child widget that no layout has touched a width of 100, so a greater width shows
    // that the edit really was laid out.
    EXPECT_GT(edit.width(), 100);
    EXPECT_TRUE(window.rect().contains(edit)) << edit.x() << "," << edit.y();
    EXPECT_TRUE(window.rect().contains(
        QRect(window.LblBtnLogin->mapTo(&window, QPoint(0, 0)), window.LblBtnLogin->size())));
}

TEST_F(MainWindowTest, ARealWindowOfThePartsSizeWithItsFourViews) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    ASSERT_TRUE(windowtest::WaitActive(window));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.size(), QSize(400, 770));
    EXPECT_EQ(window.minimumSize(), QSize(375, 550));
    EXPECT_EQ(window.DirectName(), "app-main:0");
    EXPECT_EQ(TFrmNemrix::GetUnicodeClassName(), "TFrmNemrix.UnicodeClass");

    // The main side with a browser stand-in and the bottom page.
    auto* browser = new QLabel(QStringLiteral("web application"));
    browser->setAutoFillBackground(true);
    browser->setStyleSheet(QStringLiteral("background: #e8f0ff;"));
    window.SetMainBrowserView(browser);
    auto* bottom = new QLabel(QStringLiteral("mainbottom"));
    window.ShowView(TMainView::Main);
    window.PnlMainInfoNotice->show();
    window.ShowMainBottom(bottom);
    QTest::qWait(200);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(bottom->isVisible());
    // The panel becomes the page's parent and so owns it; the test must not delete the label.
    EXPECT_EQ(bottom->parentWidget(), window.PnlMainContentsBottom);
    EXPECT_TRUE(window.LblChromiumMainBottom->isVisible());
    EXPECT_GE(window.PnlMainContentsBottom->height(), 100);
    // Dragged as far as it goes, the panel leaves the main browser its room.
    window.SplitterMainContentsBottom->setSizes({0, 5000});
    // 5000 is far more than there is, so the splitter has to cap it. The cap comes from the
    // window's minimum height, not its present 770: 550 - 181 = 369.
    EXPECT_EQ(window.PnlMainContentsBottom->height(), window.minimumHeight() - 181);

    window.EditLoginCompanyCode->setText("ACME");
    window.EditLoginID->setText("kim");
    window.EditLoginPassword->setText("secret");
    window.LblLockReleaseID->setText("kim");
    const std::pair<TMainView, const char*> views[] = {{TMainView::Login, "login"},
                                                       {TMainView::Logging, "logging-in"},
                                                       {TMainView::Lock, "lock"},
                                                       {TMainView::Main, "main"}};
    for (const auto& [view, name] : views) {
        SCOPED_TRACE(name);
        window.ShowView(view);
        EXPECT_EQ(window.CurrentView(), view);
        QTest::qWait(150);
        const QImage picture = windowtest::Grab(window);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(windowtest::ScreenshotPath(QStringLiteral("client/main-window-") +
                                                            QString::fromLatin1(name))));
        if (view == TMainView::Login) {
            // The log-in button is drawn in its colour where a person sees it.
            const QPoint centre =
                window.LblBtnLogin->mapTo(&window, window.LblBtnLogin->rect().topLeft()) +
                QPoint(4, 4);
            // Despite its name, the point lies 4 pixels in from the label's top left corner, which
            // keeps the sample off the text in the middle and reads the background.
            const QColor seen = picture.pixelColor(centre);
            // The colour expected is 86, 99, 111 in decimal. The tolerance of 2 lets red, for
            // instance, lie between 84 and 88.
            EXPECT_NEAR(seen.red(), 0x56, 2);
            EXPECT_NEAR(seen.green(), 0x63, 2);
            EXPECT_NEAR(seen.blue(), 0x6f, 2);
        }
    }
    window.ShowLoginNotice(false);
    EXPECT_FALSE(window.PnlLoginNotice->isVisible());
}

// Zoomed, the window and its log-in view grow together: sizes, fonts and the notice panel.
TEST_F(MainWindowTest, AZoomGrowsTheWindowWithItsLogInView) {
    ASSERT_TRUE(windowtest::ShowAndWait(window));
    const double points = window.EditLoginID->font().pointSizeF();
    // SetZoom() takes its percentage from this shared setting. It is put back right after the
    // call, while the window goes on at its own 125 percent.
    MyInfo.ZoomLevel = 125;
    window.SetZoom();
    MyInfo.ZoomLevel = 100;
    QTest::qWait(150);
    EXPECT_EQ(window.ZoomPercent(), 125);
    // Halves round up: 770 × 1.25 = 962.5 becomes 963. In the minimum size below, 375 × 1.25 =
    // 468.75 becomes 469 and 550 × 1.25 = 687.5 becomes 688.
    EXPECT_EQ(window.height(), 963);
    EXPECT_GE(window.width(), 500);
    EXPECT_EQ(window.minimumSize(), QSize(469, 688));
    EXPECT_DOUBLE_EQ(window.EditLoginID->font().pointSizeF(), points * 1.25);
    EXPECT_EQ(window.PnlLoginNotice->size(), QSize(295, 138));
    const QImage picture = windowtest::Grab(window);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(windowtest::ScreenshotPath("client/main-window-login-zoomed")));
}

}  // namespace

// The settings step is passed as a callback, so XvfbTestMain decides when it runs; its result
// becomes the exit code.
int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
