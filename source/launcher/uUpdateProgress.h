#pragma once
// The progress bars of an update run: a work bar (0..100) for the archive under way and a total
// bar of 110 points an entry (100 for its download, 10 for its unpacking).

#include <QtGlobal>

struct TUpdateProgress {
    int TotalMaximum = 110;
    int Work = 0;
    int Total = 0;

    // A run over count entries (the full archive counts as one).
    void Begin(int count);
    // Received bytes of the entry at index; nothing changes without an announced length.
    void Received(int index, qint64 received, qint64 length);
    void Unpacked(int index);
    void Complete();
    int Percent() const;  // of the total bar, rounded
};
