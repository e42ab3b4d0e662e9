/*
 * Accepts loopback connections and joins them in pairs. acceptLoop() has its own thread and starts
 * a serve() thread for each connection it keeps; the first connection of a work id is left in
 * waiting_ and its thread ends, and the thread of the second then runs pair() for both. The
 * destructor and these threads share sockets_, threads_ and stopping_ under mutex_, which also
 * guards waiting_. sockets_ owns the sockets until the relay is destroyed; elsewhere they are
 * plain ints that are shut down but not closed, so a number cannot be reused while a thread holds
 * it.
 */
#include "P2PRelay.h"

#include "FileIo.h"
#include "TcpSocket.h"
#include "uP2PFileHeader.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace p2prelay {

namespace {

// TCP may deliver the header in pieces, so reading goes on until it is full. The time limit
// applies to each wait and starts over after every piece; a timeout, a closed connection or an
// error gives false.
bool readHeader(int socket, std::string& header) {
    header.assign(P2PFileHeaderSize, '\0');
    std::size_t done = 0;
    while (done < header.size()) {
        if (platform::tcp::waitReadable(socket, P2PRelay::firstHeaderTimeoutMs) !=
            platform::tcp::WaitResult::Ready) {
            return false;
        }
        const long got = platform::tcp::receive(socket, header.data() + done, header.size() - done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int socket, const char* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const long sent = platform::tcp::sendSome(socket, bytes + done, size - done);
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Shutting down both sockets at the end also wakes the pump of the other direction, which may be
// blocked receiving from "to", so both directions end together.
void pump(int from, int to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const long got = platform::tcp::receive(from, buffer.data(), buffer.size());
        if (got <= 0 || !writeAll(to, buffer.data(), static_cast<std::size_t>(got))) {
            break;
        }
    }
    platform::tcp::shutdown(from);
    platform::tcp::shutdown(to);
}

// The text ends at the first NUL; a field filled to its full width has none, and find() then
// returns npos, which keeps the whole width.
std::string field(const std::string& header, std::size_t offset, std::size_t width) {
    const std::string value = header.substr(offset, width);
    return value.substr(0, value.find('\0'));
}

}  // namespace

P2PRelay::P2PRelay(int port) {
    auto listener = platform::tcp::listen("127.0.0.1", port, 16);
    auto wake = platform::files::makePipe();
    if (!listener || !wake) {
        throw std::runtime_error("the relay cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    // The members are set before the accept thread starts, because it reads listen_ and wakeRead_
    // at once.
    listen_ = std::move(listener->socket);
    port_ = listener->port;
    wakeRead_ = std::move(wake->readEnd);
    wakeWrite_ = std::move(wake->writeEnd);
    threads_.emplace_back([this] { acceptLoop(); });
}

P2PRelay::~P2PRelay() {
    {
        // acceptLoop() checks stopping_ under this same lock before it stores a socket, so a
        // connection is either in sockets_ and shut down here, or dropped there.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const auto& socket : sockets_) {
            platform::tcp::shutdown(socket.get());
        }
    }
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &stop, 1);
    for (;;) {
        // The threads are taken out under the lock but joined without it: serve() and acceptLoop()
        // may need mutex_ to finish, and joining while holding it could deadlock.
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) {
            break;
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
}

void P2PRelay::acceptLoop() {
    while (platform::tcp::waitForConnection(listen_.get(), wakeRead_.get()) ==
           platform::tcp::WaitResult::Ready) {
        auto accepted = platform::tcp::accept(listen_.get());
        if (!accepted) {
            continue;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        if (sockets_.size() >= maxConnections) {
            std::cerr << "p2p relay: refused " << accepted->peer << ": too many connections"
                      << std::endl;
            continue;
        }
        // The number is read before the move empties accepted->socket; from then on sockets_ is
        // the owner and the thread only borrows it.
        const int socket = accepted->socket.get();
        sockets_.push_back(std::move(accepted->socket));
        threads_.emplace_back([this, socket] { serve(socket); });
    }
}

// The lock is held from the look-up to the erase, so two connections cannot both take the same
// partner. The uids must cross: a first header with "A" at offset 25 and "B" at 50 needs a second
// with "B" at 25 and "A" at 50.
void P2PRelay::serve(int socket) {
    std::string header;
    if (!readHeader(socket, header)) {
        platform::tcp::shutdown(socket);
        return;
    }
    const std::string workId = field(header, 0, P2PFileHeaderIdWidth);
    std::unique_lock lock(mutex_);
    const auto found = waiting_.find(workId);
    if (found == waiting_.end()) {
        waiting_[workId] = {socket, header};
        return;
    }
    const Waiting other = found->second;
    waiting_.erase(found);
    // The two ends of one transfer: each names the other as its peer.
    if (field(other.header, 25, 25) != field(header, 50, 25) ||
        field(other.header, 50, 25) != field(header, 25, 25)) {
        std::cerr << "p2p relay: work " << workId << ": the uids do not cross" << std::endl;
        platform::tcp::shutdown(socket);
        platform::tcp::shutdown(other.socket);
        return;
    }
    // pair() lasts as long as the transfer; keeping the lock would hold up every other connection
    // and the destructor.
    lock.unlock();
    std::cerr << "p2p relay: paired work " << workId << std::endl;
    pair(other.socket, other.header, socket, header);
}

void P2PRelay::pair(int first, const std::string& firstHeader, int second,
                    const std::string& secondHeader) {
    // If neither header is a Call, the second connection counts as the receiver here, and the
    // check below then refuses the pair.
    const bool firstIsReceiver = field(firstHeader, 75, 11) == P2PFileCommand::Call;
    const int receiver = firstIsReceiver ? first : second;
    const int sender = firstIsReceiver ? second : first;
    const std::string& call = firstIsReceiver ? firstHeader : secondHeader;
    if (field(call, 75, 11) != P2PFileCommand::Call ||
        !writeAll(sender, call.data(), call.size())) {
        platform::tcp::shutdown(sender);
        platform::tcp::shutdown(receiver);
        return;
    }
    std::thread back([sender, receiver] { pump(sender, receiver); });
    pump(receiver, sender);
    back.join();
}

}  // namespace p2prelay
