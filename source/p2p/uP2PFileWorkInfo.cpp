#include "uP2PFileWorkInfo.h"

#include "P2PLog.h"
#include "uP2PFileTexts.h"

#include "BSONObjectIdGenerator.h"

namespace {

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

std::string WorkIdFor(const TP2PFileWorkParams& params) {
    if (params.IsSendRole && params.WorkId.empty()) {
        return TBSONObjectIdGenerator::NewObjectId().toStdString();
    }
    return params.WorkId;
}

}  // namespace

TP2PFileWorkPtr TP2PFileWorkInfo::Create(IP2PFileJobHost& host, TP2PFileWorkParams params,
                                         TP2PFileSettings settings,
                                         std::shared_ptr<IP2PFileWorkEvents> events) {
    P2PLog(std::string("TP2PFileWorkInfo.Create : ") + BoolText(params.IsSendRole));
    TP2PFileWorkPtr job(
        new TP2PFileWorkInfo(host, std::move(params), std::move(settings), std::move(events)));
    host.ListJob(job);
    P2PLog(std::string("TP2PFileWorkInfo.Create OK : ") + BoolText(job->FIsSendRole) + ", " +
           job->FWorkId);
    return job;
}

TP2PFileWorkInfo::TP2PFileWorkInfo(IP2PFileJobHost& host, TP2PFileWorkParams params,
                                   TP2PFileSettings settings,
                                   std::shared_ptr<IP2PFileWorkEvents> events)
    : FHost(host),
      FSettings(std::move(settings)),
      FEvents(std::move(events)),
      FIsResume(params.IsResume),
      FErrorTextId(P2PFileText::ConnectionLost),
      FIsSendRole(params.IsSendRole),
      FWorkId(WorkIdFor(params)),
      FMyNick(std::move(params.MyNick)),
      FMyUserId(std::move(params.MyUserId)),
      FPeerUid(std::move(params.PeerUid)),
      FPeerName(std::move(params.PeerName)),
      FPeerUserId(std::move(params.PeerUserId)),
      FDetailInfoFileArr(std::move(params.Files)),
      FTargetFolder(std::move(params.TargetFolder)) {}

TP2PFileWorkInfo::~TP2PFileWorkInfo() {
    CloseConnections();
}

std::string TP2PFileWorkInfo::LogPrefix() const {
    return std::string("TP2PFileWorkInfo.");
}

void TP2PFileWorkInfo::SetTargetFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(FStateMutex);
    FTargetFolder = folder;
}

void TP2PFileWorkInfo::SetResume(bool resume) {
    FIsResume = resume;
}

void TP2PFileWorkInfo::Notify(
    std::function<void(IP2PFileWorkEvents&, const TP2PFileWorkPtr&)> call) {
    if (!FEvents) {
        return;
    }
    auto task = [events = FEvents, self = shared_from_this(), call = std::move(call)] {
        call(*events, self);
    };
    std::lock_guard lock(FLock);
    FHost.Post(std::move(task));
}

void TP2PFileWorkInfo::NotifyFile(bool isSending, const char* phase, const std::string& name,
                                  std::int64_t fileSize, std::int64_t position,
                                  std::int64_t streamSize) {
    TP2PFileEvent event{isSending, phase, name, fileSize, position, streamSize};
    Notify([event = std::move(event)](IP2PFileWorkEvents& events, const TP2PFileWorkPtr& job) {
        events.OnFile(job, event);
    });
}

void TP2PFileWorkInfo::ActionMessage(int kind, int textId) {
    if (!FEvents) {
        return;
    }
    auto task = [events = FEvents, self = shared_from_this(), kind, textId] {
        events->OnActionMessage(self, kind, textId);
    };
    std::lock_guard lock(FLock);
    if (FMessageHookOn) {
        FHost.Post(std::move(task));
    }
}

void TP2PFileWorkInfo::ActionEnd() {
    P2PLog(LogPrefix() + "ActionEnd : " + BoolText(FIsSendRole) + " : " +
           std::to_string(FIsRelay ? 1 : 0) + " : " + BoolText(FIsEnded) + " : " +
           std::to_string(FErrorTextId));
    if (FIsEnded.exchange(true)) {
        return;
    }
    const bool success = FIsSuccess;
    const int textId = FErrorTextId;
    {
        std::lock_guard lock(FLock);
        FMessageHookOn = false;
    }
    Notify([success, textId](IP2PFileWorkEvents& events, const TP2PFileWorkPtr& job) {
        events.OnActionEnd(job, success, textId);
    });
}

void TP2PFileWorkInfo::Destroy() {
    P2PLog(LogPrefix() + "Destroy : " + BoolText(FIsSendRole) + " : " + BoolText(FIsDestroyed));
    if (FIsDestroyed.exchange(true)) {
        return;
    }
    ActionEnd();
    FHost.ForgetJob(this);
    CloseConnections();
}

bool TP2PFileWorkInfo::DoWorkFailed(int textId, bool relayPermitted) {
    if (relayPermitted && FSettings.RelayPermitted()) {
        ActionMessage(P2PActionMessageRelayNext, textId);
        return false;
    }
    FErrorTextId = textId;
    Destroy();
    return true;
}

bool TP2PFileWorkInfo::GetDetailInfoFileInfo(int& count, std::int64_t& total) const {
    count = static_cast<int>(FDetailInfoFileArr.size());
    total = 0;
    for (const auto& entry : FDetailInfoFileArr) {
        total += entry.Size;
    }
    return true;
}

void TP2PFileWorkInfo::ConnectionEnded(bool fromListener) {
    P2PLog(LogPrefix() + "TCPP2PFileDisconnected : " + BoolText(FIsSendRole) + " : " +
           std::to_string(FIsRelay ? 1 : 0));
    if (FIsDestroyed) {
        return;
    }
    if (fromListener) {
        FErrorTextId = P2PFileText::ConnectionLost;
    }
    ActionEnd();
}
