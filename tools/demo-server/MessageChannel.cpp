/*
 * Passes messages between users through one box per uid. A poll marks its user online, sleeps
 * until something happens or its time is up, and empties the box; a post fills the box of a user
 * who is online. All boxes share one mutex and one condition variable, so each change wakes every
 * waiting poll, which then tests whether it was concerned.
 */
#include "MessageChannel.h"

#include <regex>

namespace demoserver {

// The caller holds mutex_. lastPoll is set when a poll ends, so the polling flag covers the time
// spent waiting and the 15 seconds bridge the gap to the next poll.
bool MessageChannel::isOnline(const Box& box) const {
    return box.polling || std::chrono::steady_clock::now() - box.lastPoll < onlineFor;
}

std::vector<nlohmann::json> MessageChannel::poll(const std::string& uid,
                                                 std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const auto known = boxes_.find(uid);
    if (known == boxes_.end() || !isOnline(known->second)) {
        // Counted before the snapshot below is taken, so an arrival wakes the others but not its
        // own poll.
        comeAndGone_ += 1;
        changed_.notify_all();
    }
    Box& box = boxes_[uid];
    box.polling = true;
    // Who is online travels with the answer: a user coming or going ends the other waits.
    const auto presence = comeAndGone_;
    // The wait releases the mutex, which lets posts in. Once stopping_ is set, later polls return
    // at once.
    changed_.wait_for(lock, wait,
                      [&] { return stopping_ || !box.queue.empty() || comeAndGone_ != presence; });
    std::vector<nlohmann::json> taken(box.queue.begin(), box.queue.end());
    box.queue.clear();
    box.polling = false;
    box.lastPoll = std::chrono::steady_clock::now();
    return taken;
}

bool MessageChannel::post(const std::string& toUid, nlohmann::json message) {
    std::lock_guard lock(mutex_);
    const auto found = boxes_.find(toUid);
    if (found == boxes_.end() || !isOnline(found->second) ||
        found->second.queue.size() >= maxQueued) {
        return false;
    }
    found->second.queue.push_back(std::move(message));
    changed_.notify_all();
    return true;
}

std::vector<std::string> MessageChannel::online() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> uids;
    for (const auto& [uid, box] : boxes_) {
        if (isOnline(box)) {
            uids.push_back(uid);
        }
    }
    return uids;
}

void MessageChannel::goOffline(const std::string& uid) {
    std::lock_guard lock(mutex_);
    if (boxes_.erase(uid) != 0) {
        comeAndGone_ += 1;
        changed_.notify_all();
    }
}

void MessageChannel::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

namespace {

// Gathers 6 bits a character and emits a byte whenever 8 are there; "=" and line breaks are
// skipped. "QUI=" holds 18 bits: "AB" and 2 left over, which are dropped.
std::string base64Decode(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const auto at = alphabet.find(c);
        if (at == std::string::npos) {
            continue;
        }
        value = (value << 6) | unsigned(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(char((value >> bits) & 0xff));
        }
    }
    return bytes;
}

}  // namespace

// Searches the text instead of parsing it, so bytes that are not UTF-8 do no harm. The uid must
// come before the first "}" after "sender" and hold no backslash.
std::string senderUidOfBody(const std::string& base64Body) {
    static const std::regex uid(R"re("sender"\s*:\s*\{[^}]*?"uid"\s*:\s*"([^"\\]*)")re");
    const std::string text = base64Decode(base64Body);
    std::smatch match;
    return std::regex_search(text, match, uid) ? match[1].str() : std::string();
}

}  // namespace demoserver
