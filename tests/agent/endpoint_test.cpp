// The endpoint's layers on loopback, with a stand-in for the work behind them.
#include <arpa/inet.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <thread>
#include <vector>

#include "server.h"

namespace {

using agent::AgentServer;
using agent::WorkRequest;

std::string gunzip(const std::string& data) {
    z_stream stream{};
    // In zlib 15 is the largest window and adding 16 makes it accept the gzip format only, so a
    // raw or zlib-wrapped body counts as a failure.
    inflateInit2(&stream, 15 + 16);
    // The whole output must fit into these 64 KiB, as inflate is called just once. A longer reply
    // would not reach the end of the stream and would be reported as not gzip.
    std::string out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    // Cuts the buffer to the bytes actually produced, so it can be compared with the plain body.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : "<not gzip>";
}

// A bare socket lets a test send half a request or stay silent, which an HTTP client would not do.
// Returns -1 on failure; otherwise the caller has to close the descriptor.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What arrives until the server closes (bounded by a 20 s receive time-out).
std::string receiveUntilClosed(int fd) {
    // The limit applies to each recv, not to the whole exchange, so a peer that keeps sending can
    // take longer.
    const timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string received;
    char buffer[4096];
    // Ends at 0, when the peer has closed, and at -1, on a time-out or an error. Callers cannot
    // tell these apart and judge by the text received.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

// Runs the real server on a thread of its own for each test, with a small function in place of the
// work, so that guard, CORS, compression and limits are seen from the outside.
class EndpointTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<AgentServer>(
            [](const WorkRequest& request) {
                // This body makes the work throw, for the test of faults. Any other body is echoed
                // in the reply, which lets a test prove that its request got through to the work.
                if (request.body == "boom") {
                    throw std::runtime_error("work fault");
                }
                agentinfo::workReturnInfo reply;
                reply.Result["Extra"] = nlohmann::json::object();
                reply.Result["Body"] = request.body;
                return reply;
            },
            limits());
        // Port 0 lets the system choose. Binding here, before the thread starts, reports a failure
        // at once and makes port() usable for the client below.
        ASSERT_FALSE(server_->bind(0));
        thread_ = std::thread([this] { server_->serve(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        // The client would otherwise unpack gzip replies itself and the test could not examine the
        // bytes sent.
        client_->set_decompress(false);
        client_->set_read_timeout(30, 0);
    }
    void TearDown() override {
        // serve() returns only after the stop, so joining first would wait for ever. Without the
        // join, destroying a running std::thread would end the test program.
        server_->stop();
        thread_.join();
    }

    // Short enough for a test to see a slow request cut off.
    virtual agent::HttpLimits limits() const {
        // SetUp calls this after the object is fully built, so the override in a derived fixture
        // takes effect.
        agent::HttpLimits limits;
        limits.header = std::chrono::milliseconds(1500);
        limits.body = std::chrono::milliseconds(1500);
        return limits;
    }

    httplib::Result post(const std::string& path, const httplib::Headers& headers,
                         const std::string& body = "{}") {
        return client_->Post(path.c_str(), headers, body, "application/json");
    }

    std::unique_ptr<AgentServer> server_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(EndpointTest, GuardRefusesOtherHostsAndMethodsWithStatus200) {
    const auto get = client_->Get("/agent/work");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    // Guard refusals carry status 200 and a JSON error, so the body has to be compared as well as
    // the status.
    EXPECT_EQ(get->body, "{\n  \"Error\": \"not allow method\"\n}");
    EXPECT_EQ(get->get_header_value("Content-Type"), "application/json; charset=UTF-8");

    const std::string port = std::to_string(server_->port());
    // All of these reach the same loopback socket; only the Host header differs. A check of the
    // peer address alone would let them through.
    for (const std::string& host :
         std::vector<std::string>{"[::1]:" + port, "example.test:" + port, "LOCALHOST"}) {
        const auto refused = post("/agent/work", {{"Host", host}});
        ASSERT_TRUE(refused) << host;
        EXPECT_EQ(refused->body, "{\n  \"Error\": \"not allow host\"\n}") << host;
    }
    const auto passed = post("/agent/work", {{"Host", "localhost:" + port}});
    ASSERT_TRUE(passed);
    // The status would be 200 for a refusal as well, so the echoed body is the proof that the work
    // was reached.
    EXPECT_NE(passed->body.find("\"Body\": \"{}\""), std::string::npos) << passed->body;
}

TEST_F(EndpointTest, PreflightIsAnsweredForAnyOriginWithTheAskedHeaders) {
    const auto preflight =
        client_->Options("/agent/work", {{"Origin", "https://anywhere.example"},
                                         {"Access-Control-Request-Method", "POST"},
                                         {"Access-Control-Request-Headers", "content-type,x-foo"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
    // The list is the one the request asked for, returned unchanged, not a fixed set.
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"), "content-type,x-foo");
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Methods"),
              "GET,HEAD,PUT,PATCH,POST,DELETE");
    // With any origin allowed, the reply must not offer credentials, and it sets no time for
    // caching the preflight.
    EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Credentials"));
    EXPECT_FALSE(preflight->has_header("Access-Control-Max-Age"));

    const auto simple = post("/agent/work", {{"Origin", "https://anywhere.example"}});
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST_F(EndpointTest, RepliesAreGzippedWhenAccepted) {
    const auto plain = post("/agent/work", {});
    const auto zipped = post("/agent/work", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(plain && zipped);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    // Comparing with the uncompressed reply to the same request shows that compression changes
    // only the encoding.
    EXPECT_EQ(gunzip(zipped->body), plain->body);
}

TEST_F(EndpointTest, OverrideOtherPathsAndFaultsGetTheFrameworkReplies) {
    // A real PUT is refused by the guard in JSON with status 200. Here the method on the wire is
    // POST, which the guard lets pass, and the override leads to a plain 405.
    const auto overridden = post("/agent/work", {{"X-HTTP-Method-Override", "PUT"}});
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->status, 405);

    const auto elsewhere = post("/agent/other", {});
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 404);

    const auto fault = post("/agent/work", {}, "boom");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->status, 500);
    // The exception must cost only its own request: the server has to answer the next one
    // normally.
    const auto after = post("/agent/work", {});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST_F(EndpointTest, ARefusedRequestsBodyIsNotReadAsTheNextRequest) {
    const int fd = connectTo(server_->port());
    ASSERT_GE(fd, 0);
    // A complete request of its own, whose 6-byte body the work would echo if it were ever run.
    const std::string hidden =
        "POST /agent/work HTTP/1.1\r\nHost: localhost\r\n"
        "Content-Length: 6\r\n\r\nhidden";
    // The declared length covers the whole inner request, so those bytes are body and nothing
    // else. The close header lets receiveUntilClosed end without waiting for its time-out.
    const std::string outer =
        "PUT /agent/work HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(hidden.size()) + "\r\n\r\n" + hidden;
    ASSERT_EQ(::send(fd, outer.data(), outer.size(), 0), static_cast<ssize_t>(outer.size()));
    const std::string received = receiveUntilClosed(fd);
    ::close(fd);
    EXPECT_NE(received.find("not allow method"), std::string::npos) << received;
    // Had the server left the refused body unread and taken it as the next request, the echo would
    // put this word into the reply.
    EXPECT_EQ(received.find("hidden"), std::string::npos) << received;
}

// Limits far longer than any wait of the test: no slow connection is cut off while it runs.
class EndpointWithLongLimitsTest : public EndpointTest {
protected:
    agent::HttpLimits limits() const override {
        agent::HttpLimits limits;
        limits.idle = limits.header = limits.body = std::chrono::seconds(60);
        return limits;
    }
};

// Slow and idle peers each hold only their own connection: with many of them open, another
// request is answered while every one of them is still held.
TEST_F(EndpointWithLongLimitsTest, SlowAndIdleConnectionsDoNotStopOthers) {
    std::vector<int> slow;
    // Of the 40 connections, 20 stop in the middle of the request line after 14 bytes and 20 send
    // nothing, which covers both slow and idle peers.
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0);
        if (i % 2 == 0) {
            ASSERT_EQ(::send(fd, "POST /agent/wo", 14, 0), 14);
        }
        slow.push_back(fd);
    }
    const auto reply = post("/agent/work", {{"Host", "localhost"}}, "quick");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    char byte = 0;
    for (const int fd : slow) {
        // A recv that would block means the connection is open with nothing to read. A return of 0
        // would mean the server had closed it, and 1 that it had answered.
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "a slow connection was answered";
        EXPECT_EQ(errno, EAGAIN);
        ::close(fd);
    }
}

// One that trickles its header is cut off at the header time limit, not when it ends.
TEST_F(EndpointTest, ATrickledHeaderIsCutOffAtTheLimit) {
    const int trickle = connectTo(server_->port());
    ASSERT_GE(trickle, 0);
    // These 44 bytes lack the blank line that ends a header. At one byte every 100 ms they take
    // about 4.4 seconds, well past the 1.5 second limit, while no single pause comes near it.
    const std::string request = "POST /agent/work HTTP/1.1\r\nHost: localhost\r\n";
    std::size_t sent = 0;
    std::string answer;
    char buffer[256];
    while (sent < request.size() && answer.empty()) {
        ASSERT_EQ(::send(trickle, request.data() + sent, 1, MSG_NOSIGNAL), 1);
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Looks for an answer without waiting, so the pace of the trickle stays the same and the
        // loop ends soon after the server speaks.
        const ssize_t got = ::recv(trickle, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            answer.assign(buffer, static_cast<std::size_t>(got));
        }
    }
    // Bytes left to send prove that the limit counts from the start of the header and is not
    // renewed by each byte.
    EXPECT_LT(sent, request.size()) << "the server waited for the whole slow header";
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    ::close(trickle);
}

// Too many header lines or too many header bytes are refused with 431 and the connection
// closed, before the server holds more than its limit.
TEST_F(EndpointTest, OversizedHeadersAreRefusedWith431) {
    // Many short lines test the limit on the count, while the other request has one unfinished
    // line of 200000 characters and tests the limit on size. Neither sends the closing blank line,
    // so the server has to refuse before the header is complete.
    std::string manyLines = "POST /agent/work HTTP/1.1\r\nHost: localhost\r\n";
    for (int i = 0; i < 5000; ++i) {
        manyLines += "X-Filler-" + std::to_string(i) + ": x\r\n";
    }
    const std::string longLine =
        "POST /agent/work HTTP/1.1\r\nHost: localhost\r\nX-Long: " + std::string(200000, 'a');
    for (const std::string& head : {manyLines, longLine}) {
        const int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0);
        // The server may close while this is still sending; what it answered is what counts.
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string received = receiveUntilClosed(fd);
        ::close(fd);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // reply begins with the status line.
        EXPECT_EQ(received.rfind("HTTP/1.1 431", 0), 0u) << received.substr(0, 80);
    }
    // Refusing the large headers must leave the server able to take new connections.
    const auto after = post("/agent/work", {{"Host", "localhost"}}, "{}");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

}  // namespace
