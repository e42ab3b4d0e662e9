#pragma once
// A P2P byte stream over memory: reads come from the peer's bytes, writes are kept; at the end of
// the input the peer has closed the connection.

#include "P2PByteStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzzsupport {

class TMemoryByteStream final : public IP2PByteStream {
public:
    explicit TMemoryByteStream(std::string_view input, std::size_t sendPieceSize = 16384)
        : FInput(input), FSendPieceSize(sendPieceSize) {}

    void ReadExact(void* buffer, std::size_t size, int = -1) override {
        if (FClosed || FInput.size() < size) {
            FClosed = true;
            throw P2PStreamError("connection closed by the peer");
        }
        Take(buffer, size);
    }
    std::size_t ReadSome(void* buffer, std::size_t size) override {
        if (FClosed || FInput.empty()) {
            FClosed = true;
            throw P2PStreamError("connection closed by the peer");
        }
        // Pieces of uneven size, as a socket delivers them.
        const std::size_t piece = std::min({size, FInput.size(), std::size_t{4093}});
        Take(buffer, piece);
        return piece;
    }
    void WriteAll(const void* buffer, std::size_t size) override {
        if (FClosed) {
            throw P2PStreamError("connection closed");
        }
        FWritten.append(static_cast<const char*>(buffer), size);
    }
    bool IsConnected() const override { return !FClosed; }
    void Close() override { FClosed = true; }
    std::size_t SendPieceSize() const override { return FSendPieceSize; }

    std::size_t Remaining() const { return FInput.size(); }
    const std::string& Written() const { return FWritten; }

private:
    void Take(void* buffer, std::size_t size) {
        std::memcpy(buffer, FInput.data(), size);
        FInput.remove_prefix(size);
    }

    std::string_view FInput;
    const std::size_t FSendPieceSize;
    std::string FWritten;
    bool FClosed = false;
};

}  // namespace fuzzsupport
