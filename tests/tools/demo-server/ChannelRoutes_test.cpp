// The demo web application's page-to-page channel, through the real server on loopback.

#include "DemoServerProcess.h"
#include "LoginFormForTest.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using json = nlohmann::json;
using demoservertest::DemoServerProcess;
using namespace std::chrono_literals;

// The tests play several users' pages against a server that is new for each test, so no queue or
// online state carries over. SetUp() logs demo and kim in, but it is polling that brings a page
// online, so a test polls for the receiver before it sends. A packet then goes out with the
// sender's cookie, and the receiver's next poll shows what arrived. The user behind parkUid never
// logs in here and stands for someone offline.
const std::string demoUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0001";
const std::string kimUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0002";
const std::string parkUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0003";

// Three bytes form one 24-bit number, written as four letters of six bits each; missing bytes
// count as zero and their letters become '='. "M" is 0x4D0000, which gives letters 19 and 16 and
// so "TQ==".
std::string base64(const std::string& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended over the
        // other two where char is signed.
        const unsigned chunk = (unsigned(uint8_t(bytes[i])) << 16) |
                               (i + 1 < bytes.size() ? unsigned(uint8_t(bytes[i + 1])) << 8 : 0) |
                               (i + 2 < bytes.size() ? unsigned(uint8_t(bytes[i + 2])) : 0);
        text += alphabet[(chunk >> 18) & 63];
        text += alphabet[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return text;
}

// The target is the third argument, while the sender is named only inside the encoded body. That
// makes the claimed sender independent of the cookie the packet is posted with, which is how a
// test poses as someone else.
json packetFrom(const std::string& senderUid, const std::string& to) {
    const std::string body = R"({"sender":{"uid":")" + senderUid + R"(","clienttype":"pc"}})";
    return {{"args", {"file", "w1", to, "propose", "s2r", "1", base64(body), "peer", "feature"}}};
}

class ChannelRoutes : public testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<DemoServerProcess>(std::vector<std::string>{});
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        demo_ = logIn("demo", demoservertest::demoPassword);
        kim_ = logIn("kim", "kim1234");
    }

    std::string logIn(const std::string& id, const std::string& password) {
        const auto result = client_->Post(
            "/nemrix/loginProcess",
            demoservertest::formBody(demoservertest::loginFields("DEMO", id, password)),
            "application/x-www-form-urlencoded");
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(result);
        const std::string cookie = result ? result->get_header_value("Set-Cookie") : "";
        return cookie.substr(0, cookie.find(';'));
    }

    // More than a read: it marks the user as online and empties the user's queue, so messages have
    // to be checked on the value returned.
    json poll(const std::string& cookie) {
        const auto result = client_->Get("/nemrix/api/channel/poll", {{"Cookie", cookie}});
        return result ? json::parse(result->body, nullptr, false) : json();
    }

    // -1 stands for no answer at all, which no HTTP status can be mistaken for.
    int post(const std::string& cookie, const json& body) {
        const auto result = client_->Post("/nemrix/api/channel/send", {{"Cookie", cookie}},
                                          body.dump(), "application/json");
        return result ? result->status : -1;
    }

    std::unique_ptr<DemoServerProcess> server_;
    std::unique_ptr<httplib::Client> client_;
    std::string demo_, kim_;
};

TEST_F(ChannelRoutes, APacketReachesItsTargetsPageWithTheSendersArguments) {
    poll(kim_);  // kim's page is online
    EXPECT_EQ(poll(demo_)["ONLINE"], json({demoUid, kimUid}));
    ASSERT_EQ(post(demo_, packetFrom(demoUid, kimUid)), 200);
    const json got = poll(kim_);
    ASSERT_EQ(got["MESSAGES"].size(), 1u);
    // Nine arguments were sent; seven are handed on to the target.
    EXPECT_EQ(got["MESSAGES"][0]["args"].size(), 7u);
    EXPECT_EQ(got["MESSAGES"][0]["from"], demoUid);
    EXPECT_EQ(got["CLIENT_IP"], "127.0.0.1");
    EXPECT_TRUE(poll(kim_)["MESSAGES"].empty());
}

TEST_F(ChannelRoutes, RefusesStrangersImpostorsTheOfflineAndWhatIsNoPacket) {
    poll(kim_);
    // The refusals differ by cause: an unknown session gives 401, a sender other than the
    // session's user 403, a target that is not online 409, and malformed arguments 400.
    EXPECT_EQ(post("NEMRIX_SESSION=nobody", packetFrom(demoUid, kimUid)), 401);
    EXPECT_EQ(post(demo_, packetFrom(kimUid, kimUid)), 403);    // posing as kim
    EXPECT_EQ(post(demo_, packetFrom(parkUid, kimUid)), 403);   // posing as another
    EXPECT_EQ(post(demo_, packetFrom(demoUid, parkUid)), 409);  // park is not online
    EXPECT_EQ(post(demo_, json{{"args", {"file", "w"}}}), 400);
    EXPECT_EQ(post(demo_, json{{"args", {1, 2, 3, 4, 5, 6, 7}}}), 400);
    EXPECT_TRUE(poll(kim_)["MESSAGES"].empty());
}

// A page's long poll lasts five seconds unless something comes for it: a user coming online or
// logging out comes at once, with who is online now.
TEST_F(ChannelRoutes, AWaitingPollEndsWhenAUserComesOrGoes) {
    // Brings demo online beforehand, so that demo's own arrival is not the change that ends the
    // waiting poll.
    poll(demo_);
    const auto waitFor = [&](const std::function<void()>& meanwhile) {
        const auto started = std::chrono::steady_clock::now();
        auto waiting = std::async(std::launch::async, [&] {
            // A client of its own, since client_ is used by meanwhile() while this request is
            // still open.
            httplib::Client own("127.0.0.1", server_->port());
            const auto result = own.Get("/nemrix/api/channel/poll?wait=1", {{"Cookie", demo_}});
            return result ? json::parse(result->body, nullptr, false) : json();
        });
        // Gives the poll time to reach the server; a change made earlier would already be past
        // when the waiting begins.
        std::this_thread::sleep_for(300ms);
        meanwhile();
        const json answer = waiting.get();
        // Below the five seconds of an undisturbed poll, so one that merely ran out fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
        return answer["ONLINE"];
    };
    EXPECT_EQ(waitFor([&] { poll(kim_); }), json({demoUid, kimUid}));
    EXPECT_EQ(waitFor([&] {
                  client_->Get("/nemrix/logout", {{"Cookie", kim_}});
              }),
              json({demoUid}));
}

TEST_F(ChannelRoutes, AFloodFillsTheTargetsQueueAndNoMore) {
    poll(kim_);
    int accepted = 0;
    int refused = 0;
    // The choice yields the counter itself, which is then raised. kim does not poll during the
    // loop, so nothing leaves the queue: 512 fit and 600 - 512 = 88 are refused.
    for (int i = 0; i < 600; ++i) {
        (post(demo_, packetFrom(demoUid, kimUid)) == 200 ? accepted : refused) += 1;
    }
    EXPECT_EQ(accepted, 512);
    EXPECT_EQ(refused, 88);
    EXPECT_EQ(poll(kim_)["MESSAGES"].size(), 512u);
}

}  // namespace
