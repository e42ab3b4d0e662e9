// Screen-share sources and their previews: the address and window rules as tables, and the list
// and previews a real page gets on an X display with a window manager.

#include "uScreenShareUtil.h"
#include "BridgeTestPage.h"
#include "BrowserTestSupport.h"
#include "TestRuntimeSettings.h"
#include "TestWebServer.h"
#include "XvfbTestMain.h"
#include "uChromiumInfo.h"
#include "uClientBridge.h"
#include "uDCEF3.h"
#include "uGlobal.h"
#include "uProductInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(DesktopMediaAddress, KindAndIdComeFromTheLastPartOfTheAddress) {
    const struct {
        const char* url;
        TDesktopMediaRequest expected;
    } cases[] = {
        {"http://desktop-media/screen-0.bmp", {"screen", 0}},
        {"nemrix-desktop-media:/window-12345.bmp", {"window", 12345}},
        {"http://desktop-media/window-12x.bmp", {"window", 0}},
        {"http://desktop-media/screen-1.bmp?t=1", {"1", 0}},  // read from the query: no source
        {"http://desktop-media/a\\b&window-7.bmp", {"window", 7}},
        {"http://desktop-media/", {"", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDesktopMediaUrl(c.url), c.expected) << c.url;
    }
}

TEST(ShareableWindows, HiddenUntitledSpecialAndOwnShareWindowsAreLeftOut) {
    platform::display::TopLevelWindow shown;
    shown.title = "Editor";
    shown.width = 300;
    shown.viewable = true;
    const auto with = [&](auto change) {
        platform::display::TopLevelWindow w = shown;
        change(w);
        return w;
    };
    using W = platform::display::TopLevelWindow;
    EXPECT_TRUE(IsShareableWindow(shown, {}));
    EXPECT_TRUE(IsShareableWindow(shown, "TFrmMain.UnicodeClass"));
    EXPECT_FALSE(IsShareableWindow(with([](W& w) { w.viewable = false; }), {}));
    EXPECT_FALSE(IsShareableWindow(with([](W& w) { w.minimized = true; }), {}));
    EXPECT_FALSE(IsShareableWindow(with([](W& w) { w.width = 0; }), {}));
    EXPECT_FALSE(IsShareableWindow(with([](W& w) { w.title = " \t "; }), {}));
    EXPECT_FALSE(IsShareableWindow(with([](W& w) { w.applicationWindow = false; }), {}));
    EXPECT_FALSE(IsShareableWindow(shown, "TFrmScreenShare.UnicodeClass"));
    EXPECT_FALSE(IsShareableWindow(shown, "TFrmSelectScreen.UnicodeClass"));
}

// A page of the web application on 127.0.0.1 with the bridge and the client's scheme handlers,
// and the same server as another origin ("localhost").
class ScreenSources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runtime = new TCefRuntime(TestRuntimeSettings(folders), {});
        host = new TChromiumInfo;
        host->RegisterSchemeHandlers(runtime->Profile());
    }
    static void TearDownTestSuite() {
        delete host;
        delete runtime;
    }

    void SetUp() override {
        server.page("/nemrix/main.html", "<html><body>main</body></html>");
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.NemrixRoot = server.url("/nemrix").toString();
        ProductUrlInfo.NemrixRootUrl = server.url("/nemrix/").toString();
        AppInfo.LocalAppDataPath = folders.path() + "/";
        client.AttachMain(&page, &mainWindow);
        ASSERT_EQ(LoadAndWait(page, server.url("/nemrix/main.html")), true);
    }

    // The rows the page receives from the bridge.
    QJsonArray List() {
        return QJsonDocument::fromJson(
                   EvalJson(page, "pcFuncGetScreenMediaList(function (l) { return l; })").toUtf8())
            .array();
    }
    static std::optional<QString> IdOf(const QJsonArray& rows, const QString& title) {
        for (const QJsonValue& row : rows) {
            if (row[1].toString() == title) {
                return row[2].toString();
            }
        }
        return std::nullopt;
    }
    // Asks the page until done() holds (the page is asked from here, never from inside another
    // wait's loop) or 15 s pass.
    template <typename Done>
    static bool Poll(Done done) {
        for (int i = 0; i < 150; ++i) {
            if (done()) {
                return true;
            }
            WaitFor([] { return false; }, 100);
        }
        return done();
    }
    // Shows a top-level window and waits until the window manager lists it.
    std::optional<QString> ShowListed(QWidget& window, const QString& title) {
        window.setWindowTitle(title);
        window.resize(300, 200);
        window.show();
        std::optional<QString> id;
        Poll([&] { return (id = IdOf(List(), title)).has_value(); });
        return id;
    }

    static inline QTemporaryDir folders;
    static inline TCefRuntime* runtime = nullptr;
    static inline TChromiumInfo* host = nullptr;
    TestWebServer server;
    QWidget mainWindow;
    TClientBridge client{runtime->Profile(), nullptr};
    WebPage page{runtime->Profile()};
};

TEST_F(ScreenSources, ThePageListsTheScreenAndAWindowAndShowsTheirPreviews) {
    QWidget window;
    const std::optional<QString> id = ShowListed(window, "Shared test window");
    ASSERT_TRUE(id);
    const QJsonArray rows = List();
    EXPECT_EQ(rows[0][0].toString(), "screen:0");
    EXPECT_EQ(rows[1][0].toString(), "window:" + *id) << "displays first, then the topmost window";

    // 1280 x 1024 fits the 500 box; a 300 x 200 window keeps its size.
    EXPECT_EQ(ImageSize(page, "http://desktop-media/screen-0.bmp"), "500x400");
    EXPECT_EQ(ImageSize(page, "http://desktop-media/window-" + *id + ".bmp"), "300x200");
    EXPECT_TRUE(QFileInfo::exists(TScreenShareUtil::PreviewPath("window", id->toULongLong())));
}

TEST_F(ScreenSources, MinimisedClosedAndUnlistedWindowsAndOtherOriginsGetNoPreview) {
    auto kept = std::make_unique<QWidget>();
    const std::optional<QString> id = ShowListed(*kept, "Kept window");
    ASSERT_TRUE(id);
    // Offered while shown, gone once the window manager has iconified it.
    QWidget minimised;
    ASSERT_TRUE(ShowListed(minimised, "Minimised window"));
    minimised.showMinimized();
    EXPECT_TRUE(Poll([&] { return !IdOf(List(), "Minimised window"); }));

    WebPage other(runtime->Profile());
    QUrl otherUrl = server.url("/nemrix/main.html");
    otherUrl.setHost("localhost");
    ASSERT_EQ(LoadAndWait(other, otherUrl), true);
    EXPECT_EQ(ImageSize(other, "http://desktop-media/window-" + *id + ".bmp"), "error");
    EXPECT_EQ(ImageSize(other, "http://desktop-media/screen-0.bmp"), "error");

    // A window the list did not name (the main window of the test is not shown).
    EXPECT_EQ(
        ImageSize(page, QString("http://desktop-media/window-%1.bmp").arg(mainWindow.winId())),
        "error");
    EXPECT_EQ(ImageSize(page, "http://desktop-media/screen-0.bmp?t=1"), "error");

    // A listed window closed since.
    EXPECT_EQ(ImageSize(page, "http://desktop-media/window-" + *id + ".bmp"), "300x200");
    kept.reset();
    // (Another address of the same preview: the page's image cache does not answer it.)
    EXPECT_EQ(ImageSize(page, "http://desktop-media/again/window-" + *id + ".bmp"), "error");
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { OnRegisterCustomSchemes(); });
}
