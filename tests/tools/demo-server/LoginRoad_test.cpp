// The log-in road of the demo server over HTTP, as the client walks it: the form post, the
// log-on check, the main page and the log-out.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "DemoServerProcess.h"
#include "LoginFormForTest.h"

namespace {

using demoservertest::DemoServerProcess;
using nlohmann::json;

using demoservertest::credentialFields;
using demoservertest::LoginFields;
using demoservertest::loginFields;

std::string body(const LoginFields& fields) {
    return demoservertest::formBody(fields);
}

// GoogleTest makes a new fixture for each test, so each one has its own server, and sessions or
// failed log-ins do not carry over to the next test.
class LoginRoad : public testing::Test {
protected:
    json post(const std::string& formBody, std::string* cookie = nullptr) {
        const auto result =
            client_.Post("/nemrix/loginProcess", formBody, "application/x-www-form-urlencoded");
        // This is an EXPECT because ASSERT works only in functions that return nothing; the null
        // value below stands for a missing reply.
        EXPECT_TRUE(result && result->status == 200);
        if (!result) {
            return nullptr;
        }
        if (cookie) {
            // The cookie is kept up to the first semicolon, so "NEMRIX_SESSION=abc; Path=/"
            // becomes "NEMRIX_SESSION=abc". Without a Set-Cookie header the result is empty, which
            // the locking test uses to show that no session was given.
            const std::string setCookie = result->get_header_value("Set-Cookie");
            *cookie = setCookie.substr(0, setCookie.find(';'));
        }
        return json::parse(result->body, nullptr, false);
    }
    // The HTTP client keeps no cookies of its own, so the session is handed over with each
    // request.
    httplib::Result get(const std::string& path, const std::string& cookie) {
        return client_.Get(path.c_str(), {{"Cookie", cookie}});
    }

    // The server must stay declared before the client, whose initialiser needs the port.
    DemoServerProcess server_;
    httplib::Client client_{"127.0.0.1", server_.port()};
};

TEST_F(LoginRoad, DemoUserLogsInSeesTheMainPageAndLogsOut) {
    std::string cookie;
    const json reply = post(body(loginFields("DEMO", "demo", "demo1234")), &cookie);
    EXPECT_EQ(reply["RESULT"], "SUCCESS");
    EXPECT_FALSE(reply["USER_INFO"]["NUR_UUID"].get<std::string>().empty());
    EXPECT_TRUE(reply["PERMISSION"].is_object());
    ASSERT_TRUE(cookie.starts_with("NEMRIX_SESSION=")) << cookie;

    const json check = json::parse(get("/nemrix/api/logincheck", cookie)->body);
    EXPECT_EQ(check["RESULT"], "SUCCESS");
    EXPECT_EQ(check["LIST"], json::array({"DEMO.demo"}));
    EXPECT_EQ(get("/nemrix/pc/main", cookie)->status, 200);
    EXPECT_EQ(json::parse(get("/nemrix/api/user", cookie)->body)["FULL_ID"], "DEMO.demo");

    EXPECT_EQ(get("/nemrix/logout", cookie)->status, 200);
    // The old cookie is sent again after the log-out, to show that the session has ended on the
    // server and not just at the client.
    EXPECT_EQ(json::parse(get("/nemrix/api/logincheck", cookie)->body)["RESULT"], "FAIL");
    // The client does not follow redirects by default, so the 302 and its target can be checked
    // here.
    const auto main = get("/nemrix/pc/main", cookie);
    EXPECT_EQ(main->status, 302);
    EXPECT_EQ(main->get_header_value("Location"), "/nemrix/loginpc");
    // With an unknown session the user address answers 401, where the main page sends the browser
    // to the log-in page.
    EXPECT_EQ(get("/nemrix/api/user", "NEMRIX_SESSION=made-up")->status, 401);
}

TEST_F(LoginRoad, WrongPasswordsCountUpAndLockTheAccount) {
    // The counter is sent as text and rises from "1" to "5". Attempts 1 to 4 give NOT_PASSWORD;
    // the fifth reaches the limit and gives NOT_PASSWORD_OVER.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const json reply = post(body(loginFields("DEMO", "demo", "wrong")));
        EXPECT_EQ(reply["DETAIL"], attempt < 5 ? "NOT_PASSWORD" : "NOT_PASSWORD_OVER") << attempt;
        EXPECT_EQ(reply["CHECK_FAIL_COUNT"], "Y");
        EXPECT_EQ(reply["OVER_MAX_COUNT"], "5");
        EXPECT_EQ(reply["OVER_NOW_COUNT"], std::to_string(attempt));
    }
    std::string cookie;
    // Once locked, the account refuses even the right password, and no session cookie comes with
    // the refusal.
    EXPECT_EQ(post(body(loginFields("DEMO", "demo", "demo1234")), &cookie)["DETAIL"],
              "NOT_PASSWORD_OVER");
    EXPECT_TRUE(cookie.empty());
    // Another user of the same company is not locked with it; blanks are part of a password.
    EXPECT_EQ(post(body(loginFields("DEMO", "kim", " kim1234 ")))["DETAIL"], "NOT_PASSWORD");
    EXPECT_EQ(post(body(loginFields("DEMO", "kim", "kim1234")))["RESULT"], "SUCCESS");
}

TEST_F(LoginRoad, FormsTheClientDoesNotMakeAreRefused) {
    // Changes one value of a form that would log in, so a refusal can be put down to that field. A
    // name that is not in the form would leave it valid.
    const auto changed = [](const std::string& name, const std::string& value) {
        LoginFields fields = loginFields("DEMO", "demo", "demo1234");
        for (auto& field : fields) {
            if (field.first == name) {
                field.second = value;
            }
        }
        return body(fields);
    };
    LoginFields swapped = loginFields("DEMO", "demo", "demo1234");
    // All the fields are still there, but the password now comes before the user name, so this
    // checks the order.
    std::swap(swapped[0], swapped[1]);
    LoginFields shortened = loginFields("DEMO", "demo", "demo1234");
    // Dropping the last colour leaves 25 fields.
    shortened.pop_back();
    // The first two forms are well made but name an unknown user. The others break the form
    // itself, for example a companyCode that contradicts "DEMO.demo", or a password sent as plain
    // text where its digest belongs.
    const std::pair<std::string, std::string> cases[] = {
        {body(loginFields("DEMO", "nobody", "demo1234")), "NOT_USER"},
        {body(loginFields("OTHER", "demo", "demo1234")), "NOT_USER"},
        {changed("companyCode", "OTHER"), "NOT_ETC"},
        {changed("j_password", "demo1234"), "NOT_ETC"},
        {changed("deviceType", "M"), "NOT_ETC"},
        {changed("userType", "USER"), "NOT_ETC"},
        {changed("tabmenu", "1"), "NOT_ETC"},
        {changed("buttonBgColor", "red"), "NOT_ETC"},
        {changed("authKind", "[X]"), "NOT_ETC"},
        {body(swapped), "NOT_ETC"},
        {body(shortened), "NOT_ETC"},
        {body(loginFields("DEMO", "demo", "demo1234")) + "&extra=1", "NOT_ETC"},
        {"j_username=DEMO.demo&j_password=%ZZ", "NOT_ETC"},
        {"just garbage", "NOT_ETC"},
        {"", "NOT_ETC"},
    };
    for (const auto& [formBody, detail] : cases) {
        const json reply = post(formBody);
        EXPECT_EQ(reply["RESULT"], "FAIL") << formBody;
        EXPECT_EQ(reply["DETAIL"], detail) << formBody;
    }
}

TEST_F(LoginRoad, CredentialModeNeedsALogInGrantedThroughTheAgent) {
    LoginFields fields = credentialFields("DEMO", "demo", "/auth_nonce", "made-up", "custom");
    // The brackets must arrive as %5B and %5D; if they did not, the replies below would say
    // nothing about credential mode.
    ASSERT_NE(body(fields).find("j_username=%5BZ%5DDEMO.demo&"), std::string::npos);
    // The form is accepted as such, but no log-in was granted for the made-up text, hence
    // SESSION_OUT and not NOT_ETC.
    EXPECT_EQ(post(body(fields))["DETAIL"], "SESSION_OUT");

    // Index 15 is info3, while j_password still ends in "custom".
    fields[15].second = "other";  // the joined password no longer matches the info texts
    EXPECT_EQ(post(body(fields))["DETAIL"], "NOT_ETC");
}

}  // namespace
