#pragma once
// A listening TCP socket on a loopback address that serves each connection on its own thread,
// with a cap on connections at once, and connections whose reads and writes end at a deadline.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "UniqueFd.h"

namespace platform {

using Deadline = std::chrono::steady_clock::time_point;

class StreamConnection {
public:
    StreamConnection(int fd, std::string peerAddress, int peerPort, std::string localAddress,
                     int localPort);
    // Bytes read (at least one), 0 when the peer closed, -1 on an error or at the deadline.
    long readSome(char* buffer, std::size_t size, Deadline deadline);
    bool writeAll(std::string_view bytes, Deadline deadline);
    // Sends the end of the stream and reads away what the peer still sends (up to maxBytes or
    // the deadline), so that closing does not reset the connection before the peer read the
    // last answer.
    void closeGently(std::size_t maxBytes, Deadline deadline);

    const std::string& peerAddress() const { return peerAddress_; }
    int peerPort() const { return peerPort_; }
    const std::string& localAddress() const { return localAddress_; }
    int localPort() const { return localPort_; }

private:
    bool waitFor(short events, Deadline deadline) const;

    int fd_;
    std::string peerAddress_;
    int peerPort_;
    std::string localAddress_;
    int localPort_;
};

class LoopbackListener {
public:
    using Handler = std::function<void(StreamConnection&)>;

    // Binds address ("127.0.0.1" or "::1"); port 0 picks a free one. Throws std::runtime_error.
    LoopbackListener(const std::string& address, int port);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // Accepts until stop(), each connection on a thread of its own running handler; a
    // connection beyond maxConnections at once is closed at once. False when accepting failed.
    bool serve(const Handler& handler, std::size_t maxConnections);
    // Ends serve() and every open connection; serve() returns once their handlers returned.
    void stop();

private:
    void finished(int fd);

    UniqueFd socket_;
    int port_ = 0;
    std::mutex mutex_;
    std::set<int> open_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::condition_variable allDone_;
};

}  // namespace platform
