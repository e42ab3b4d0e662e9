#pragma once
// The running downloads the page may cancel, and the rule that each download's end is reported
// to the page once. Any thread; every operation holds the lock.

#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

class TDownloadItemList {
public:
    using TCancel = std::function<void()>;

    // A progress update of id: true when a running entry existed (it takes cancel), false when
    // the download is new (an entry is added).
    bool CheckAndAddDownloadItemCallback(quint32 id, TCancel cancel);
    // The end of id: the entry's index when this is the first end reported, -2 when the end was
    // reported before, -1 when the id has no entry.
    int CheckAndDeleteDownloadItemCallback(quint32 id);
    // Cancels the running download id, once; an unknown or closed id is left alone.
    void CancelDownloadItem(quint32 id);
    // Empties the list and hands back the cancels of the downloads that were still running.
    std::vector<TCancel> TakeRunningCancels();

private:
    struct TItem {
        bool EndReported = false;
        bool Closed = false;
        quint32 Id = 0;
        TCancel Cancel;
    };
    std::mutex FLock;
    std::vector<TItem> FItems;  // shrinks only when a session's downloads are taken
};
