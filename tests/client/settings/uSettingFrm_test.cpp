// The settings window on a real display, driven by the display's own pointer and keyboard
// (xdotool): controls changed by clicks, "확인" writes the hive and the client's settings, "취소"
// and Escape write nothing. Pictures of every tab, logged on and logged out.

#include "uSettingFrm.h"

#include "GlobalHotkeys.h"
#include "LanguageFile.h"
#include "Process.h"
#include "Registry.h"
#include "WindowTestSupport.h"
#include "uGlobal.h"
#include "uMButtonImage.h"
#include "uMain.h"
#include "uSettingSave.h"
#include "uToastAnimation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace reg = platform::registry;
using namespace std::chrono_literals;

// Names the user's own subkey in the hive. LogOn gives it to the client and Stored reads below it,
// so both must use this one constant.
const QString UserKey = QStringLiteral("5e771ng5");

// The file that main names to the client for logging message boxes. The process id keeps test runs
// going on at the same time apart.
std::string BoxLog() {
    return std::filesystem::temp_directory_path() /
           ("nemrix-setting-boxes-" + std::to_string(::getpid()) + ".txt");
}

// Gives the whole log, or an empty text while no file exists. Tests note its size before an action
// and search only what follows, so that boxes from earlier steps do not count.
QString Boxes() {
    QFile file(QString::fromStdString(BoxLog()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs xdotool on the test's display.
bool XDo(const QStringList& arguments) {
    platform::process::StartOptions options(
        QStandardPaths::findExecutable("xdotool").toStdString());
    for (const QString& argument : arguments)
        options.args.push_back(argument.toStdString());
    // A run that does not finish within 20 seconds or ends with a non-zero code counts as failed.
    const auto done = platform::process::run(options, 20s);
    // xdotool ending does not mean that the window has handled the input; this wait runs the event
    // loop so that callers see the result.
    QTest::qWait(150);
    return done && done->exitCode == 0;
}

// The click goes to whatever lies at the widget's centre on the screen, so the widget must be
// visible and uncovered. With --sync, xdotool waits for the pointer to arrive before it presses
// button 1, the left one.
bool Click(const QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return XDo(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Opens the combo's list with a click and clicks the entry that shows text.
bool Choose(QComboBox* combo, const QString& text) {
    if (!Click(combo) || !QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, 5000))
        return false;
    // The list takes no release that comes as quickly as a double click's.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // findText matches the whole text exactly, including case, and gives -1 for an entry the combo
    // does not have.
    const int row = combo->findText(text);
    if (row < 0)
        return false;
    QAbstractItemView* list = combo->view();
    // visualRect is relative to the viewport, so an entry further down must be scrolled into view
    // first or the click would land outside the list.
    list->scrollTo(list->model()->index(row, 0));
    QTest::qWait(100);
    const QRect item = list->visualRect(list->model()->index(row, 0));
    // Near the entry's left end: its text, inside however narrow the list is.
    const QPoint at = list->viewport()->mapToGlobal(QPoint(item.left() + 8, item.center().y()));
    // The click alone proves nothing; success means that the combo's current entry has become the
    // chosen one.
    return XDo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
                "1"}) &&
           QTest::qWaitFor([combo, row] { return combo->currentIndex() == row; }, 3000);
}

// Gives nothing both when the key is missing and when the value is, so comparing with 0 fails for
// a value that was never written. The user scope adds the user's subkey: Software\Zephlor\User
// followed by UserKey.
std::optional<quint32> Stored(TSettingScope scope, const char* name) {
    std::string path = "Software\\Zephlor\\User";
    if (scope == TSettingScope::User)
        path += "\\" + UserKey.toStdString();
    const auto key = reg::Key::open(reg::Root::CurrentUser, path, false);
    return key ? key->readDword(name) : std::nullopt;
}

// Replaces all of MyInfo, so no setting taken over in an earlier test survives. It must run before
// the window is created or changed settings are put in, as it would wipe them.
void LogOn(bool on) {
    MyInfo = TMyInfo{};
    MyInfo.ReceivedFileFolder = QDir::homePath() + QStringLiteral("/received");
    if (!on)
        return;
    MyInfo.LoginState = lsLoggedOn;
    MyInfo.EncUserUUID = UserKey;
    // These switches make the user's optional tabs and boxes available; the note test turns
    // GpsMobileUse back to "N" to see its note disappear.
    MyInfo.GpsMemoUse = MyInfo.GpsMobileUse = MyInfo.AuthPcYN = MyInfo.AuthMobileYN = "Y";
    MyInfo.GpsAlarmEx01Use = MyInfo.GpsAlarmEx03Use = MyInfo.GpsAlarmEx05Use = "Y";
}

// Tests open the window with Open, find its controls by name with Get, and work them with real
// clicks. The fixture keeps no pointer to the window; the cleanup asks TFrmSetting::Current() for
// whichever one is still open.
class SettingWindow : public testing::Test {
protected:
    // A test that failed half-way leaves no window and no controller to the next.
    void TearDown() override { StopController(); }

    // The client controller the window calls for the zoom's restart and the hot keys.
    void StartController() { Main = new TMain(); }
    // The window goes first because it calls the controller. Main is set to null, so the second
    // call from TearDown, after a test has already stopped the controller, finds nothing left to
    // delete.
    void StopController() {
        delete TFrmSetting::Current();
        delete Main;
        Main = nullptr;
    }

    // The log-on state is set before the window is shown. Real pointer and key input reaches the
    // window only once it is on the screen and active, hence the three waits. They only record a
    // failure and do not end the test.
    TFrmSetting* Open(bool loggedOn) {
        LogOn(loggedOn);
        // Waiting runs the event loop, in which the window could be destroyed; the guarded pointer
        // then turns null and ends the wait as a failure.
        QPointer<TFrmSetting> form = TFrmSetting::ShowSettingForm(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form && form->isVisible(); }, 5000));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form, 5000));
        EXPECT_TRUE(windowtest::WaitActive(*form));
        return form;
    }

    // An unknown name and a control of another type both give null, after recording a failure
    // under the control's name.
    template <class Widget>
    Widget* Get(TFrmSetting* form, const char* name) {
        auto* widget = qobject_cast<Widget*>(form->Control(QLatin1String(name)));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The guarded pointer turns null when the window is destroyed, not when it is merely hidden,
    // so true means that it is really gone. The caller's form pointer must not be used after that.
    bool CloseBy(TFrmSetting* form, const char* button) {
        QPointer<TFrmSetting> watched = form;
        auto* pushed = form->findChild<QPushButton*>(QLatin1String(button));
        return pushed && Click(pushed) && QTest::qWaitFor([&] { return watched.isNull(); }, 5000);
    }
};

// One row a control: the tab it is on, what the user does, the hive value it lands in and the
// setting the client acts on.
TEST_F(SettingWindow, ConfirmSavesWhatWasChangedByHandAndTheClientTakesIt) {
    // The function in taken looks at the client's live settings and is called only after the
    // window has closed. A null hiveValue skips the hive check in the loop.
    struct Case {
        int tab;
        const char* control;
        const char* choose;  // a combo's entry; none: a click on the box
        TSettingScope scope;
        const char* hiveValue;
        quint32 stored;
        std::function<bool()> taken;
    };
    // The stored numbers assume the state a fresh user starts with: boxes expected as 1 begin
    // unticked, those expected as 0 begin ticked. The last two rows also check a neighbouring
    // setting, so that a change spilling over to it is noticed.
    const Case cases[] = {
        {stBasic, "ChkHideForm", nullptr, TSettingScope::Common, "HideForm", 1,
         [] { return MyInfo.HideForm; }},
        {stBasic, "ChkTerminateOnClose", nullptr, TSettingScope::Common, "TerminateOnCloseButton",
         1, [] { return MyInfo.TerminateOnCloseButton; }},
        {stBasic, "ChkDirectDownload", nullptr, TSettingScope::Common, "IsDirectFileDownload", 1,
         [] { return MyInfo.IsDirectFileDownload; }},
        {stNotify, "CbNotifyPopupTime", "8초 간", TSettingScope::User, "NotifyPopupTime", 8,
         [] {
             // The next toast waits the new time once it has grown.
             TToastAnimation toast(TToastStyle::Growing, {0, 0, 800, 600}, {100, 20},
                                   MyInfo.NotifyPopupTime);
             toast.Start();
             // Ticks the toast through its growing phase, at most 100 times so that a toast that
             // never gets there cannot hang the test. In the waiting phase the interval is the
             // chosen time in milliseconds: 8 seconds give 8000.
             for (int i = 0; i < 100 && toast.Phase() != TToastPhase::Waiting; ++i)
                 toast.Tick();
             return toast.Timer().IntervalMs == 8000;
         }},
        {stNotify, "CbNotifyType", "알림창", TSettingScope::User, "NotifyType", 1,
         [] { return MyInfo.NotifyType == 1; }},
        {stNotify, "CbAwayIdle", "30분 후", TSettingScope::User, "NotifyMobileIdleTime", 30,
         [] { return MyInfo.NotifyMobileIdleTime == 30; }},
        {stNotify, "CbLockIdle", "5분 후", TSettingScope::User, "AutoLockIdleTime", 5,
         [] { return MyInfo.AutoLockIdleTime == 5; }},
        {stTalk, "CbTalkView", "표시하지 않음", TSettingScope::User, "TalkViewPopup", 2,
         [] { return MyInfo.TalkViewPopup == 2; }},
        {stNote, "ChkNoteViewOK", nullptr, TSettingScope::User, "UseNotifyNoteViewOK", 0,
         [] { return !MyInfo.UseNotifyNoteViewOK; }},
        {stMemo, "ChkMemoReply", nullptr, TSettingScope::User, "UseNotifyMemoReply", 0,
         [] { return !MyInfo.UseNotifyMemoReply; }},
        {stWork, "ChkAlarmEx03", nullptr, TSettingScope::User, "UseNotifyAlarmEx03", 0,
         [] { return !MyInfo.UseNotifyAlarmEx03 && MyInfo.UseNotifyAlarmEx05; }},
        {stOther, "ChkHotkeyOpen", nullptr, TSettingScope::User, nullptr, 0,
         [] { return !MyInfo.HK_AppOpen && MyInfo.HK_AppLock; }},
    };
    TFrmSetting* form = Open(true);
    ASSERT_NE(form, nullptr);
    // All changes are made in one window before anything is saved, so a single "확인" has to carry
    // values from every tab touched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // A control can be clicked only while its page is in front, so the tab comes first.
        ASSERT_TRUE(Click(form->TabLabel(c.tab)));
        ASSERT_EQ(form->CurrentPage(), c.tab);
        if (c.choose) {
            ASSERT_TRUE(Choose(Get<QComboBox>(form, c.control), QString::fromUtf8(c.choose)));
        } else {
            auto* box = Get<QCheckBox>(form, c.control);
            // Comparing with the earlier state shows that the click reached the box, whichever way
            // it started.
            const bool was = box->isChecked();
            ASSERT_TRUE(Click(box));
            ASSERT_NE(box->isChecked(), was);
        }
    }
    // Autostart is not in the table because its result is a desktop file instead of a number in
    // the hive.
    ASSERT_TRUE(Click(form->TabLabel(stBasic)));
    ASSERT_TRUE(Click(Get<QCheckBox>(form, "ChkAutoRun")));
    ASSERT_TRUE(CloseBy(form, "BtnOK"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        if (c.hiveValue) {
            EXPECT_EQ(Stored(c.scope, c.hiveValue), c.stored);
        }
        EXPECT_TRUE(c.taken());
    }
    // The hot key's value is read from the common scope, so it is checked here and not through its
    // row. A missing value would fail, as it is not equal to 0.
    EXPECT_EQ(Stored(TSettingScope::Common, "HK_AppOpen"), 0u);
    EXPECT_TRUE(
        QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/Zephlor.desktop"));
    // LogOn only names this folder and the test never creates it, so its existence is the client's
    // doing.
    EXPECT_TRUE(QFileInfo(MyInfo.ReceivedFileFolder).isDir());
}

// Each way of closing is tried after changing one common and one user value, so a write to either
// scope would show.
TEST_F(SettingWindow, CancelEscapeAndTheCloseButtonWriteNothing) {
    TFrmSetting* first = Open(true);
    ASSERT_NE(first, nullptr);
    // Confirming once first puts real values into the hive; without them the comparisons below
    // would only compare missing with missing.
    ASSERT_TRUE(CloseBy(first, "BtnOK"));
    const auto hideForm = Stored(TSettingScope::Common, "HideForm");
    const auto notifyType = Stored(TSettingScope::User, "NotifyType");
    ASSERT_TRUE(hideForm && notifyType);

    const std::function<bool(TFrmSetting*)> closes[] = {
        [this](TFrmSetting* form) { return CloseBy(form, "BtnCancel"); },
        [](TFrmSetting* form) {
            QPointer<TFrmSetting> watched = form;
            // The key goes to the active window, which is why Open waits for activation.
            return XDo({"key", "Escape"}) &&
                   QTest::qWaitFor([&] { return watched.isNull(); }, 5000);
        },
        [](TFrmSetting* form) {
            QPointer<TFrmSetting> watched = form;
            return Click(form->CaptionButton(TSkinHit::Close)) &&
                   QTest::qWaitFor([&] { return watched.isNull(); }, 5000);
        },
    };
    // Every round opens a new window, since the one before was destroyed by its close.
    for (const auto& close : closes) {
        TFrmSetting* form = Open(true);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(Click(Get<QCheckBox>(form, "ChkHideForm")));
        ASSERT_TRUE(Click(form->TabLabel(stNotify)));
        ASSERT_TRUE(Choose(Get<QComboBox>(form, "CbNotifyType"), "소리알림"));
        ASSERT_TRUE(close(form));
        EXPECT_EQ(Stored(TSettingScope::Common, "HideForm"), hideForm);
        EXPECT_EQ(Stored(TSettingScope::User, "NotifyType"), notifyType);
    }
}

// While a window is open, another request must return that same one; once it is closed, Current()
// must forget it instead of keeping a dangling pointer.
TEST_F(SettingWindow, OneWindowHoweverOftenItIsAskedFor) {
    TFrmSetting* form = Open(false);
    EXPECT_EQ(TFrmSetting::ShowSettingForm(nullptr), form);
    EXPECT_EQ(TFrmSetting::Current(), form);
    ASSERT_TRUE(CloseBy(form, "BtnCancel"));
    EXPECT_EQ(TFrmSetting::Current(), nullptr);
}

// Logged out only the basic, connection and other tabs answer; "확인" keeps the user's values.
TEST_F(SettingWindow, LoggedOutTheUsersTabsDoNotAnswer) {
    TFrmSetting* form = Open(false);
    // Moving to a tab that does answer gives a known page; the click on the notify tab must then
    // leave it unchanged.
    ASSERT_TRUE(Click(form->TabLabel(stOther)));
    EXPECT_EQ(form->CurrentPage(), stOther);
    ASSERT_TRUE(Click(form->TabLabel(stNotify)));
    EXPECT_EQ(form->CurrentPage(), stOther);
    // These are hidden altogether, so they are checked for visibility and not clicked.
    EXPECT_FALSE(form->TabLabel(stMemo)->isVisible());
    EXPECT_FALSE(form->TabLabel(stWork)->isVisible());
    EXPECT_FALSE(Get<QPushButton>(form, "BtnListDevice")->isVisible());
    ASSERT_TRUE(CloseBy(form, "BtnOK"));
}

// Choosing a zoom asks for the restart at once; with OK the new zoom is stored, the client ends
// and its launcher is started to bring it back.
TEST_F(SettingWindow, AZoomChoiceAsksForTheRestart) {
    QTemporaryDir install;
    const QString launcher = install.filePath("launcher");
    QFile script(launcher);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$@\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The path needs its closing slash, as the launcher's name is appended to it.
    AppInfo.ExePath = install.path() + u'/';
    // Choosing a zoom calls the controller to restart the client, so it must exist before the
    // window is used.
    StartController();

    TFrmSetting* form = Open(false);
    const qsizetype before = Boxes().size();
    // No "확인" follows: the choice itself must store the zoom and begin the restart.
    ASSERT_TRUE(Choose(Get<QComboBox>(form, "CbZoom"), "125%"));
    EXPECT_TRUE(Boxes().mid(before).contains("화면 배율을 적용하시겠습니까?"));
    EXPECT_EQ(MyInfo.ZoomLevel, 125);
    EXPECT_EQ(Stored(TSettingScope::Common, "ZoomLevel"), 125u);
    EXPECT_TRUE(Main->IsTerminating());
    // Ends the client's part of the restart and removes the window too. The launcher's trace is
    // looked for only after that, for up to 10 seconds, as it runs as a process of its own.
    StopController();
    QFile started(launcher + ".args");
    EXPECT_TRUE(QTest::qWaitFor([&] { return started.exists(); }, 10000));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // echo adds the line break, so this is exactly one argument.
    EXPECT_EQ(started.readAll(), "/restart\n");
    // The setting is global and would otherwise point later tests to a folder that is removed with
    // this test.
    AppInfo.ExePath.clear();
}

// Unticking a hot key lets go of its key at "확인": another program can take Alt+1 then.
TEST_F(SettingWindow, AHotKeyTurnedOffIsReleased) {
    StartController();
    TFrmSetting* form = Open(true);
    // Called after Open, because LogOn has by then put the user's fresh hot key settings in place.
    Main->SetHotkey(false);
    std::string error;
    // A second registrar plays the other program: the display refuses it a key combination that
    // another client already holds.
    const auto other = platform::hotkeys::makeX11GlobalHotkeys(error);
    ASSERT_TRUE(other) << error;
    // Alt+1 must be taken beforehand, or getting it later would prove nothing.
    EXPECT_FALSE(other->add(1, platform::hotkeys::Alt, '1', error));

    ASSERT_TRUE(Click(form->TabLabel(stOther)));
    ASSERT_TRUE(Click(Get<QCheckBox>(form, "ChkHotkeyOpen")));
    ASSERT_TRUE(CloseBy(form, "BtnOK"));
    EXPECT_TRUE(other->add(1, platform::hotkeys::Alt, '1', error)) << error;
    // Alt+2 is still refused, which shows that only the unticked key was given up.
    EXPECT_FALSE(other->add(2, platform::hotkeys::Alt, '2', error));
    StopController();
}

// On X a wheel step down is a click of button 5, sent here over the middle of the page.
TEST_F(SettingWindow, TheWheelScrollsALongPage) {
    TFrmSetting* form = Open(true);
    ASSERT_TRUE(Click(form->TabLabel(stOther)));
    auto* page = qobject_cast<QScrollArea*>(form->findChild<QStackedWidget*>()->currentWidget());
    ASSERT_NE(page, nullptr);
    QScrollBar* bar = page->verticalScrollBar();
    // A page that fits its window has a maximum of 0 and could not move, so the test would have
    // nothing to show.
    ASSERT_GT(bar->maximum(), 0) << "the page does not need to scroll";
    const QPoint at = page->mapToGlobal(page->rect().center());
    ASSERT_TRUE(XDo(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "5"}));
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->value() > 0; }, 3000));
    ASSERT_TRUE(CloseBy(form, "BtnCancel"));
}

// Selects pages directly instead of clicking, because some tabs are hidden or do not answer when
// logged out. File names follow the pattern logged-on-tab0.
TEST_F(SettingWindow, PicturesOfEveryTab) {
    for (const bool loggedOn : {true, false}) {
        TFrmSetting* form = Open(loggedOn);
        for (int tab = 0; tab < SettingTabCount; ++tab) {
            form->SelectPage(tab);
            QTest::qWait(150);
            EXPECT_TRUE(windowtest::Grab(*form).save(
                windowtest::ScreenshotPath(QStringLiteral("client/settings/%1-tab%2")
                                               .arg(loggedOn ? "logged-on" : "logged-out")
                                               .arg(tab))));
        }
        ASSERT_TRUE(CloseBy(form, "BtnCancel"));
    }
}

// The buttons that act at once, each after its question (answered OK): the Internet check
// reports and stays; the window reset and the log-in record deletion clear their keys and close.
TEST_F(SettingWindow, TheButtonsThatActAtOnce) {
    // Both keys are filled first, so that finding them gone afterwards means the buttons deleted
    // them.
    reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\Form", true)
        ->writeBinary("PST_app-about", std::vector<std::uint8_t>(16, 1));
    reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\User", true)
        ->writeString("LID", "stored");
    // Holds the texts that must appear in the box log after the click, whether the window goes
    // away, and the hive key that must then be missing; null where no key is concerned.
    struct Case {
        const char* button;
        QStringList boxes;
        bool closes;
        const char* goneKey;
    };
    const Case cases[] = {
        {"BtnCheckInternet", {"인터넷에 연결되어"}, false, nullptr},
        {"BtnResetWindows",
         {"창 정보를 초기화하시겠습니까?", "창 정보가 초기화되었습니다."},
         true,
         "Software\\Zephlor\\Form"},
        {"BtnClearLogin",
         {"모든 로그인 기록을 삭제하시겠습니까?\r\n기록 삭제를 위해 메신저를 로그아웃합니다.",
          "로그인 정보가 삭제되었습니다."},
         true,
         "Software\\Zephlor\\User"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The Internet check leaves its window open, so the next round gets that same window back
        // from Open.
        QPointer<TFrmSetting> form = Open(true);
        ASSERT_TRUE(Click(form->TabLabel(
            QLatin1String(c.button) == "BtnCheckInternet" ? stConnection : stOther)));
        const qsizetype before = Boxes().size();
        ASSERT_TRUE(Click(Get<QPushButton>(form, c.button)));
        for (const QString& box : c.boxes)
            EXPECT_TRUE(Boxes().mid(before).contains(box)) << Boxes().mid(before).toStdString();
        // For a button that must not close the window, the wait runs its full 3 seconds and
        // returns false, which is the expected value.
        EXPECT_EQ(QTest::qWaitFor([&] { return form.isNull(); }, 3000), c.closes);
        if (c.goneKey) {
            // Checked only after the window has gone, so a value written back while closing would
            // be noticed. The key itself must be missing, not just emptied.
            EXPECT_FALSE(reg::Key::exists(reg::Root::CurrentUser, c.goneKey));
        }
    }

    // The log folder goes to the desktop's opener (here one that records what it was given).
    QTemporaryDir bin;
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho \"$@\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Putting the folder in front makes the recording opener win over an installed one. The old
    // value is kept and set back at the end, as PATH belongs to the whole process.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    AppInfo.DocumentsPath = QDir::homePath() + QStringLiteral("/Documents/");
    AppInfo.LogSubFolder = QStringLiteral("Zephlor/log/nemrix/");
    // Both parts end with a slash and join into one path; the folder is created here so that there
    // is something to open.
    QDir().mkpath(AppInfo.DocumentsPath + AppInfo.LogSubFolder);
    QPointer<TFrmSetting> form = Open(true);
    ASSERT_TRUE(Click(form->TabLabel(stOther)));
    ASSERT_TRUE(Click(Get<QPushButton>(form, "BtnOpenLogFolder")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 3000));
    QFile opened(bin.filePath("xdg-open.args"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.exists(); }, 10000));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // Trimming removes echo's line break, and cleaning both sides makes a trailing slash
    // irrelevant.
    EXPECT_EQ(QDir::cleanPath(QString::fromUtf8(opened.readAll()).trimmed()),
              QDir::cleanPath(AppInfo.DocumentsPath + AppInfo.LogSubFolder));
    qputenv("PATH", path);
}

// The note below the auto-away choice: a language file's text 1477 shows there for a user whose
// company uses the mobile version; without that text, or with the other wording, there is none.
TEST_F(SettingWindow, TheLanguageFilesNoteShowsBelowTheAutoAwayChoice) {
    // Finds the label anew in whichever window it is given, since each window has its own and
    // takes it along when it closes.
    const auto note = [](TFrmSetting* form) {
        return form->findChild<QLabel*>(QStringLiteral("LblAwayIdleInfo"));
    };
    TFrmSetting* form = Open(true);
    form->SelectPage(stNotify);
    // The label exists even without a text; it is only hidden.
    ASSERT_NE(note(form), nullptr);
    EXPECT_FALSE(note(form)->isVisible());
    ASSERT_TRUE(CloseBy(form, "BtnCancel"));

    QTemporaryDir folder;
    // Loaded while no window is open, so the next one is built with the new text.
    ASSERT_TRUE(LoadLanguageFile(
        folder, "IDS_STRING_1477=* 모바일 알림은 모바일 앱을 사용하는 경우에만 전달됩니다.\r\n"));
    form = Open(true);
    form->SelectPage(stNotify);
    QTest::qWait(150);
    ASSERT_TRUE(note(form)->isVisible());
    EXPECT_EQ(note(form)->text(), u"* 모바일 알림은 모바일 앱을 사용하는 경우에만 전달됩니다.");
    auto* away = Get<QComboBox>(form, "CbAwayIdle");
    // Both positions are mapped to the window, as y values relative to different parents could not
    // be compared; the larger one lies lower.
    EXPECT_GT(note(form)->mapTo(form, QPoint()).y(), away->mapTo(form, QPoint()).y());
    EXPECT_TRUE(windowtest::Grab(*form).save(
        windowtest::ScreenshotPath(QStringLiteral("client/settings/auto-away-note"))));
    ASSERT_TRUE(CloseBy(form, "BtnCancel"));

    // Open cannot be used here: it calls LogOn, which would set GpsMobileUse back to "Y" before
    // the window is shown.
    LogOn(true);
    MyInfo.GpsMobileUse = "N";
    form = TFrmSetting::ShowSettingForm(nullptr);
    form->SelectPage(stNotify);
    EXPECT_FALSE(note(form)->isVisible());
    delete form;
}

}  // namespace

// The setup gives the tests their own settings, so that writing and deleting hive keys does not
// touch the user's, and names the box log that Boxes reads. The final 1 replaces a value inherited
// from the environment.
int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        windowtest::UsePrivateSettings();
        ::setenv("NEMRIX_MESSAGE_BOX_LOG", BoxLog().c_str(), 1);
    });
}
