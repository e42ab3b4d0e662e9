#pragma once
// The client's main browser on a real display with a web-view window "chat:1" beside it: the
// page calls bridge functions and records the callbacks the client makes in it; the test
// drives dialogs with the keyboard of the display.

#include "../browser/BrowserTestSupport.h"
#include "../browser/TestWebServer.h"
#include "../common/settings_fixture.h"
#include "DownloadHost.h"
#include "Process.h"
#include "WebPage.h"
#include "WebView.h"
#include "WindowTestSupport.h"
#include "uChromiumInfo.h"
#include "uFrmBase.h"
#include "uMain.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uWebViewBrowser.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The page keeps every image hand-over it receives.
inline constexpr char PageWindowHtml[] = R"(<html><body><script>
window.images = [];
window.onCaptureRectangleOrClipboardPaste = function (kind, name, path, size, url, length) {
  window.images.push({kind, name, path, size, url, length});
};
</script>main</body></html>)";

class PageWindowTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        AppInfo.LocalAppDataPath = path("local") + u'/';
        server.page("/main.html", PageWindowHtml);
        ChromiumInfo = new TChromiumInfo();
        Main = new TMain();
        Main->SetBrowserProfile(QWebEngineProfile::defaultProfile());
        FrmNemrix = new TFrmNemrix();
        FrmNemrix->SetController(&formHost);
        ASSERT_NE(Main->MainPage(), nullptr);
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.Homepage = server.url("/").toString();
        MyInfo.LoginState = lsLoggedOn;
        MyInfo.ReceivedFileFolder = path("received");
        ASSERT_TRUE(LoadAndWait(*Main->MainPage(), server.url("/main.html")).value_or(false));
    }
    void TearDown() override {
        chat.reset();
        chatPage.reset();
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
        delete ChromiumInfo;
        ChromiumInfo = nullptr;
    }

    // A chat window with a page of its own, shown on the display.
    TFrmBase& OpenChat() {
        chatPage = std::make_unique<WebPage>(QWebEngineProfile::defaultProfile());
        WindowOptions options;
        options.WindowKind = 10;
        options.DirectName = QStringLiteral("chat:1");
        options.Width = 400;
        options.Height = 300;
        chat = std::make_unique<TFrmBase>(options, nullptr);
        HostWebView(chat.get(), new WebView(chatPage.get(), nullptr), false);
        chatPage->setHtml(QStringLiteral("<html><body>chat</body></html>"));
        chat->ShowForm();
        EXPECT_TRUE(QTest::qWaitFor([&] { return chat->isVisible(); }, 30000));
        return *chat;
    }

    // Calls bridge functions in the main page; they run after the call returned.
    void Call(const QString& script) {
        ASSERT_EQ(RunScript(*Main->MainPage(), script + QStringLiteral("; true")), QVariant(true));
    }
    QVariant Page(const QString& script) { return RunScript(*Main->MainPage(), script); }

    // The newest visible top-level window of class T, once it is up.
    template <class T>
    static T* WaitForWindow(const QString& objectName = {}, int timeoutMs = 30000) {
        T* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* window = qobject_cast<T*>(widget);
                    if (window && window->isVisible() &&
                        (objectName.isEmpty() || window->objectName() == objectName)) {
                        found = window;
                    }
                }
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }

    // The newest visible, exposed top-level window of class T; nullptr when there is none.
    template <class T>
    static T* ShownWindow(const QString& objectName = {}) {
        T* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<T*>(widget);
            if (window && window->isVisible() && window->windowHandle() &&
                window->windowHandle()->isExposed() &&
                (objectName.isEmpty() || window->objectName() == objectName)) {
                found = window;
            }
        }
        return found;
    }

    // Runs act with the window once one of class T shows. The client's dialogs and overlays run
    // modally inside whatever wait is current, so this is checked by a timer of the event loop,
    // never by a wait of its own that a modal loop would stop. A window that does not show
    // within 30 s, or is still open 60 s after act, fails the test and is closed: the modal
    // loops under the test's own waits then return, and those waits end.
    template <class T>
    static void WhenShown(std::function<void(T*)> act, const QString& objectName = {}) {
        struct Watch : QObject {
            QTimer timer;
            QElapsedTimer clock;
            bool acted = false;
            QPointer<T> window;
        };
        auto* watch = new Watch;
        const QString name = QString::fromLatin1(T::staticMetaObject.className()) +
                             (objectName.isEmpty() ? QString() : u' ' + objectName);
        QObject::connect(&watch->timer, &QTimer::timeout, watch, [=] {
            if (watch->acted) {
                if (watch->window.isNull() || !watch->window->isVisible()) {
                    watch->deleteLater();
                } else if (watch->clock.hasExpired(60000)) {
                    ADD_FAILURE() << name.toStdString() << " still open 60 s after the test acted";
                    CloseWindow(watch->window);
                    watch->deleteLater();
                }
                return;
            }
            T* window = ShownWindow<T>(objectName);
            if (window == nullptr) {
                if (watch->clock.hasExpired(30000)) {
                    ADD_FAILURE() << name.toStdString() << " did not show within 30 s";
                    CloseModals();
                    watch->deleteLater();
                }
                return;
            }
            watch->timer.stop();
            QTest::qWait(300);
            watch->acted = true;
            watch->window = window;
            act(window);
            watch->clock.restart();
            watch->timer.start();
        });
        watch->clock.start();
        watch->timer.start(100);
    }

    static void CloseWindow(QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        } else {
            window->close();
        }
    }
    // Every modal window, the innermost first.
    static void CloseModals() {
        for (int i = 0; i < 10 && QApplication::activeModalWidget() != nullptr; ++i) {
            CloseWindow(QApplication::activeModalWidget());
        }
    }

    // The display's keyboard, as a person types: xdotool on the test display.
    static bool Xdotool(const std::vector<std::string>& args) {
        std::string error;
        const auto result =
            platform::process::run({"/usr/bin/xdotool", args}, std::chrono::seconds(20), &error);
        return result && result->exitCode == 0;
    }
    static bool TypeAndEnter(const QString& text) {
        return Xdotool({"type", "--delay", "15", text.toStdString()}) &&
               Xdotool({"key", "--delay", "50", "Return"});
    }

    TestWebServer server;
    TMainFormHost formHost;
    std::unique_ptr<WebPage> chatPage;
    std::unique_ptr<TFrmBase> chat;
};
