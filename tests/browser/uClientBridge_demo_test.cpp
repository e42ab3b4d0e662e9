// The client's bridge on the demo web application served by the demo server: the page lists
// the values the client answers, and its popup buttons open the client's windows.

#include "BridgeTestPage.h"
#include "DemoServerProcess.h"
#include "LoginFormForTest.h"
#include "uClientBridge.h"
#include "uFrmBase.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The members are destroyed in reverse order of declaration: the page goes first, then the client,
// then the profile both were built on, and the server last. Keep page and client below profile,
// since a web page has to be gone before its profile.
class DemoApplication : public ::testing::Test {
protected:
    // Objects handed to deleteLater() are destroyed here, while the page, client and profile still
    // exist. No event loop runs between tests, so without this they would linger into the
    // destruction of the members.
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // MyInfo and ProductUrlInfo are globals that outlive a test, so both are put back to their
    // defaults before the server's address goes in. The address is known before any test loads a
    // page.
    void SetUp() override {
        MyInfo = TMyInfo{};
        MyInfo.TalkViewPopup = 0;
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.NemrixRoot = QString::fromStdString(server.nemrixRootUrl());
        // The form size row of the first test shows these two numbers as "640,480".
        mainWindow.resize(640, 480);
        client.AttachMain(&page, &mainWindow);
    }

    // A selector that matches nothing yields undefined, which becomes an empty string, so the test
    // fails on its comparison instead of on a script error.
    QString text(const char* selector) {
        return RunScript(page, QStringLiteral("(document.querySelector('%1') || {}).textContent")
                                   .arg(QLatin1String(selector)))
            .toString();
    }
    QUrl address(const QString& path) const {
        return QUrl(QString::fromStdString(server.baseUrl()) + path);
    }

    demoservertest::DemoServerProcess server;
    BridgeTestEvents events;
    QWidget mainWindow;
    QWebEngineProfile profile;  // off the record: the session cookie lives with the test
    TClientBridge client{&profile, &events};
    WebPage page{&profile};
};

TEST_F(DemoApplication, ThePageListsTheValuesTheClientAnswers) {
    MyInfo.DeviceID = QStringLiteral("device-7");
    ASSERT_EQ(LoadAndWait(page, address("/nemrix/loginpc?lang=1042")), true);
    EXPECT_TRUE(text("#bridge-state").startsWith("The client has bound"));
    const QString values = text("#immediate-values");
    // textContent joins neighbouring elements without a separator, so the call and its answer in
    // JSON form one run of text; that is why string answers carry quotes here.
    const char* rows[] = {
        "pcFuncIsLogOn()false",
        "pcFuncGetClientType()\"pc\"",
        "pcFuncGetDeviceId()\"device-7\"",
        "pcFuncGetZoomLevel()100",
        "pcFuncGetFormSize(\"app-main:0\")\"640,480,0,0,0,0\"",
    };
    for (const char* row : rows) {
        EXPECT_TRUE(values.contains(QString::fromLatin1(row))) << row << "\n"
                                                               << values.toStdString();
    }
}

TEST_F(DemoApplication, APopupButtonOpensTheClientsTalkWindow) {
    QWebEngineHttpRequest post(address("/nemrix/loginProcess"), QWebEngineHttpRequest::Post);
    post.setHeader("Content-Type", "application/x-www-form-urlencoded");
    post.setPostData(QByteArray::fromStdString(
        demoservertest::formBody(demoservertest::loginFields("DEMO", "demo", "demo1234"))));
    // Empty means the load has not finished, while false would mean it finished badly. Only the
    // finish is waited for; the main page loaded next is what has to succeed.
    std::optional<bool> posted;
    // The handler stays connected and fires again for the load of the main page below, so posted
    // has to live until that load is over.
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { posted = ok; });
    page.load(post);
    ASSERT_TRUE(WaitFor([&] { return posted.has_value(); }));
    ASSERT_EQ(LoadAndWait(page, address("/nemrix/pc/main")), true);
    RunScript(page, "document.querySelector('#popups button').click(); true");
    TFrmBase* talk = nullptr;
    // The click returns before the window exists, so the lookup is repeated until the form is both
    // registered under its direct name and visible.
    ASSERT_TRUE(WaitFor([&] {
        bool isMain = false;
        talk = TFrmBase::FindFormByDirectName("chat:demo-1", isMain);
        return talk != nullptr && talk->isVisible();
    }));
    EXPECT_EQ(talk->size(), QSize(384, 562));
    // EvalJson gives the answer as JSON, so the quotes belong to the expected text.
    EXPECT_EQ(EvalJson(page, "pcFuncGetFormSize('chat:demo-1')"), R"("384,562,250,300,0,0")");
    talk->close();
}

}  // namespace

// Widgets and web pages need the application object first. It takes its own options out of argv
// before GoogleTest reads the rest.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
