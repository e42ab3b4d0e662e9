/*
 * Keeps weak pointers to transfer jobs in one list behind a mutex and matches them by role, work
 * id and peer uid. Lookups turn a weak pointer into a shared one before reading the job, so a job
 * that is found stays alive for the caller and an expired entry is passed over.
 */
#include "uP2PFileWorkManager.h"

#include "uP2PFileWorkInfo.h"

#include <algorithm>

namespace {

// An id shorter than the width comes back whole.
std::string HeaderCut(const std::string& value) {
    return value.substr(0, P2PFileHeaderIdWidth);
}

}  // namespace

int TP2PFileWorkManagerClass::AddFileWorkInfo(const TP2PFileWorkPtr& job) {
    std::lock_guard lock(FMutex);
    if (job) {
        FJobs.push_back(job);
    }
    return static_cast<int>(FJobs.size());
}

int TP2PFileWorkManagerClass::RemoveFileWorkInfo(const TP2PFileWorkInfo* job) {
    if (job == nullptr) {
        return 0;
    }
    std::lock_guard lock(FMutex);
    // Goes from the newest entry and drops one match at most, so a job added twice needs two
    // removals.
    for (auto it = FJobs.rbegin(); it != FJobs.rend(); ++it) {
        const TP2PFileWorkPtr listed = it->lock();
        if (listed && listed->IsSendRole() == job->IsSendRole() &&
            listed->WorkId() == job->WorkId() && listed->PeerUid() == job->PeerUid()) {
            // erase needs a forward iterator, and a reverse iterator's base lies one past its
            // element: with it at index 1, it.base() is index 2 and std::next(it).base() is index
            // 1.
            FJobs.erase(std::next(it).base());
            break;
        }
    }
    return static_cast<int>(FJobs.size());
}

TP2PFileWorkPtr TP2PFileWorkManagerClass::GetFileWorkInfo(bool isSendRole,
                                                          const std::string& workId,
                                                          const std::string& peerUid) const {
    std::lock_guard lock(FMutex);
    for (const auto& entry : FJobs) {
        TP2PFileWorkPtr job = entry.lock();
        if (job && job->IsSendRole() == isSendRole && job->WorkId() == workId &&
            job->PeerUid() == peerUid) {
            return job;
        }
    }
    return nullptr;
}

TP2PFileWorkPtr TP2PFileWorkManagerClass::GetFileWorkInfoByHeader(
    bool isSendRole, const TP2PFileHeader& header) const {
    std::lock_guard lock(FMutex);
    for (const auto& entry : FJobs) {
        TP2PFileWorkPtr job = entry.lock();
        // Jobs whose ids differ only past the cut look the same here; the one added first is
        // returned.
        if (job && job->IsSendRole() == isSendRole && HeaderCut(job->WorkId()) == header.WorkId &&
            HeaderCut(job->PeerUid()) == header.FromUid) {
            return job;
        }
    }
    return nullptr;
}

void TP2PFileWorkManagerClass::ClearNilFileWorkInfo() {
    std::lock_guard lock(FMutex);
    FJobs.clear();
}

std::vector<TP2PFileWorkPtr> TP2PFileWorkManagerClass::Jobs() const {
    std::lock_guard lock(FMutex);
    std::vector<TP2PFileWorkPtr> jobs;
    for (const auto& entry : FJobs) {
        if (TP2PFileWorkPtr job = entry.lock()) {
            jobs.push_back(std::move(job));
        }
    }
    return jobs;
}
