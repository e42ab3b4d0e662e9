/*
 * Carries a transfer's bytes over a TCP socket and reports connection failures as P2PStreamError.
 * Receives end in Received(), which judges the count, while the writing methods loop until
 * everything is sent. A broken connection sets FClosed, which is checked before each receive or
 * send. The flag is atomic because Close() may come from another thread during a transfer.
 */
#include "P2PByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "TcpSocket.h"

namespace {

constexpr std::size_t MinSendPiece = 4096;
constexpr std::size_t MaxSendPiece = 1 << 20;

std::size_t SendPieceSizeOf(int socket) {
    const std::size_t size = platform::tcp::sendBufferSize(socket);
    // A reported size of 0 gives 4096, 200000 stays as it is, and 3000000 is cut to 1048576.
    return size == 0 ? MinSendPiece : std::clamp(size, MinSendPiece, MaxSendPiece);
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace

// FSocket is declared before FSendPieceSize and so is initialised first; the size must be read
// from the member, as the parameter has been moved from.
TP2PTcpStream::TP2PTcpStream(platform::UniqueFd socket, std::string peer)
    : FSocket(std::move(socket)),
      FPeer(std::move(peer)),
      FSendPieceSize(SendPieceSizeOf(FSocket.get())) {
    // Nagle's algorithm would hold back small writes while earlier data is still unacknowledged.
    platform::tcp::disableNagle(FSocket.get());
}

void TP2PTcpStream::WaitReadable(int timeoutMs) {
    if (timeoutMs < 0) {
        return;
    }
    // Only a time-out throws here; any other result is left for the receive that follows. The
    // stream is not marked closed by a time-out.
    if (platform::tcp::waitReadable(FSocket.get(), timeoutMs) ==
        platform::tcp::WaitResult::TimedOut) {
        throw P2PStreamError("no data from " + FPeer + " within " + std::to_string(timeoutMs) +
                             " ms");
    }
}

void TP2PTcpStream::ReadExact(void* buffer, std::size_t size, int timeoutMs) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // The time-out starts anew for each piece, so it limits silence and not the whole read:
        // with 1000 ms, eight bytes arriving 900 ms apart still succeed after about 7 seconds.
        WaitReadable(timeoutMs);
        done += ReadSome(bytes + done, size - done);
    }
}

std::size_t TP2PTcpStream::ReadSome(void* buffer, std::size_t size) {
    if (FClosed.load()) {
        throw P2PStreamError("connection to " + FPeer + " is closed");
    }
    return Received(platform::tcp::receive(FSocket.get(), buffer, size));
}

std::size_t TP2PTcpStream::ReadSomeToFile(int fd, std::size_t size) {
    if (FClosed.load()) {
        throw P2PStreamError("connection to " + FPeer + " is closed");
    }
    const auto result = FToFile.receive(FSocket.get(), fd, size);
    // A file failure is checked first and leaves FClosed alone, since the connection is not at
    // fault.
    if (result.fileFailed) {
        throw std::system_error(errno, std::generic_category(), "writing the file");
    }
    return Received(result.bytes);
}

std::size_t TP2PTcpStream::Received(long got) {
    if (got > 0) {
        return static_cast<std::size_t>(got);
    }
    FClosed = true;
    // A count of 0 means the peer has ended the stream, so callers should ask for at least one
    // byte.
    if (got == 0) {
        throw P2PStreamError("connection closed by " + FPeer);
    }
    throw P2PStreamError("reading from " + FPeer + ": " + ErrorText(errno));
}

void TP2PTcpStream::WriteAll(const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // Checked in every round, so a Close() from another thread also stops a long write between
        // two pieces.
        if (FClosed.load()) {
            throw P2PStreamError("connection to " + FPeer + " is closed");
        }
        const long sent = platform::tcp::sendSome(FSocket.get(), bytes + done, size - done);
        if (sent < 0) {
            FClosed = true;
            throw P2PStreamError("writing to " + FPeer + ": " + ErrorText(errno));
        }
        done += static_cast<std::size_t>(sent);
    }
}

// A stream whose SendsFiles() stays false need not override this.
std::size_t IP2PByteStream::WriteFileRange(int, std::int64_t, std::size_t) {
    throw P2PStreamError("this connection does not send files");
}

std::size_t IP2PByteStream::ReadSomeToFile(int, std::size_t) {
    throw P2PStreamError("this connection does not receive into files");
}

std::size_t TP2PTcpStream::WriteFileRange(int fd, std::int64_t offset, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (FClosed.load()) {
            throw P2PStreamError("connection to " + FPeer + " is closed");
        }
        // A send may take only part, so the offset moves with done: after 600 of 1000 bytes from
        // offset 5000, the next call asks for 400 from 5600.
        const long sent = platform::tcp::sendFile(
            FSocket.get(), fd, offset + static_cast<std::int64_t>(done), size - done);
        if (sent == 0) {
            break;  // the file ended
        }
        if (sent < 0) {
            // Saved at once, because later calls may overwrite errno.
            const int error = errno;
            // A failing disk is the caller's to report, as a failed read of the file is.
            if (error == EIO) {
                // FClosed stays unset, as the disk failed and not the connection.
                throw std::system_error(error, std::generic_category(), "reading the file");
            }
            FClosed = true;
            throw P2PStreamError("writing to " + FPeer + ": " + ErrorText(error));
        }
        done += static_cast<std::size_t>(sent);
    }
    // Less than size only when the file ended early.
    return done;
}

void TP2PTcpStream::Close() {
    // shutdown, not close: the descriptor stays valid for a thread still inside recv or send.
    if (!FClosed.exchange(true)) {
        // The exchange lets only the call that first sets the flag get here, so repeated or
        // simultaneous calls do not shut down twice.
        platform::tcp::shutdown(FSocket.get());
    }
}

std::unique_ptr<TP2PTcpStream> P2PTcpConnect(const std::string& host, int port, int timeoutMs,
                                             const std::function<bool()>& cancelled,
                                             std::string& failure) {
    platform::UniqueFd socket = platform::tcp::connect(host, port, timeoutMs, cancelled, failure);
    if (!socket) {
        return nullptr;
    }
    // The host and port become the peer name used in the stream's error messages.
    return std::make_unique<TP2PTcpStream>(std::move(socket), host + ":" + std::to_string(port));
}
