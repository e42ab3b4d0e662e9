#pragma once
// Drives a P2P job over a connection in memory until it ends. Every step takes at least a
// header from the peer or ends the transfer, so a job that outlasts the input's headers is a
// finding, as is a connection the job refuses to take.

#include "FuzzByteStream.h"
#include "uP2PFileHeader.h"
#include "uP2PFileWorkInfo.h"

#include <memory>
#include <string_view>

namespace fuzzsupport {

inline std::shared_ptr<TMemoryByteStream> RunJobOver(TP2PFileWorkInfo& job, std::string_view input,
                                                     std::size_t sendPieceSize = 16384) {
    auto peer = std::make_shared<TMemoryByteStream>(input, sendPieceSize);
    if (!job.BindListenerConnection(peer)) {
        __builtin_trap();
    }
    const std::size_t mostSteps = input.size() / P2PFileHeaderSize + 1;
    std::size_t steps = 0;
    while (job.DoWork(nullptr)) {
        if (++steps > mostSteps) {
            __builtin_trap();
        }
    }
    job.Destroy();
    return peer;
}

}  // namespace fuzzsupport
