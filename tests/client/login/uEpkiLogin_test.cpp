// A certificate request against a portal served on loopback: the confirmation page is loaded
// into a real hidden browser, its result markers decide, and the result, its box and the end of
// the wait come as the portal's answer says.

#include "uEpkiLogin.h"

#include "../browser/TestWebServer.h"
#include "../common/settings_fixture.h"
#include "EventLoopWait.h"
#include "untEPKIWCtl.h"

#include <QApplication>
#include <QFile>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// The test server answers on this path, so it has to equal the one the log-in asks the portal for.
constexpr char PortalPath[] = "/cz/ci/urm/NotiQuickMenuLogin.do";

struct TResult {
    QString Kind;
    QString Data;
    bool Ok = false;
};

class EpkiLogin : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(STAND_IN_EPKI), path("libepkiapi.so")));
        MyInfo.UserID = QStringLiteral("kim");
        MyInfo.LoginState = lsLoggedOn;
        TEpkiLoginPorts ports;
        ports.LoggedOut = [this] { return loggedOut; };
        ports.UserId = [] { return MyInfo.UserID; };
        // The server's port is known only at run time, so it is read from its URL. The port
        // callback reads the member at each call, which lets a test clear the host after SetUp.
        portalHost = QStringLiteral("127.0.0.1:%1").arg(server.url("/").port());
        ports.PortalHost = [this] { return portalHost; };
        ports.ShowBox = [this](const QString& text) { boxes << text; };
        ports.ResultAction = [this](const QString& kind, const QString& data, bool ok) {
            result = TResult{kind, data, ok};
        };
        login = std::make_unique<TEpkiLogin>(&page, ports);
    }

    // Runs a "WEB" request against a portal answering body after delay; true once it ended.
    bool Request(const char* body, std::chrono::milliseconds delay = {}) {
        // The page has to be registered before the request starts. result is not cleared here, so
        // a second call in one test would find the first result; use it once per test.
        server.page(PortalPath, body, 200, delay);
        login->DoLoginEPKI(QStringLiteral("WEB"), QStringLiteral("page-data"));
        return WaitFor([&] { return result.has_value(); }, 15000);
    }

    TestWebServer server;
    QString portalHost;
    QWebEnginePage page;
    // Declared after page, so it is destroyed first, while the page it points to still exists.
    std::unique_ptr<TEpkiLogin> login;
    // Empty means that the request is still running, which a failed result could not tell.
    std::optional<TResult> result;
    QStringList boxes;
    bool loggedOut = false;
};

TEST(EpkiMarkers, TheFirstMarkerInThePortalsOrderDecides) {
    // The order of the search decides, not the place in the text: "login_failure ...
    // login_success" gives 0 although the failure stands first. A page without a known marker
    // gives no code at all, which is different from the error code 9.
    const struct {
        const char* page;
        std::optional<int> code;
    } cases[] = {
        {"login_failure ... login_success", 0}, {"login_cancle", 2},
        {"<p>login_not_register</p>", 3},       {"login_not_install login_cancle", 2},
        {"페이지를 표시할 수 없습니다.", 9},    {"nothing to see", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = EpkiResultOfPage(QString::fromUtf8(c.page));
        EXPECT_EQ(found ? std::optional<int>(found->Code) : std::nullopt, c.code) << c.page;
    }
}

TEST_F(EpkiLogin, ASuccessPageEndsTheRequestWithoutABox) {
    ASSERT_TRUE(Request("<html><body>login_failure then login_success</body></html>"));
    EXPECT_TRUE(result->Ok);
    EXPECT_EQ(result->Kind, "WEB");
    EXPECT_EQ(result->Data, "page-data");
    EXPECT_TRUE(boxes.isEmpty());
    // EpkiResult reads -1 once the request has ended, even after a success.
    EXPECT_EQ(EpkiResult, -1);
}

// The page arrives after five seconds, while Request allows fifteen, so a box or a failure here
// comes from the log-in's own wait starting too early.
TEST_F(EpkiLogin, APortalSlowerThanTheWaitForItsAnswerStillAnswers) {
    // The wait for the answer starts once the portal's page is there.
    ASSERT_TRUE(Request("<html><body>login_success</body></html>", std::chrono::seconds(5)));
    EXPECT_TRUE(result->Ok);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(' ').toStdString();
}

TEST_F(EpkiLogin, WithoutAPortalHostTheRequestIsRefusedAndNothingIsSent) {
    portalHost.clear();
    login->DoLoginEPKI(QStringLiteral("LOCK"), QString());
    // Checked without running the event loop: the refusal has to come within the call itself.
    ASSERT_TRUE(result.has_value()) << "the request went on";
    EXPECT_FALSE(result->Ok);
    EXPECT_EQ(boxes,
              QStringList{QString::fromUtf8("[인증서] 로그인 과정에서 에러가 발생했습니다.")});
    EXPECT_FALSE(MyInfo.EpkiInfo);
    // The hidden browser was not sent to an http address, so no request went out.
    EXPECT_NE(page.requestedUrl().scheme(), u"http");
}

TEST_F(EpkiLogin, AnUnregisteredUserGetsItsBox) {
    ASSERT_TRUE(Request("<html><body>login_not_register</body></html>"));
    EXPECT_FALSE(result->Ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0],
              QString::fromUtf8("등록되지 않은 아이디입니다.\r\n\r\n관리자에게 문의하세요."));
}

TEST_F(EpkiLogin, APortalWithoutAnswerEndsAfterTheLimitWithItsBox) {
    // This page holds no marker, so the log-in keeps waiting until its own limit ends the request.
    // That limit has to stay below the fifteen seconds of Request.
    ASSERT_TRUE(Request("<html><body>please wait</body></html>"));
    EXPECT_FALSE(result->Ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        QString::fromUtf8("업무관리 인증서 호출이 정상적으로 처리되지 않았습니다.")));
}

TEST_F(EpkiLogin, ALogOutDuringTheWaitEndsTheRequestWithoutABox) {
    server.page(PortalPath, "<html><body>please wait</body></html>");
    login->DoLoginEPKI(QStringLiteral("LOGIN"), QString());
    // The condition is never true, so this just runs the event loop for 300 ms and lets the
    // request get under way before the log-out.
    WaitFor([] { return false; }, 300);
    // Nothing tells the log-in about this. It has to notice by asking its LoggedOut port during
    // the wait, here within a second.
    loggedOut = true;
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 1000));
    EXPECT_FALSE(result->Ok);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(EpkiLogin, WithoutTheLibraryTheUserIsToldAndNothingIsLoaded) {
    // The portal would answer with success, so the failure below can come only from the missing
    // library.
    QFile::remove(path("libepkiapi.so"));
    ASSERT_TRUE(Request("<html><body>login_success</body></html>"));
    EXPECT_FALSE(result->Ok);
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("사용자 정보를 얻지 못하였습니다.")});
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Web pages need a QApplication, and the fixture makes one for each test, so the application
    // has to exist before the tests run.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
