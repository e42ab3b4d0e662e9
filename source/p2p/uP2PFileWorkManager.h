#pragma once
// TP2PFileWorkManagerClass: the client's live transfer jobs, found by role, work id and peer uid.
// The jobs belong to their windows; the list only finds them. Safe from any thread.

#include "uP2PFileHeader.h"
#include "uP2PFileWorkEvents.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TP2PFileWorkManagerClass {
public:
    int AddFileWorkInfo(const TP2PFileWorkPtr& job);
    int RemoveFileWorkInfo(const TP2PFileWorkInfo* job);
    TP2PFileWorkPtr GetFileWorkInfo(bool isSendRole, const std::string& workId,
                                    const std::string& peerUid) const;
    // The job a connection's first header names: the work id and the writer's uid are compared
    // as far as the header's 25 characters carry them.
    TP2PFileWorkPtr GetFileWorkInfoByHeader(bool isSendRole, const TP2PFileHeader& header) const;
    void ClearNilFileWorkInfo();
    std::vector<TP2PFileWorkPtr> Jobs() const;

private:
    mutable std::mutex FMutex;
    std::vector<std::weak_ptr<TP2PFileWorkInfo>> FJobs;
};
