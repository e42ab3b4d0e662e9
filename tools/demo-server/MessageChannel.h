#pragma once
// The demo web application's page-to-page channel: a logged-on page posts a message for another
// user and that user's page takes it by a long poll. Who is logged on is who polled lately. The
// sender is always the poster's own session user; queues and messages are bounded.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demoserver {

class MessageChannel {
public:
    static constexpr std::size_t maxQueued = 512;
    static constexpr auto onlineFor = std::chrono::seconds(15);

    // The poller is online from now on; returns its queued messages, waiting up to wait for one
    // or for someone to come online or go offline.
    std::vector<nlohmann::json> poll(const std::string& uid, std::chrono::milliseconds wait);
    // Queues message for toUid; false when toUid is not online or its queue is full.
    bool post(const std::string& toUid, nlohmann::json message);
    std::vector<std::string> online() const;
    void goOffline(const std::string& uid);
    // Ends every waiting poll (the server stops).
    void stop();

private:
    struct Box {
        std::deque<nlohmann::json> queue;
        std::chrono::steady_clock::time_point lastPoll{};
        bool polling = false;
    };
    bool isOnline(const Box& box) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Box> boxes_;
    std::uint64_t comeAndGone_ = 0;
    bool stopping_ = false;
};

// The uid in the packet body's "sender" object (the body is Base64 of JSON text in the code
// page; the uid itself is ASCII), or "" when there is none.
std::string senderUidOfBody(const std::string& base64Body);

}  // namespace demoserver
