#pragma once
// The progress arithmetic of the P2P send and receive windows: from the job's segment reports to
// the gauge (0 to 10000) and the remaining time.

#include <algorithm>
#include <cmath>
#include <cstdint>

struct TP2PFileProgress {
    int Count = 0;
    std::int64_t Total = 0;
    std::int64_t NotCounted = 0;  // bytes of the segments not yet begun
    std::int64_t SegmentLength = 0;
    std::int64_t Remaining = 0;
    std::int64_t Speed = -1;  // bytes a second; -1 when there is none
    std::int64_t Index = 0;

    void Reset(int count, std::int64_t total) {
        *this = TP2PFileProgress{};
        Count = count;
        Total = total;
        NotCounted = total;
        Remaining = total;
    }
    void Begin(std::int64_t segmentLength, std::int64_t index) {
        Speed = -1;
        SegmentLength = segmentLength;
        Index = index;
        NotCounted -= segmentLength;
    }
    void Work(std::int64_t bytesSoFar, std::int64_t speed) {
        Speed = speed;
        Remaining = SegmentLength + NotCounted - bytesSoFar;
    }
    int Gauge() const {
        if (Total <= 0) {
            return 10000;
        }
        const double done = double(Total - Remaining) / double(Total);
        return static_cast<int>(std::lround(10000.0 * std::clamp(done, 0.0, 1.0)));
    }
    // Seconds left at the last speed, as the windows show them.
    double RemainingSeconds() const {
        return Speed > 0 ? double(std::max<std::int64_t>(Remaining, 0)) / double(Speed) + 1 : 0;
    }
};
