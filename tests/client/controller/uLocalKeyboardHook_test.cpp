// The Tab key over a real page in a web-view window: with the hook, the page keeps the focus
// while the key is down; without it, Tab past the page's last field leaves the page.

#include "uLocalKeyboardHook.h"
#include "EventLoopWait.h"
#include "WebPage.h"
#include "WebView.h"
#include "uFrmBase.h"
#include "uWebViewBrowser.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

QVariant RunScript(QWebEnginePage& page, const QString& script) {
    std::optional<QVariant> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value; });
    WaitFor([&] { return result.has_value(); });
    return result.value_or(QVariant());
}

TEST(LocalKeyboardHook, WhileTabIsDownTheFocusStaysInsideTheForegroundWindowsPage) {
    WebPage page(QWebEngineProfile::defaultProfile());
    WindowOptions options;
    options.WindowKind = 10;
    options.DirectName = "chat:1";
    options.Width = 400;
    options.Height = 300;
    TFrmBase window(options, nullptr);
    auto* view = new WebView(&page, nullptr);
    HostWebView(&window, view, false);
    // Something else in the window that takes the focus when the page gives it up.
    auto* other = new QLineEdit(window.PanelBase());
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&] { loaded = true; });
    page.setHtml("<html><body><input id=a><input id=b></body></html>");
    window.ShowForm();
    ASSERT_TRUE(WaitFor([&] { return loaded && window.isVisible() && view->focusProxy(); }));
    window.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
    QWidget* pageWidget = view->focusProxy();

    // Presses Tab in the page's last field and holds it; true when the focus left the page.
    auto tabLeavesThePage = [&] {
        pageWidget->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(WaitFor([&] {
            return RunScript(page,
                             "document.getElementById('b').focus(); "
                             "document.activeElement.id")
                       .toString() == "b";
        }));
        QTest::keyPress(pageWidget, Qt::Key_Tab);
        const bool left = WaitFor([&] { return QApplication::focusWidget() == other; }, 1500);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab);
        return left;
    };

    auto hook = std::make_unique<TLocalKeyboardHook>();
    EXPECT_FALSE(tabLeavesThePage());
    EXPECT_EQ(QApplication::focusWidget(), pageWidget);
    hook.reset();
    EXPECT_TRUE(tabLeavesThePage());
}

}  // namespace
