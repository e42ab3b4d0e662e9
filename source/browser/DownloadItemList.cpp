/*
 * Keeps download entries under a lock and uses two flags in each to tell a first end from a
 * repeated one. Progress adds or refreshes an entry, the end marks it, and a cancel closes it.
 */
#include "DownloadItemList.h"

bool TDownloadItemList::CheckAndAddDownloadItemCallback(quint32 id, TCancel cancel) {
    const std::lock_guard lock(FLock);
    // Searched from the newest entry back, since ended entries stay in the list and may carry the
    // same id.
    for (auto item = FItems.rbegin(); item != FItems.rend(); ++item) {
        if (item->Id == id && !item->EndReported && !item->Closed) {
            item->Cancel = std::move(cancel);
            return true;
        }
    }
    FItems.push_back({false, false, id, std::move(cancel)});
    return false;
}

int TDownloadItemList::CheckAndDeleteDownloadItemCallback(quint32 id) {
    const std::lock_guard lock(FLock);
    for (auto item = FItems.rbegin(); item != FItems.rend(); ++item) {
        if (item->Id != id || item->Closed) {
            continue;
        }
        // The first end sets EndReported, the second closes the entry and gives -2, and a third
        // finds nothing open and gives -1.
        if (item->EndReported) {
            item->Closed = true;
            return -2;
        }
        item->EndReported = true;
        // Turns the reverse position into an index: the middle one of three entries gives 3 - 1 -
        // 1 = 1.
        return static_cast<int>(FItems.rend() - item - 1);
    }
    return -1;
}

void TDownloadItemList::CancelDownloadItem(quint32 id) {
    TCancel cancel;
    {
        const std::lock_guard lock(FLock);
        for (auto item = FItems.rbegin(); item != FItems.rend(); ++item) {
            if (item->Id == id && !item->Closed) {
                item->Closed = true;
                cancel = item->Cancel;
                break;
            }
        }
    }
    // Outside the lock: the engine reports the cancelled state back through the list.
    if (cancel) {
        cancel();
    }
}

std::vector<TDownloadItemList::TCancel> TDownloadItemList::TakeRunningCancels() {
    std::vector<TCancel> cancels;
    const std::lock_guard lock(FLock);
    for (TItem& item : FItems) {
        if (!item.EndReported && !item.Closed && item.Cancel) {
            cancels.push_back(std::move(item.Cancel));
        }
    }
    FItems.clear();
    return cancels;
}
