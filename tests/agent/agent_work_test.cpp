// The real agent relaying pages' requests to a fake product server, both on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>

#include "agent_process.h"
#include "common_crypt_base64.h"
#include "fake_product_server.h"
#include "test_crypto.h"

namespace {

using namespace agenttest;
using nlohmann::json;

// The agent accepts only a head of 21 characters and a tail of 2, as the last test here shows.
// Changing the length of either leaves the agent unconfigured and fails the whole suite.
const std::string kHead = "test-key-head-21chars";
const std::string kTail = "zz";
const std::string kAppId = "APP-1";
const std::string kNonce = "nonce-4711";
const std::string kOrigin = "https://app.example";
// Short enough for the time-out case, long enough for every other relay on a loaded machine.
constexpr int kRelayTimeoutSeconds = 3;

// Encodes every byte except letters, digits, '-', '_' and '.'. In a form body a bare '+' would be
// read as a blank and '&' would end the field. For example '=' is 0x3D: the high half 3 and the
// low half 13 give "%3D".
std::string percentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: a negative char is not allowed for isalnum, and shifting it would
    // index outside the hex table.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

// Status 0 means that no answer came at all. The raw text is kept beside the parsed body because
// json sorts its keys, so the order on the wire can be checked only in the text.
struct Reply {
    int status = 0;
    json body;
    std::string raw;
};

// One agent and one fake server serve the whole suite, so the log and the list of relayed requests
// grow from test to test. Tests must therefore look only for log text of their own, and count
// relays from relayedBefore_ on.
class AgentWorkTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempDir>();
        std::filesystem::create_directories(folder_->path() / "nemrixServiceAgent");
        // The file is in place before the agent starts. It carries the same head and tail that the
        // fake server gets, so both sides can derive the same keys, and the short relay time-out
        // that the slow case relies on.
        writeFile(folder_->path() / "nemrixServiceAgent" / "agent.conf",
                  "# test keys\nKeyHead=" + kHead + "\nKeyTail=" + kTail +
                      "\nRelayTimeoutSec=" + std::to_string(kRelayTimeoutSeconds) + "\n");
        server_ = std::make_unique<FakeProductServer>(kHead, kTail);
        port_ = freeLoopbackPort();
        agent_ = std::make_unique<AgentProcess>(
            folder_->path(), folder_->path() / "HKLM.db",
            std::vector<std::string>{"-port", std::to_string(port_)});
        // The suite's first request must not meet an agent that is still binding its port.
        ASSERT_TRUE(agent_->waitUntilServing(port_)) << agent_->stderrText();
    }
    static void TearDownTestSuite() {
        // The agent goes first, so that it never runs without the server it relays to or the
        // folder that holds its settings and log.
        agent_.reset();
        server_.reset();
        folder_.reset();
    }
    void SetUp() override { relayedBefore_ = server_->relayed().size(); }

    // A complete, valid set of claims that expires in 600 seconds. Tests change one claim at a
    // time, so a refusal can be put down to that claim.
    static json tokenClaims() {
        return {{"AppID", kAppId},          {"ServerURL", server_->url()},
                {"AppInstallName", "demo"}, {"AppExeName", "nemrix"},
                {"Nonce", kNonce},          {"exp", std::time(nullptr) + 600}};
    }
    // The keys depend on the app id and the nonce as well as on head and tail. They are made from
    // the constants even when a test alters those claims.
    static TestKeys keys() { return testKeysFor(kHead, kAppId, kTail, kNonce); }

    // The token is a signed JWT; Info is a second JWT signed with the same key and then encrypted.
    // Since altered claims are signed afresh here, the signature stays right and the agent fails
    // on the claim itself.
    static json callerBody(const json& claims, const std::string& command = "info") {
        return {{"AppID", kAppId},
                {"Token", makeJwt(keys().tokenKey, claims)},
                {"Info", encryptForTest(keys(), makeJwt(keys().tokenKey, {{"Command", command}}))}};
    }

    static Reply post(const std::string& body,
                      const std::string& contentType = "application/json") {
        httplib::Client client("127.0.0.1", port_);
        // The agent may wait 3 seconds for the server before it replies with a time-out error. The
        // client must wait longer than that, or it would give up before the reply arrives.
        client.set_read_timeout(20, 0);
        const auto result = client.Post("/agent/work", {{"Origin", kOrigin}}, body, contentType);
        if (!result) {
            return {};
        }
        // With exceptions switched off, a body that is no JSON yields a discarded value, so the
        // test fails on its expectation and keeps the raw text to show.
        return {result->status, json::parse(result->body, nullptr, false), result->body};
    }

    // With 5 requests recorded at SetUp and 7 now, this gives the last two. It relies on the
    // server's list only growing.
    std::vector<Relayed> relayedNow() const {
        const auto all = server_->relayed();
        return {all.begin() + static_cast<long>(relayedBefore_), all.end()};
    }

    // The agent is still running and writes its log from a thread of its own, so a plain read
    // could miss the latest lines. The text covers the whole suite so far.
    static std::string log() { return agent_->settledLog(); }

    // The static members are what the tests share; relayedBefore_ is set afresh for each test.
    static inline std::unique_ptr<TempDir> folder_;
    static inline std::unique_ptr<FakeProductServer> server_;
    static inline std::unique_ptr<AgentProcess> agent_;
    static inline int port_ = 0;
    std::size_t relayedBefore_ = 0;
};

TEST_F(AgentWorkTest, InfoIsRelayedCheckedAndAnswered) {
    server_->script([](const Relayed& request) {
        return Answer{200, FakeProductServer::signedAnswer(request, answerClaims("info"),
                                                           {{"Server", "ok"}, {"N", 2}})};
    });
    const json body = callerBody(tokenClaims());
    const Reply reply = post(body.dump());

    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["Error"], "");
    const json& result = reply.body["Result"];
    EXPECT_EQ(result["Extra"], (json{{"Server", "ok"}, {"N", 2}}));
    EXPECT_EQ(result["Message"], "");
    EXPECT_EQ(result["Name"], "nemrixServiceAgent");
    EXPECT_EQ(result["Version"], "1.0.0");
    EXPECT_FALSE(result["License"].get<std::string>().empty());
    EXPECT_FALSE(result["Site"].get<std::string>().empty());
    // Each key must stand further on in the text than the one before, which proves the order. The
    // first passes against 0 because the text opens with a brace.
    std::size_t last = 0;
    for (const char* key :
         {"\"Extra\"", "\"License\"", "\"Message\"", "\"Name\"", "\"Site\"", "\"Version\""}) {
        const std::size_t at = reply.raw.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key << " out of order in " << reply.raw;
        last = at;
    }
    // Checks the layout too: two blanks of indentation for each level.
    EXPECT_NE(reply.raw.find("\n  \"Result\": {\n    \"Extra\": {"), std::string::npos);

    const auto relayed = relayedNow();
    ASSERT_EQ(relayed.size(), 1u);
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(relayed[0].problems.empty()) << relayed[0].problems.front();
    EXPECT_EQ(relayed[0].fields["AppID"], kAppId);
    // Token and Info must arrive exactly as the caller sent them, not decrypted or signed again.
    EXPECT_EQ(relayed[0].fields["Token"], body["Token"]);
    EXPECT_EQ(relayed[0].fields["Info"], body["Info"]);
    EXPECT_EQ(relayed[0].origin, kOrigin);
    EXPECT_NE(log().find("[INFO] Work : Request : Command : info\n"), std::string::npos);
    EXPECT_NE(log().find("[INFO] Work : Response : Command : info\n"), std::string::npos);
}

TEST_F(AgentWorkTest, RequestsOneAfterAnotherShareOneConnectionToTheServer) {
    server_->script([](const Relayed& request) {
        return Answer{200, FakeProductServer::signedAnswer(request, answerClaims("info"))};
    });
    // The list already holds the connections of earlier tests. With 4 entries before, the three
    // requests below are entries 4, 5 and 6.
    const std::size_t before = server_->peerPorts().size();
    for (int request = 0; request < 3; ++request) {
        const Reply reply = post(callerBody(tokenClaims()).dump());
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body["Error"], "") << reply.raw;
    }
    const auto ports = server_->peerPorts();
    // The count has to be right before the list is indexed. An equal peer port for all three
    // requests means they came over one TCP connection that was kept open.
    ASSERT_EQ(ports.size(), before + 3);
    EXPECT_EQ(ports[before + 1], ports[before]);
    EXPECT_EQ(ports[before + 2], ports[before]);
}

TEST_F(AgentWorkTest, ServerAnswersThatFailReplyWithTheirStepError) {
    struct Case {
        const char* name;
        Script script;
        std::string error;
        json extra;
    };
    // Builds a script that answers with properly made but chosen claims. It captures them by
    // value, because the script runs long after this call has returned.
    const auto withClaims = [](json claims, std::string key = "") {
        return [claims, key](const Relayed& request) {
            return Answer{200,
                          FakeProductServer::signedAnswer(request, claims, json::object(), key)};
        };
    };
    // Four valid answers, each with one member of the wrong type, at the top level or inside
    // RequestData. Signature and encryption stay right, so only the check of that member can
    // refuse them.
    json requestDataText = answerClaims("info");
    requestDataText["RequestData"] = "text";
    json responseDataArray = answerClaims("info");
    responseDataArray["ResponseData"] = json::array();
    json innerRequestDataNull = answerClaims("info");
    innerRequestDataNull["RequestData"]["RequestData"] = nullptr;
    json innerResponseDataText = answerClaims("info");
    innerResponseDataText["RequestData"]["ResponseData"] = "text";
    // Extra is filled only where the response itself could be read: in the busy and empty info
    // cases the server's Result is passed on beside the error. A response that fails to parse
    // loses its Result too, as the case with the port as text shows.
    const std::vector<Case> cases = {
        {"status 500",
         [](const Relayed&) {
             return Answer{500, "{}"};
         },
         "response Status : 500 Internal Server Error", json::object()},
        {"error with result",
         [](const Relayed&) {
             return Answer{200, R"({"Error":"busy","Result":{"Queue":3}})"};
         },
         "error Response : busy",
         {{"Queue", 3}}},
        {"empty info",
         [](const Relayed&) {
             return Answer{200, R"({"Result":{"a":1}})"};
         },
         "empty Response Info",
         {{"a", 1}}},
        {"malformed info",
         [](const Relayed&) {
             return Answer{200, R"({"Info":"%%%"})"};
         },
         "decrypt Response Info", json::object()},
        {"not json",
         [](const Relayed&) {
             return Answer{200, "<html>"};
         },
         "parse Response", json::object()},
        {"agent port as text",
         [](const Relayed&) {
             return Answer{200, R"({"Result":{"a":1},"Agent":{"Port":"1"}})"};
         },
         "parse Response", json::object()},
        {"signed with another key", withClaims(answerClaims("info"), "another signing key"),
         "parse Response Info", json::object()},
        {"RequestData not an object", withClaims(requestDataText), "empty RequestData",
         json::object()},
        {"inner RequestData null", withClaims(innerRequestDataNull), "empty RequestDataRequestData",
         json::object()},
        {"inner ResponseData text", withClaims(innerResponseDataText),
         "empty RequestDataResponseData", json::object()},
        {"ResponseData not an object", withClaims(responseDataArray), "empty ResponseData",
         json::object()},
        {"slower than the time-out",
         [](const Relayed&) {
             // The answer is held back for 6 seconds, twice the relay time-out, yet well within
             // the 20 seconds the test's client waits.
             return Answer{200, "{}", std::chrono::seconds(2 * kRelayTimeoutSeconds)};
         },
         "post Do", json::object()},
    };
    for (const auto& test : cases) {
        server_->script(test.script);
        const Reply reply = post(callerBody(tokenClaims()).dump());
        // A failed relay is still answered with status 200; the caller learns of the failure only
        // from the Error text.
        ASSERT_EQ(reply.status, 200) << test.name;
        EXPECT_EQ(reply.body["Error"], test.error) << test.name;
        // The comparison is exact, so on failure the agent's own fields such as Name and Version
        // must be absent.
        EXPECT_EQ(reply.body["Result"], (json{{"Extra", test.extra}})) << test.name;
    }
}

TEST_F(AgentWorkTest, UnknownCommandIsLoggedAndAnsweredWithoutError) {
    server_->script([](const Relayed& request) {
        // The answer is signed correctly but names a command the caller did not ask for, so it
        // passes the cryptographic checks and is stopped only by the command itself.
        return Answer{200, FakeProductServer::signedAnswer(request, answerClaims("update"))};
    });
    const Reply reply = post(callerBody(tokenClaims()).dump());
    EXPECT_EQ(reply.body["Error"], "");
    EXPECT_EQ(reply.body["Result"], (json{{"Extra", json::object()}}));
    EXPECT_NE(log().find("[ERROR] Work : work error : update :  : not allow Response Command : "
                         "update\n"),
              std::string::npos);
}

TEST_F(AgentWorkTest, RequestsThatFailTheirChecksAreNeverRelayed) {
    // Replaces one claim in an otherwise valid set, so each case below breaks a single rule.
    const auto claimsWith = [](const char* name, json value) {
        json claims = tokenClaims();
        claims[name] = value;
        return claims;
    };
    json withoutInstallName = tokenClaims();
    withoutInstallName.erase("AppInstallName");
    json emptyInfo = callerBody(tokenClaims());
    emptyInfo["Info"] = "";
    json garbledInfo = callerBody(tokenClaims());
    garbledInfo["Info"] = "AAAA";
    json foreignInfo = callerBody(tokenClaims());
    // Encrypted with the right keys but signed inside with another, so it gets through decryption
    // and must fail at the signature.
    foreignInfo["Info"] = encryptForTest(keys(), makeJwt("another key", {{"Command", "info"}}));
    json rsaToken = callerBody(tokenClaims());
    rsaToken["Token"] = makeJwt(keys().tokenKey, tokenClaims(), "RS256");

    // The cases fix which step reports what. An empty body still binds, to empty fields, and fails
    // at the token. An expiry of 1000 lies in 1970. A claim of the wrong type, such as true or 5,
    // is reported as empty. The address that is no URL passes the check for emptiness and fails
    // only when the request is built.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"AppID":5})", "bind"},
        {"", "parse Token"},
        {rsaToken.dump(), "parse Token"},
        {callerBody(claimsWith("exp", 1000)).dump(), "parse Token"},
        {callerBody(claimsWith("AppID", "APP-2")).dump(), "mismatch AppID Token"},
        {callerBody(claimsWith("ServerURL", "")).dump(), "empty ServerURL"},
        {callerBody(withoutInstallName).dump(), "empty AppInstallName"},
        {callerBody(claimsWith("AppExeName", true)).dump(), "empty AppExeName"},
        {callerBody(claimsWith("Nonce", 5)).dump(), "empty Nonce"},
        {emptyInfo.dump(), "empty Info"},
        {garbledInfo.dump(), "decrypt Info"},
        {foreignInfo.dump(), "parse Info"},
        {callerBody(claimsWith("ServerURL", "not a url")).dump(), "post NewRequest"},
    };
    for (const auto& [body, error] : cases) {
        const Reply reply = post(body);
        EXPECT_EQ(reply.body["Error"], error) << body;
        EXPECT_EQ(reply.body["Result"], (json{{"Extra", json::object()}})) << body;
    }
    // Checked once after the loop, so a relay caused by any one of the cases would show here.
    EXPECT_TRUE(relayedNow().empty());
    EXPECT_NE(log().find("Unexpected signing method: RS256"), std::string::npos);
}

// Unsigned tokens a hostile page can send: the agent answers each and stays up, and its log
// never echoes them.
TEST_F(AgentWorkTest, HostileTokensAndBodiesAreRefusedAndTheAgentKeepsServing) {
    constexpr std::size_t kDeep = 50000;
    // Joins header, payload and signature with dots as in a JWT. Only the header varies, so the
    // cases aim at the code that reads it before any signature can be checked.
    const auto tokenWithHeader = [](const std::string& header) {
        return nemrixlib::CommonCryptBase64RawUrlEncode(header) + "." +
               nemrixlib::CommonCryptBase64RawUrlEncode("{}") + ".c2ln";
    };
    // 50000 opening and 50000 closing brackets: valid JSON, but deep enough to exhaust the stack
    // of a parser or destructor that recurses once per level.
    const std::string nested = std::string(kDeep, '[') + std::string(kDeep, ']');
    const std::string longName(40000, 'A');
    const auto bodyWithToken = [](const std::string& token) {
        return json{{"AppID", kAppId}, {"Token", token}, {"Info", "x"}}.dump();
    };
    // The nesting stands once as the algorithm itself, once in an unrelated member beside a valid
    // algorithm, and once in the body outside any token. The last fails at binding, before a token
    // is looked at.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {bodyWithToken(tokenWithHeader(R"({"alg":)" + nested + "}")), "parse Token"},
        {bodyWithToken(tokenWithHeader(R"({"alg":")" + longName + "\"}")), "parse Token"},
        {bodyWithToken(tokenWithHeader(R"({"x":)" + nested + R"(,"alg":"HS256"})")), "parse Token"},
        {R"({"AppID":)" + nested + "}", "bind"},
    };
    for (const auto& [body, error] : cases) {
        const Reply reply = post(body);
        EXPECT_EQ(reply.status, 200) << body.substr(0, 40);
        EXPECT_EQ(reply.body["Error"], error) << body.substr(0, 40);
    }
    // An ordinary request afterwards shows that the process survived all the cases.
    EXPECT_EQ(post(callerBody(tokenClaims()).dump()).status, 200);
    // A run of 1000 equal characters can come only from the large inputs. A short excerpt in the
    // log would not fail this.
    EXPECT_EQ(log().find(std::string(1000, '[')), std::string::npos);
    EXPECT_EQ(log().find(std::string(1000, 'A')), std::string::npos);
}

TEST_F(AgentWorkTest, TheLogCarriesDigestsOfSecretsNotTheSecrets) {
    json claims = tokenClaims();
    // The expired token makes the agent fail at parsing it, the step whose error line describes
    // the token.
    claims["exp"] = 1000;
    const json body = callerBody(claims);
    post(body.dump());
    const std::string token = body["Token"];
    EXPECT_EQ(log().find(token), std::string::npos);
    // The log may name the token's length and digest, which is enough to match a report to a
    // request without revealing the token.
    EXPECT_NE(log().find("[ERROR] Work : parse Token : (" + std::to_string(token.size()) +
                         " bytes, sha256 "),
              std::string::npos);
}

TEST_F(AgentWorkTest, NumbersAndEveryBodyFormReachTheServer) {
    server_->script([](const Relayed& request) {
        return Answer{200, FakeProductServer::signedAnswer(request, answerClaims("info"))};
    });
    json claims = tokenClaims();
    // A number is accepted for this claim and must not be refused as empty, unlike the number
    // given as Nonce in the refusal test.
    claims["AppInstallName"] = 7;
    const json body = callerBody(claims);
    const std::string token = body["Token"];
    const std::string info = body["Info"];
    // The same token and Info travel as JSON, as a form and as XML, so a difference in the replies
    // can come only from how the body is read. The form needs percentEncoded to keep its fields
    // intact.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {body.dump(), "application/json; charset=UTF-8"},
        {"AppID=" + kAppId + "&Token=" + percentEncoded(token) + "&Info=" + percentEncoded(info),
         "application/x-www-form-urlencoded"},
        {"<?xml version=\"1.0\"?><CallerParam><AppID>" + kAppId + "</AppID><Token>" + token +
             "</Token><Info>" + info + "</Info></CallerParam>",
         "application/xml"},
    };
    for (const auto& [text, contentType] : forms) {
        const Reply reply = post(text, contentType);
        EXPECT_EQ(reply.body["Error"], "") << contentType;
        EXPECT_EQ(reply.body["Result"]["Name"], "nemrixServiceAgent") << contentType;
    }
    // One relay for each form shows that none was answered without asking the server.
    EXPECT_EQ(relayedNow().size(), forms.size());
}

// Outside the fixture, since it needs an agent of its own with unusable keys: a head of 9
// characters where 21 are required. The agent must still start and answer, so that a page gets a
// readable error and not a refused connection.
TEST(AgentWithoutKeys, ServesButRefusesEveryWorkRequest) {
    TempDir folder;
    std::filesystem::create_directories(folder.path() / "nemrixServiceAgent");
    writeFile(folder.path() / "nemrixServiceAgent" / "agent.conf",
              "KeyHead=too-short\nKeyTail=zz\n");
    const int port = freeLoopbackPort();
    AgentProcess agent(folder.path(), folder.path() / "HKLM.db", {"-port", std::to_string(port)});
    ASSERT_TRUE(agent.waitUntilServing(port)) << agent.stderrText();

    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post("/agent/work", R"({"AppID":"APP-1"})", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const json reply = json::parse(result->body, nullptr, false);
    EXPECT_EQ(reply["Error"], "agent not configured");
    EXPECT_EQ(reply["Result"], (json{{"Extra", json::object()}}));
    // The agent is still running, so the log has to settle before it is searched.
    const std::string log = agent.settledLog();
    EXPECT_NE(log.find("KeyHead must hold 21 characters and KeyTail 2"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] Work : agent not configured\n"), std::string::npos) << log;
}

}  // namespace
