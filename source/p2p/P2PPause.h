#pragma once
// The pauses of the transfer's pacing settings, in milliseconds; none for zero or less.

#include <chrono>
#include <thread>

inline void P2PPause(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}
