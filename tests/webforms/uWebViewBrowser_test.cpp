// A real WebEngine page hosted in a skinned window on a real display.
#include "uWebViewBrowser.h"

#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "uFrmBase.h"

using namespace windowtest;

namespace {

QVariant Evaluate(QWebEngineView& view, const QString& script) {
    std::optional<QVariant> result;
    // runJavaScript returns before the script has answered; the callback arrives through the event
    // loop, which the wait below keeps running. No answer within 30 s fails the test and gives an
    // empty QVariant.
    view.page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000)) << script.toStdString();
    return result.value_or(QVariant());
}

// Owns the window only. The view is a plain pointer because hosting puts it under the window, and
// a Qt parent deletes its children.
struct HostedPage {
    std::unique_ptr<TFrmBase> window;
    QWebEngineView* view = nullptr;
};

HostedPage OpenPage(const QString& direct, QRect geometry, const QString& html) {
    WindowOptions o;
    // app-main:0 gives app-main; a name without a colon, such as app-web, is taken whole.
    o.FormKeyName = direct.section(u':', 0, 0);
    o.DirectName = direct;
    o.Caption = QStringLiteral("웹 페이지 창");
    o.PlaceWindow = false;
    o.Width = geometry.width();
    o.Height = geometry.height();
    HostedPage page{std::make_unique<TFrmBase>(o, nullptr), new QWebEngineView()};
    HostWebView(page.window.get(), page.view, false);
    bool loaded = false;
    // Connected before setHtml so that the signal can't be missed, and disconnected after the wait
    // because the lambda writes to a local of this function.
    const auto connection =
        QObject::connect(page.view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    page.view->setHtml(html);
    page.window->move(geometry.topLeft());
    page.window->DoShowFormStart(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
    QObject::disconnect(connection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.window->Shown(); }, 30000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.window.get(), 30000));
    return page;
}

const QString GreenPage =
    QStringLiteral("<html><body style='margin:0;background:#00ff00'><p>페이지</p></body></html>");

TEST(HostedWebView, ThePageFillsTheClientAreaBelowTheCaption) {
    HostedPage page = OpenPage("app-web", QRect(100, 100, 500, 400), GreenPage);
    TFrmBase& window = *page.window;
    const QRect client = window.SkinClientArea();
    // Out of 500 x 400 the frame takes 1 px at each side, 35 px above and 400 - 35 - 361 = 4 px
    // below.
    EXPECT_EQ(client, QRect(1, 35, 498, 361));
    const QRect viewInWindow(page.view->mapTo(&window, QPoint(0, 0)), page.view->size());
    const int header = window.HeaderLine()->isVisible() ? window.HeaderLine()->height() : 0;
    EXPECT_EQ(viewInWindow, client.adjusted(0, header, 0, 0));
    EXPECT_EQ(Evaluate(*page.view, "window.innerWidth").toInt(), page.view->width());
    EXPECT_EQ(Evaluate(*page.view, "window.innerHeight").toInt(), page.view->height());

    window.resize(640, 480);
    // 640 less the two 1 px sides is 638. The page learns its new size some time after resize()
    // returns, so the value is polled.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Evaluate(*page.view, "window.innerWidth").toInt() == 638; }, 30000));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Grab(window).pixelColor(320, 300) == Qt::green; }, 30000));
    const QImage shot = Grab(window);
    shot.save(ScreenshotPath(QStringLiteral("webforms/skinned-webview")));
    EXPECT_EQ(shot.pixelColor(320, 4), window.SchemeColors()[CaptionBgColor]);
    EXPECT_EQ(shot.pixelColor(2, 300), Qt::green);
    // At 640 x 480 the client area spans columns 1 to 638 and rows 35 to 475, so this pixel is in
    // its last row, while column 639 and row 477 below lie on the frame.
    EXPECT_EQ(shot.pixelColor(637, 475), Qt::green);
    EXPECT_EQ(shot.pixelColor(639, 300), window.SchemeColors()[CaptionBgColor]);
    EXPECT_EQ(shot.pixelColor(320, 477), window.SchemeColors()[CaptionBgColor]);
}

TEST(HostedWebView, TheMainPageHearsWhichWindowBecameActive) {
    HostedPage main = OpenPage("app-main:0", QRect(50, 50, 400, 300),
                               "<html><body><script>window.calls = [];"
                               "window.onActiveWindow = (name, active) => "
                               "window.calls.push(name + '=' + active);</script></body></html>");
    TWebViewBrowser mainBrowser(main.view);
    TFrmBase::SetChromiumMain(&mainBrowser);
    // The quotes in the name have to reach the page's script unchanged; the search below looks for
    // them.
    HostedPage popup = OpenPage("chat:\"7\"", QRect(500, 200, 360, 280), GreenPage);
    popup.window->activateWindow();
    ASSERT_TRUE(WaitActive(*popup.window));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Evaluate(*main.view, "window.calls.join('|')")
                .toString()
                .contains(QStringLiteral("chat:\"7\"=true"));
        },
        30000))
        << Evaluate(*main.view, "window.calls.join('|')").toString().toStdString();
    // mainBrowser is a local, so its registration is cleared before it goes out of scope.
    TFrmBase::SetChromiumMain(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        UsePrivateSettings();
        // Qt reads this attribute when the application object is constructed, and Qt WebEngine
        // needs the shared contexts, so a test body would be too late to set it.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    });
}
