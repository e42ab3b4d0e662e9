#include "uUpdateProgress.h"

#include <algorithm>

namespace {

constexpr int PointsPerEntry = 110;
constexpr int DownloadPoints = 100;

int RoundedShare(qint64 part, qint64 whole, int scale) {
    return static_cast<int>((part * scale * 2 + whole) / (whole * 2));
}

}  // namespace

void TUpdateProgress::Begin(int count) {
    TotalMaximum = PointsPerEntry * std::max(count, 1);
    Work = 0;
    Total = 0;
}

// The total bar starts each entry from its index, so it never steps back from the 10 points of
// the previous entry's unpacking.
void TUpdateProgress::Received(int index, qint64 received, qint64 length) {
    if (length <= 0) {
        return;
    }
    Work = RoundedShare(std::clamp<qint64>(received, 0, length), length, DownloadPoints);
    Total = std::min(TotalMaximum, std::max(index, 0) * PointsPerEntry + Work);
}

void TUpdateProgress::Unpacked(int index) {
    Work = DownloadPoints;
    Total = std::min(TotalMaximum, (std::max(index, 0) + 1) * PointsPerEntry);
}

void TUpdateProgress::Complete() {
    Work = DownloadPoints;
    Total = TotalMaximum;
}

int TUpdateProgress::Percent() const {
    return RoundedShare(Total, TotalMaximum, 100);
}
