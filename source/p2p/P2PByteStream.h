#pragma once
// The byte stream a transfer runs on, and its TCP form: blocking reads and writes with an optional
// time-out, closable from any thread so that a blocked reader wakes up.

#include "TcpSocket.h"
#include "UniqueFd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class P2PStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IP2PByteStream {
public:
    virtual ~IP2PByteStream() = default;
    // Fills the whole buffer or throws P2PStreamError (closed, cut, or no byte within timeoutMs;
    // a negative time-out waits for ever).
    virtual void ReadExact(void* buffer, std::size_t size, int timeoutMs = -1) = 0;
    // Reads at least one byte and at most size; throws as ReadExact does.
    virtual std::size_t ReadSome(void* buffer, std::size_t size) = 0;
    virtual void WriteAll(const void* buffer, std::size_t size) = 0;
    virtual bool IsConnected() const = 0;
    // Safe from any thread; a read or write blocked on another thread fails at once.
    virtual void Close() = 0;
    // The piece size for writing file data: the connection's send-buffer size.
    virtual std::size_t SendPieceSize() const = 0;
    // True when WriteFileRange sends file data without copying it through the caller.
    virtual bool SendsFiles() const { return false; }
    // Writes size bytes of the open file fd from offset as WriteAll would; fewer only when the
    // file ends first. Only where SendsFiles(); throws as WriteAll does.
    virtual std::size_t WriteFileRange(int fd, std::int64_t offset, std::size_t size);
    // True when ReadSomeToFile moves what arrives into a file without copying it through the
    // caller.
    virtual bool ReceivesFiles() const { return false; }
    // Reads as ReadSome does and appends the bytes to the open file fd at its position. Only
    // where ReceivesFiles(); throws as ReadSome does, and std::system_error when the file fails.
    virtual std::size_t ReadSomeToFile(int fd, std::size_t size);
};

class TP2PTcpStream final : public IP2PByteStream {
public:
    explicit TP2PTcpStream(platform::UniqueFd socket, std::string peer);

    void ReadExact(void* buffer, std::size_t size, int timeoutMs = -1) override;
    std::size_t ReadSome(void* buffer, std::size_t size) override;
    void WriteAll(const void* buffer, std::size_t size) override;
    bool IsConnected() const override { return !FClosed.load(); }
    void Close() override;
    std::size_t SendPieceSize() const override { return FSendPieceSize; }
    bool SendsFiles() const override { return true; }
    std::size_t WriteFileRange(int fd, std::int64_t offset, std::size_t size) override;
    bool ReceivesFiles() const override { return true; }
    std::size_t ReadSomeToFile(int fd, std::size_t size) override;
    const std::string& Peer() const { return FPeer; }

private:
    void WaitReadable(int timeoutMs);
    // The count of a receive, or the stream closed and the failure thrown.
    std::size_t Received(long got);

    platform::UniqueFd FSocket;
    std::string FPeer;
    std::size_t FSendPieceSize;
    platform::tcp::SocketToFile FToFile;
    std::atomic<bool> FClosed{false};
};

// Connects to host:port within timeoutMs; nullptr when refused, unreachable, timed out or
// cancelled (cancelled is asked every few milliseconds while waiting).
std::unique_ptr<TP2PTcpStream> P2PTcpConnect(const std::string& host, int port, int timeoutMs,
                                             const std::function<bool()>& cancelled,
                                             std::string& failure);
