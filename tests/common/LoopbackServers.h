/*
 * Server accepts connections on one thread and runs a handler for each on a thread of its own.
 * OriginServer and Proxy wrap a Server with their own handlers; the proxy's performs the handshake
 * of its kind, which yields a socket connected to the target or -1, and then copies bytes both
 * ways until one side ends. The accept and relay loops wake at least every 50 ms to look at the
 * stop flag, because the destructor joins the threads.
 */
#pragma once
// Small servers on 127.0.0.1 for the network tests: an origin web server and a proxy that
// speaks HTTP, SOCKS 4 or SOCKS 5 (optionally with user and password) and relays to it.

#include <QByteArray>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a peer that has closed
// into a false result instead of a signal that would end the test process. Nothing to send counts
// as success.
inline bool SendAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

inline bool SendAll(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

// False when the peer closes, on an error, or when the socket's receive limit runs out; bytes read
// until then stay in the buffer.
inline bool ReadExactly(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// The closing zero is taken from the socket but not returned.
inline std::string ReadUntilZero(int fd) {
    std::string text;
    char c = 0;
    while (text.size() < 256 && ReadExactly(fd, &c, 1) && c != '\0') {
        text += c;
    }
    return text;
}

// Everything up to and including the blank line that ends an HTTP header.
inline std::string ReadHttpHeader(int fd) {
    // Reads byte by byte so that nothing after the blank line is consumed; a body stays in the
    // socket for the relay. If the peer stops early, the part received so far is returned.
    std::string header;
    char c = 0;
    while (header.size() < 16384 && header.find("\r\n\r\n") == std::string::npos &&
           ReadExactly(fd, &c, 1)) {
        header += c;
    }
    return header;
}

inline int ConnectTo(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// Accepts connections on 127.0.0.1 and serves each on its own thread until destroyed.
class Server {
public:
    using Handler = std::function<void(int fd)>;

    // The address keeps port 0, so the system picks a free one and getsockname reads it back. The
    // accept thread starts last, when the socket and the port are set.
    explicit Server(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    // The order matters: the accept thread is the one that adds workers, so it must have ended
    // before the list is walked, and the listening socket is closed only when nothing polls it any
    // more.
    ~Server() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& worker : workers_) {
            worker.join();
        }
        ::close(listener_);
    }

    // The threads hold a pointer to this object, so it must not be copied.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    bool stopping() const { return stopping_; }

private:
    void AcceptLoop() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The timeout lets the loop notice the stop flag when no client connects.
            if (::poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            timeval limit{5, 0};  // a silent peer cannot hold a test
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            // The handler only borrows the socket, which is closed here after it returns. Finished
            // threads stay in the list until the destructor joins them.
            workers_.emplace_back([this, fd] {
                handler_(fd);
                ::close(fd);
            });
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destroying thread sets it while the accept and relay threads read it.
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

// Answers 200 with "ok" on "/ok" and 404 on anything else.
class OriginServer {
public:
    OriginServer()
        : server_([](int fd) {
              const std::string header = ReadHttpHeader(fd);
              // The space after the path belongs to the match, so "/okay" gets the 404.
              const bool ok = header.rfind("GET /ok ", 0) == 0;
              SendAll(fd, ok ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                             : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n");
          }) {}

    int port() const { return server_.port(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }

private:
    Server server_;
};

enum class ProxyKind { Http, Socks4, Socks5 };

class Proxy {
public:
    // With a user, HTTP asks for Basic authentication and SOCKS 5 for user and password.
    explicit Proxy(ProxyKind kind, std::string user = {}, std::string password = {})
        : kind_(kind),
          user_(std::move(user)),
          password_(std::move(password)),
          server_([this](int fd) { Serve(fd); }) {}

    int port() const { return server_.port(); }
    // Connections that passed the handshake and were relayed.
    int relayed() const { return relayed_; }

private:
    // Closes the upstream socket itself and leaves the client's to Server. A failed handshake has
    // no upstream and is not counted.
    void Serve(int client) {
        std::string extra;
        const int upstream = kind_ == ProxyKind::Http     ? HttpHandshake(client, extra)
                             : kind_ == ProxyKind::Socks4 ? Socks4Handshake(client)
                                                          : Socks5Handshake(client);
        if (upstream < 0) {
            return;
        }
        // Counted before anything is forwarded, so a test that has received the origin's reply
        // already finds its connection in the count.
        ++relayed_;
        // Holds the rewritten request after an HTTP handshake. For SOCKS it is empty, which
        // SendAll passes as success, and the client's request follows in the relay.
        if (SendAll(upstream, extra)) {
            Relay(client, upstream);
        }
        ::close(upstream);
    }

    int HttpHandshake(int client, std::string& request) {
        std::string header = ReadHttpHeader(client);
        if (!user_.empty()) {
            // For user "u" and password "p" the line ends in "Basic dTpw", the Base64 form of
            // "u:p". The comparison is exact, and the line end in it keeps a longer value from
            // matching.
            const std::string expected =
                "Proxy-Authorization: Basic " +
                QByteArray::fromStdString(user_ + ":" + password_).toBase64().toStdString() +
                "\r\n";
            if (header.find(expected) == std::string::npos) {
                SendAll(client,
                        "HTTP/1.1 407 Proxy Authentication Required\r\n"
                        "Proxy-Authenticate: Basic realm=\"test\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
                return -1;
            }
        }
        // "GET http://127.0.0.1:port/path HTTP/1.1" becomes "GET /path HTTP/1.1".
        const size_t hostStart = header.find("http://");
        const size_t pathStart = header.find('/', hostStart + 7);
        const size_t colon = header.find(':', hostStart + 7);
        // The URL must name its port: without a colon before the path the request is turned down.
        if (hostStart == std::string::npos || pathStart == std::string::npos || colon > pathStart) {
            return -1;
        }
        const std::string host = header.substr(hostStart + 7, colon - hostStart - 7);
        const int port = std::stoi(header.substr(colon + 1, pathStart - colon - 1));
        // Only the scheme, host and port are cut from the first line; the other header lines go on
        // unchanged.
        request = header.substr(0, hostStart) + header.substr(pathStart);
        return ConnectTo(host, port);
    }

    int Socks4Handshake(int client) {
        unsigned char head[8];
        // The fixed part of a SOCKS 4 request: version 4, command 1 for connect, two bytes of port
        // and four of address.
        if (!ReadExactly(client, head, sizeof head) || head[0] != 4 || head[1] != 1) {
            return -1;
        }
        ReadUntilZero(client);  // user id
        // The port comes high byte first: 0x1F and 0x90 give 7936 + 144 = 8080.
        const int port = head[2] << 8 | head[3];
        char host[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, head + 4, host, sizeof host);
        const int upstream = ConnectTo(host, port);
        // 90 grants the request and 91 rejects it; the remaining bytes stay zero.
        const unsigned char reply[8] = {0, static_cast<unsigned char>(upstream >= 0 ? 90 : 91)};
        SendAll(client, reply, sizeof reply);
        return upstream;
    }

    int Socks5Handshake(int client) {
        unsigned char greeting[2];
        if (!ReadExactly(client, greeting, 2) || greeting[0] != 5) {
            return -1;
        }
        // The second greeting byte tells how many one-byte methods follow.
        std::string methods(greeting[1], '\0');
        ReadExactly(client, methods.data(), methods.size());
        // Method 0 is no authentication and 2 is user and password. The client must offer the one
        // this proxy wants, or it gets 0xff, no acceptable method.
        const unsigned char wanted = user_.empty() ? 0x00 : 0x02;
        if (methods.find(static_cast<char>(wanted)) == std::string::npos) {
            SendAll(client, "\x05\xff", 2);
            return -1;
        }
        const unsigned char choice[2] = {5, wanted};
        SendAll(client, choice, 2);
        if (wanted == 0x02 && !Socks5Login(client)) {
            return -1;
        }
        unsigned char request[4];
        // The four bytes are version, command, a reserved byte and the address type; command 1 is
        // connect.
        if (!ReadExactly(client, request, 4) || request[1] != 1) {
            return -1;
        }
        std::string host;
        if (request[3] == 1) {
            unsigned char ip[4];
            ReadExactly(client, ip, 4);
            char text[INET_ADDRSTRLEN];
            host = ::inet_ntop(AF_INET, ip, text, sizeof text);
        } else if (request[3] == 3) {
            // Type 3 is a name with its length in front. It goes to ConnectTo as it is, so an
            // address written in digits connects, while a host name ends in the failure reply.
            unsigned char length = 0;
            ReadExactly(client, &length, 1);
            host.resize(length);
            ReadExactly(client, host.data(), length);
        } else {
            return -1;
        }
        unsigned char portBytes[2];
        ReadExactly(client, portBytes, 2);
        const int upstream = ConnectTo(host, portBytes[0] << 8 | portBytes[1]);
        // Version 5, then 0 for success or 5 for a refused connection, a reserved byte and address
        // type 1. The six zero bytes after them stand for the bound address and port and complete
        // the ten that the client expects.
        const unsigned char reply[10] = {5, static_cast<unsigned char>(upstream >= 0 ? 0 : 5), 0,
                                         1};
        SendAll(client, reply, sizeof reply);
        return upstream;
    }

    // Reads version 1, then user and password, each with a length byte in front. In the answer 0
    // means accepted; after a 1 the handshake gives up and the connection is closed.
    bool Socks5Login(int client) {
        unsigned char version = 0, length = 0;
        ReadExactly(client, &version, 1);
        ReadExactly(client, &length, 1);
        std::string user(length, '\0');
        ReadExactly(client, user.data(), length);
        ReadExactly(client, &length, 1);
        std::string password(length, '\0');
        ReadExactly(client, password.data(), length);
        const bool accepted = version == 1 && user == user_ && password == password_;
        const unsigned char answer[2] = {1, static_cast<unsigned char>(accepted ? 0 : 1)};
        SendAll(client, answer, 2);
        return accepted;
    }

    // Ends when the server stops, when either side closes or fails, or when a send fails.
    void Relay(int a, int b) {
        char buffer[16384];
        while (!server_.stopping()) {
            pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(ends, 2, 50) <= 0) {
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                // A hang-up or an error sets revents too; recv then reports it, once no data is
                // left, and ends the relay.
                if (ends[i].revents == 0) {
                    continue;
                }
                const ssize_t got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0 || !SendAll(ends[1 - i].fd, buffer, static_cast<size_t>(got))) {
                    return;
                }
            }
        }
    }

    ProxyKind kind_;
    std::string user_, password_;
    std::atomic<int> relayed_{0};
    // Declared last so that it is destroyed first: its destructor joins the threads that still use
    // the members above.
    Server server_;
};

}  // namespace loopback
