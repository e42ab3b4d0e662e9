// The registry of open windows: lookups and group actions over real window objects.
#include "uFrmBase.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

namespace {

// Q_OBJECT gives the subclass a class name of its own at run time, so the registry can tell it
// from a plain TFrmBase by name. Because the class lives in a .cpp file, the .moc include at the
// end of the file has to stay.
class TFrmChatTest : public TFrmBase {
    Q_OBJECT
public:
    using TFrmBase::TFrmBase;
};

// A browser stand-in: only its widget's identity matters to the registry.
class TStubBrowser : public THostedBrowser {
public:
    // Created without a parent and not deleted by the stub: hosting puts it under the window's
    // panel, and Qt deletes children with their parent.
    TStubBrowser() : FView(new QWidget) {}
    QWidget* View() const override { return FView; }
    void SetZoomPercent(int) override {}
    void RunScript(const QString&) override {}
    void RequestClose() override {}

private:
    // Turns null when the panel takes the widget down with it, so View() then gives nullptr, not a
    // dangling pointer.
    QPointer<QWidget> FView;
};

// The form key is the part before the first colon: "chat:7" gives "chat", while "app-about" has no
// colon and is used whole.
WindowOptions Named(const QString& direct, bool registered = true) {
    WindowOptions o;
    o.FormKeyName = direct.section(u':', 0, 0);
    o.DirectName = direct;
    o.Registered = registered;
    o.Width = 300;
    o.Height = 200;
    return o;
}

class OpenFormsTest : public ::testing::Test {
protected:
    // The tests create their windows with new and mostly leave them open, so what is still
    // registered is deleted here. MyInfo is global: a lock, zoom level or colour scheme left in it
    // would reach the next test.
    void TearDown() override {
        for (TFrmBase* form : TFrmBase::OpenForms())
            delete form;
        MyInfo = TMyInfo{};
    }
};

TEST_F(OpenFormsTest, DirectNamesFindTheNewestAndNeverTheMainWindow) {
    auto* older = new TFrmBase(Named("chat:7"), nullptr);
    auto* newer = new TFrmBase(Named("chat:7"), nullptr);
    new TFrmBase(Named("app-main:0"), nullptr);
    new TFrmBase(Named("chat:9", false), nullptr);
    // Second result of the lookup: it tells "this name means the main window" apart from "no such
    // window", as both return nullptr.
    bool isMain = false;
    EXPECT_EQ(TFrmBase::FindFormByDirectName("chat:7", isMain), newer);
    EXPECT_FALSE(isMain);
    // Both names stand for the main window. The first belongs to a window opened above, and even
    // so the lookup hands out nullptr and only sets isMain.
    for (const char* main : {"app-main:0", "NEMRIX"}) {
        EXPECT_EQ(TFrmBase::FindFormByDirectName(main, isMain), nullptr);
        EXPECT_TRUE(isMain);
    }
    EXPECT_EQ(TFrmBase::FindFormByDirectName("chat:9", isMain), nullptr);  // not registered
    // Deleting a window takes it out of the lookup, so the older one with the same name is found
    // again.
    delete newer;
    EXPECT_EQ(TFrmBase::FindFormByDirectName("chat:7", isMain), older);
}

TEST_F(OpenFormsTest, FindsAWindowByItsBrowser) {
    auto* plain = new TFrmBase(Named("app-about"), nullptr);
    auto* view = new TFrmChatTest(Named("chat:1"), nullptr);
    view->HostBrowser(std::make_unique<TStubBrowser>(), true);
    QWidget* browser = view->BrowserView();
    // An empty class name accepts a window of any class. A given name must be the window's own
    // class: "TFrmBase" does not find the derived TFrmChatTest.
    EXPECT_EQ(TFrmBase::FindFormByBrowserHWnd(QString(), browser), view);
    EXPECT_EQ(TFrmBase::FindFormByBrowserHWnd("TFrmBase", browser), nullptr);
    EXPECT_EQ(TFrmBase::FindDirectNameByBrowserHWnd(QString(), browser), "chat:1");
    // plain hosts no browser, so a null browser must not be taken as a match for it.
    EXPECT_EQ(TFrmBase::FindFormByBrowserHWnd(QString(), nullptr), nullptr);
    // winId() creates the native window on demand, so the lookup works although plain was never
    // shown.
    EXPECT_EQ(TFrmBase::FindFormByHWnd(QString(), plain->winId()), plain);
    EXPECT_EQ(TFrmBase::FindFormByHWnd(QString(), 0), nullptr);
    EXPECT_EQ(browser->parentWidget(), view->PanelBase());
}

TEST_F(OpenFormsTest, CloseWindowAllClosesOneClassEvenWhenWindowsGoAwayOnClose) {
    QList<QPointer<TFrmBase>> chats;
    for (int i = 0; i < 3; ++i) {
        auto* chat = new TFrmChatTest(Named(QStringLiteral("chat:%1").arg(i)), nullptr);
        // Closing such a window only posts its deletion, so the windows are closed but still alive
        // while CloseWindowAll goes through them.
        chat->setAttribute(Qt::WA_DeleteOnClose);
        chat->show();
        chats.append(chat);
    }
    auto* other = new TFrmBase(Named("app-about"), nullptr);
    other->show();
    EXPECT_EQ(TFrmBase::CloseWindowAll("TFrmChatTest"), 3);
    // No event loop runs here, so the posted deletions are delivered by hand, for all receivers.
    // Without this the QPointers below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& chat : chats)
        EXPECT_TRUE(chat.isNull());
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(TFrmBase::OpenForms(), QList<TFrmBase*>{other});
}

TEST_F(OpenFormsTest, AMinimisedWindowIsBroughtForwardOnlyWhenAskedFor) {
    auto* view = new TFrmBase(Named("chat:1"), nullptr);
    view->HostBrowser(std::make_unique<TStubBrowser>(), true);
    view->showMinimized();
    // Same minimised window, same browser, the last two flags swapped: the first call leaves the
    // window alone and returns nullptr, the second returns it.
    EXPECT_EQ(TFrmBase::BringToFrontFormByBrowserHWnd(QString(), view->BrowserView(), false, true),
              nullptr);
    EXPECT_EQ(TFrmBase::BringToFrontFormByBrowserHWnd(QString(), view->BrowserView(), true, false),
              view);
}

TEST_F(OpenFormsTest, AppColourNeedsALoggedOnUser) {
    auto* window = new TFrmBase(Named("app-about"), nullptr);
    // Colours are separated by colons, and the third is the caption background: #123456 becomes
    // QColor(0x12, 0x34, 0x56) below.
    const QString scheme = QStringLiteral("#000000:#111111:#123456");
    // With no user the call changes no window, keeps the default caption colour and stores
    // nothing.
    EXPECT_EQ(TFrmBase::ChangeAppFormColor(scheme, nullptr), 0);
    EXPECT_EQ(window->SchemeColors()[CaptionBgColor], SkinDefaultColors()[CaptionBgColor]);
    EXPECT_TRUE(TRegInfo::GetAppFormColor().isEmpty());

    // Being logged on means that the optional holds a value, even an empty list. Assigning {}
    // instead would clear the optional, hence the check on the next line.
    MyInfo.AppColorScheme = QStringList();  // a user logged on
    ASSERT_TRUE(MyInfo.AppColorScheme.has_value());
    EXPECT_EQ(TFrmBase::ChangeAppFormColor(scheme, nullptr), 1);
    EXPECT_EQ(window->SchemeColors()[CaptionBgColor], QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(TRegInfo::GetAppFormColor(), scheme);
}

TEST_F(OpenFormsTest, TheApplicationLockHidesWindowsAndBringsThemBackButToasts) {
    auto* window = new TFrmBase(Named("chat:1"), nullptr);
    WindowOptions toastOptions = Named("alarm:1");
    // The window kind alone makes this a toast; in everything else it is set up like the chat
    // window.
    toastOptions.WindowKind = WindowKindAlarm;
    auto* toast = new TFrmBase(toastOptions, nullptr);
    window->show();
    toast->show();
    MyInfo.IsAppLocked = true;
    EXPECT_EQ(TFrmBase::AppLockAll(), 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(toast->isVisible());
    MyInfo.IsAppLocked = false;
    // The same call hides or restores, depending on MyInfo.IsAppLocked, so the flag must be set
    // before it. The toast was hidden along with the rest but does not come back.
    TFrmBase::AppLockAll();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(OpenFormsTest, ZoomScalesWindowsAndAnUnknownLevelFallsBackTo100) {
    WindowOptions o = Named("app-about");
    auto* window = new TFrmBase(o, nullptr);
    window->resize(400, 300);
    window->setMinimumSize(200, 100);
    // 125 percent turns 400x300 into 500x375 and the minimum 200x100 into 250x125.
    MyInfo.ZoomLevel = 125;
    EXPECT_EQ(TFrmBase::SetZoomAll(), 1);
    EXPECT_EQ(window->size(), QSize(500, 375));
    EXPECT_EQ(window->minimumSize(), QSize(250, 125));
    // 120 is not an accepted level: it is replaced by 100 in MyInfo itself, and the window shrinks
    // from 500x375 back to 400x300, so scaling does not pile up on the size already zoomed.
    MyInfo.ZoomLevel = 120;
    TFrmBase::SetZoomAll();
    EXPECT_EQ(MyInfo.ZoomLevel, 100);
    EXPECT_EQ(window->size(), QSize(400, 300));
}

TEST_F(OpenFormsTest, AnUnskinnedWindowIsAPlainFramedWindow) {
    WindowOptions o = Named("app-plain");
    o.Skinned = false;
    auto* plain = new TFrmBase(o, nullptr);
    EXPECT_FALSE(plain->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(plain->CaptionButton(TSkinHit::Close), nullptr);
    plain->resize(300, 200);
    plain->show();
    // With no drawn caption or border to leave room for, the panel fills the whole 300x200.
    EXPECT_EQ(plain->PanelBase()->geometry(), QRect(0, 0, 300, 200));
    EXPECT_FALSE(plain->HeaderLine()->isVisible());
    EXPECT_EQ(plain->SchemeColor(99), plain->SchemeColor(0));  // out of range: logged
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Comes before the first test, since the colour test stores a scheme through TRegInfo.
    windowtest::UsePrivateSettings();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

#include "uFrmBase_openforms_test.moc"
