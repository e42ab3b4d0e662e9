#pragma once
// The hand-over channel between instances: in place of a copy-data message sent to a window
// found by its class name, a local socket named after that class in the private runtime folder.
// The peer's uid is checked on both ends, frames are bounded, and the sender waits for the
// receiver's answer as a synchronous send does.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::handover {

constexpr std::size_t MaxFrameBytes = 64 * 1024;

struct Message {
    std::uint32_t kind = 0;
    std::string bytes;
};

// Sends message to the receiver listening as className and returns its answer;
// std::nullopt when no receiver listens there (or it failed to answer in time).
std::optional<std::int64_t> send(std::string_view className, const Message& message,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

class Receiver {
public:
    using Handler = std::function<std::int64_t(const Message&)>;

    // Listens as className; throws std::runtime_error when the socket cannot be made.
    explicit Receiver(std::string_view className);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Readable when a sender is waiting; for an event loop's socket notifier.
    int fd() const { return fd_; }
    // Accepts one waiting sender, checks it, reads its frame, runs handler and answers.
    // Returns false when no sender was waiting, the sender was refused or its frame was bad
    // (nothing reached the handler); true once the handler ran.
    bool serveOne(const Handler& handler);

private:
    int fd_ = -1;
    std::string socketPath_;
};

}  // namespace platform::handover
