// The demo server's side of the service agent: a logged-on page gets a signed request, the real
// agent relays it, and the server's signed answer is one the agent accepts and carries out.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "DemoServerProcess.h"
#include "LoginFormForTest.h"
#include "RelayCrypto.h"
#include "agent_process.h"

namespace {

using demoservertest::DemoServerProcess;
using nlohmann::json;

// Each test gets its own demo server, started with a key file the test wrote itself, so the test
// holds the same key pieces as the server and can open, rebuild or damage what the server signs. A
// request comes from pageRequest() and then goes either to a real agent process or straight to the
// server's relay route. For the second way, keysOf() derives the keys that encrypt what is sent
// and open the answer. logIn() supplies the session cookie for the command that needs a user.
const std::string keyHead = "demo-key-head-21chars";
const std::string keyTail = "zq";

class AgentSide : public testing::Test {
protected:
    // The order is fixed: the server is given the path of the key file on its command line, so the
    // file is written first, and the client needs the port of a server that already exists.
    void SetUp() override {
        std::filesystem::create_directories(keysFile_.parent_path());
        agenttest::writeFile(keysFile_, "KeyHead=" + keyHead + "\nKeyTail=" + keyTail + "\n");
        server_ = std::make_unique<DemoServerProcess>(
            std::vector<std::string>{"--agent-keys", keysFile_.string()});
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }

    // A request without an answer gives a null value, and a body that is not JSON gives a
    // discarded value instead of a parse exception.
    json logIn(const demoservertest::LoginFields& fields, std::string* cookie = nullptr) {
        const auto result = client_->Post("/nemrix/loginProcess", demoservertest::formBody(fields),
                                          "application/x-www-form-urlencoded");
        if (!result) {
            return nullptr;
        }
        if (cookie) {
            // Only the part before the first ';' goes back in a Cookie header: "NAME=abc; Path=/"
            // becomes "NAME=abc". Without a ';' the whole header is kept.
            const std::string setCookie = result->get_header_value("Set-Cookie");
            *cookie = setCookie.substr(0, setCookie.find(';'));
        }
        return json::parse(result->body, nullptr, false);
    }

    // The command goes into the query unescaped, so it has to be a plain word. An empty cookie
    // plays a page that is not logged on.
    json pageRequest(const std::string& command, const std::string& cookie) {
        const auto result = client_->Get(("/nemrix/api/agent-request?command=" + command).c_str(),
                                         {{"Cookie", cookie}});
        return result ? json::parse(result->body, nullptr, false) : json();
    }

    // The token's claims and keys, as the agent works them out from the page's request.
    static json tokenClaims(const json& request) {
        // The token's key is the head, the request's own AppID and the tail joined in that order,
        // so a token can only be checked together with the AppID it came with.
        return agentrelay::verifiedClaims(keyHead + request["AppID"].get<std::string>() + keyTail,
                                          request["Token"].get<std::string>());
    }
    // The Nonce is taken from the verified token, which ties the keys to this one request: an
    // answer has to be opened with keys made from the request it answers.
    static agentrelay::RelayKeys keysOf(const json& request) {
        return agentrelay::relayKeysFor(keyHead, request["AppID"], keyTail,
                                        tokenClaims(request)["Nonce"]);
    }

    agenttest::TempDir folder_;
    // Built from folder_, so it must be declared after it. Members are destroyed in reverse order,
    // so the folder also outlives the server that was given a file in it.
    std::filesystem::path keysFile_ = folder_.path() / "nemrixServiceAgent" / "agent.conf";
    std::unique_ptr<DemoServerProcess> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(AgentSide, RealAgentRelaysInfoAndAcceptsTheSignedAnswer) {
    // Chosen before the agent starts because the agent gets it as an argument and the test's
    // client connects to the same number.
    const int agentPort = agenttest::freeLoopbackPort();
    agenttest::AgentProcess agent(folder_.path(), folder_.path() / "HKLM.db",
                                  {"-port", std::to_string(agentPort)});
    // The process starts in the background; a request posted before it listens would fail for no
    // reason the test is about.
    ASSERT_TRUE(agent.waitUntilServing(agentPort)) << agent.stderrText();

    const json request = pageRequest("info", "");  // the agent's version needs no log-in
    ASSERT_TRUE(request.contains("Token")) << request.dump();
    // The token has to name this very server, port included, and the relay path that the other
    // tests post to directly.
    EXPECT_EQ(tokenClaims(request)["ServerURL"], server_->baseUrl() + "/nemrix/agent/relay");
    httplib::Client agentClient("127.0.0.1", agentPort);
    // Sent as a browser would send it with the page's request; it has to come back in the Extra
    // part of the result.
    const std::string origin = server_->baseUrl();
    const auto reply =
        agentClient.Post("/agent/work", {{"Origin", origin}}, request.dump(), "application/json");
    ASSERT_TRUE(reply);
    const json work = json::parse(reply->body, nullptr, false);
    // Looking up a key in something that is not an object throws, so this stops first and shows
    // the raw answer.
    ASSERT_TRUE(work.is_object()) << "HTTP " << reply->status << ": " << reply->body;
    EXPECT_EQ(work["Error"], "") << reply->body << agenttest::readFile(agent.logFile());
    EXPECT_EQ(work["Result"]["Name"], "nemrixServiceAgent");
    EXPECT_EQ(work["Result"]["Extra"]["Origin"], origin);

    // Each request is answered once: the same one relayed again is refused.
    const auto again =
        agentClient.Post("/agent/work", {{"Origin", origin}}, request.dump(), "application/json");
    ASSERT_TRUE(again);
    const json refused = json::parse(again->body, nullptr, false);
    ASSERT_TRUE(refused.is_object()) << "HTTP " << again->status << ": " << again->body;
    EXPECT_EQ(refused["Error"], "error Response : unknown or used request");
}

// The agent's part is played here: relay, read the signed answer, log in with what it carries.
TEST_F(AgentSide, AppLoginAnswerGrantsOneCredentialLogIn) {
    std::string cookie;
    ASSERT_EQ(logIn(demoservertest::loginFields("DEMO", "demo", "demo1234"), &cookie)["RESULT"],
              "SUCCESS");
    // Unlike "info", this command is refused without a session.
    EXPECT_EQ(pageRequest("applogin", "")["ERROR"], "not logged on");
    const json request = pageRequest("applogin", cookie);
    ASSERT_TRUE(request.contains("Token")) << request.dump();
    const auto keys = keysOf(request);
    // An ordered object keeps the fields as written here; plain json would sort them by name and
    // put Info before Token.
    const nlohmann::ordered_json relayed = {
        {"AppID", request["AppID"]},
        {"Token", request["Token"]},
        {"Info", request["Info"]},
        {"XData", agentrelay::encryptText(keys, json{{"Origin", server_->baseUrl()}}.dump())}};
    const auto posted =
        client_->Post("/nemrix/agent/relay", relayed.dump(), "application/json; charset=UTF-8");
    ASSERT_TRUE(posted);
    const json answer = json::parse(posted->body);
    ASSERT_EQ(answer["Error"], "") << posted->body;
    // Two layers, opened from the outside in: Info is decrypted with the request's keys, and the
    // text inside is itself a signed token, checked with tokenKey.
    const json claims = agentrelay::verifiedClaims(
        keys.tokenKey, agentrelay::decryptText(keys, answer["Info"].get<std::string>()));
    ASSERT_EQ(claims["Command"], "applogin");
    const json loginData = claims["RequestData"]["RequestData"];
    // The first two log-in fields joined by a dot: "DEMO" and "demo".
    EXPECT_EQ(loginData["UserID"], "DEMO.demo");

    // The client the agent starts posts "/auth_nonce", the nonce and the custom text; once.
    const auto fields = demoservertest::credentialFields(
        "DEMO", "demo", "/auth_nonce", tokenClaims(request)["Nonce"], loginData["Custom"]);
    const json first = logIn(fields);
    EXPECT_EQ(first["RESULT"], "SUCCESS");
    EXPECT_EQ(first["USER_INFO"]["NUR_NIC"], "데모 사용자");
    // The same fields a second time: the first log-in used the credential up.
    EXPECT_EQ(logIn(fields)["DETAIL"], "SESSION_OUT");
}

TEST_F(AgentSide, RelayedRequestsTheServerDidNotIssueAreRefused) {
    const json request = pageRequest("info", "");
    const auto keys = keysOf(request);
    // Encrypted with the right keys, so that in the forged request below the token is the only
    // thing wrong.
    const std::string xData = agentrelay::encryptText(keys, R"({"Origin":""})");
    const auto refusal = [this](const std::string& body, const std::string& type) {
        const auto posted = client_->Post("/nemrix/agent/relay", body, type);
        return posted ? json::parse(posted->body, nullptr, false)["Error"].get<std::string>()
                      : "<no answer>";
    };
    nlohmann::ordered_json forged = {{"AppID", request["AppID"]},
                                     {"Token", request["Token"].get<std::string>() + "x"},
                                     {"Info", request["Info"]},
                                     {"XData", xData}};
    EXPECT_EQ(refusal(forged.dump(), "application/json; charset=UTF-8"),
              "bad request: token does not verify");
    // rfind() with position 0 only matches at the start, so the rest of the message may vary. "{}"
    // has the accepted content type and fails on its fields; the next body is refused for its type
    // already.
    EXPECT_EQ(refusal("{}", "application/json; charset=UTF-8").rfind("bad request: fields", 0), 0u);
    EXPECT_EQ(refusal("not json", "text/plain").rfind("bad request: content type", 0), 0u);
    EXPECT_EQ(pageRequest("update", "")["ERROR"], "unknown command: update");
}

}  // namespace
