// The log-in post made by the client's own form builder, loaded in a real page against the demo
// server, and the answer read from the frame's text as the client reads it.
#include "uLoginPost.h"

#include "DemoServerProcess.h"
#include "XvfbTestMain.h"
#include "uLoginForm.h"
#include "uLoginReply.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include "EventLoopWait.h"

#include <optional>

namespace {

// The server, profile and page live for one test, so both posts of a test go through the same page
// and share its cookies.
class LoginPost : public testing::Test {
protected:
    // Posts the form for the user and returns the frame's text.
    QString Post(const QString& company, const QString& id, const QString& password) {
        const auto credentials = PrepareLoginCredentials(company, id, password, false, {});
        TLoginFormFields fields;
        fields.UserName = credentials->LoginUserName;
        fields.Password = credentials->LoginPassword;
        fields.CompanyCode = company;
        fields.Lang = "1042";
        // Hangul and a blank take the name through both the byte escapes and the '+' of the form
        // encoding.
        fields.DeviceName = QString::fromUtf8("테스트 PC");
        fields.Colors = QStringList(10, "#112233");
        // The path is added without a slash, so the root address has to end with one.
        const QUrl url(QString::fromStdString(server_.nemrixRootUrl()) + "loginProcess");
        std::optional<bool> loaded;
        // The lambda writes to a local variable while page_ outlives this call, so the connection
        // must be cut before returning. Otherwise the second post would write to the first one's
        // dead variable.
        const auto connection =
            QObject::connect(&page_, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page_.load(LoginPostRequest(url, BuildLoginFormBody(fields)));
        EXPECT_TRUE(WaitFor([&] { return loaded.has_value(); }));
        QObject::disconnect(connection);
        std::optional<QString> text;
        // The text is delivered through a callback, not returned. If it doesn't arrive in time,
        // the result is an empty string.
        page_.toPlainText([&](const QString& t) { text = t; });
        WaitFor([&] { return text.has_value(); });
        return text.value_or(QString());
    }

    demoservertest::DemoServerProcess server_;
    // Declared before the page because a page must be destroyed before the profile it uses.
    QWebEngineProfile profile_;
    QWebEnginePage page_{&profile_};
};

TEST_F(LoginPost, TheDemoUserIsLoggedOnAndAWrongPasswordRefused) {
    const QString ok = Post("DEMO", "demo", "demo1234");
    const TLoginReply reply = ReadLoginReply(ok);
    EXPECT_EQ(DecideLoginReply(reply, ok, 0).Kind, TLoginReplyKind::Success) << ok.toStdString();
    TMyInfo info;
    // Set before the reply is applied, since the reply itself supplies the UUID but not the id.
    info.UserID = "demo";
    ApplyLoginUserInfo(reply, info);
    EXPECT_FALSE(info.UserUUID.isEmpty());

    const QString wrong = Post("DEMO", "demo", "demo12345");
    const TLoginReplyAction refused = DecideLoginReply(ReadLoginReply(wrong), wrong, 0);
    EXPECT_EQ(refused.Kind, TLoginReplyKind::FailBox) << wrong.toStdString();
    // Only the start is compared, because the server may have the failure count added after this
    // sentence.
    EXPECT_TRUE(
        refused.BoxText.startsWith(QString::fromUtf8("로그인 비밀번호가 일치하지 않습니다.")))
        << refused.BoxText.toStdString();
}

}  // namespace

// Web pages need a display and a Qt application before the first test runs, so the usual gtest
// main is replaced.
int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv);
}
