/*
 * Builds a transfer job, lists it with its host, and carries its state until the end has been
 * reported to the window. Connect attempts, the transfer thread and the signalling change atomic
 * flags here, while the peer's addresses, the listener lease and the connections sit behind
 * FStateMutex. Reports leave through Notify or ActionMessage, which post to the host under FLock
 * so that they queue in the order they were raised. An end comes either from Destroy, which also
 * unlists the job, or from ConnectionEnded, which leaves it listed so that a late refusal from the
 * peer can still correct the reason.
 */
#include "uP2PFileWorkInfo.h"

#include "P2PFileOfferForm.h"
#include "P2PLog.h"
#include "uP2PFileTexts.h"

#include "BSONObjectIdGenerator.h"

#include <algorithm>
#include <random>
#include <utility>

namespace {

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// A receiving job keeps the id it was given, even an empty one, because a fresh id would not match
// the sender's.
std::string WorkIdFor(const TP2PFileWorkParams& params) {
    if (params.IsSendRole && params.WorkId.empty()) {
        return TBSONObjectIdGenerator::NewObjectId().toStdString();
    }
    return params.WorkId;
}

// Draws 24 random bits per group and cuts them into four 6-bit indices, highest first. Bits
// 0x000041, for instance, pick alphabet entries 0, 0, 1 and 1. The assertion keeps every index
// inside the 64 entries and makes the length a whole number of groups.
std::string NewDataKey() {
    static_assert(P2PFileDataKeyAlphabet.size() == 64 && P2PFileDataKeyLength % 4 == 0);
    std::random_device random;
    std::string key;
    for (std::size_t group = 0; group < P2PFileDataKeyLength / 4; ++group) {
        const std::uint32_t bits = random() & 0xFFFFFFu;  // 24 bits, four characters
        for (int shift = 18; shift >= 0; shift -= 6) {
            key += P2PFileDataKeyAlphabet[(bits >> shift) & 63u];
        }
    }
    return key;
}

std::string DataKeyFor(const TP2PFileWorkParams& params) {
    return params.IsSendRole ? NewDataKey() : params.DataKey;
}

}  // namespace

TP2PFileWorkPtr TP2PFileWorkInfo::Create(IP2PFileJobHost& host, TP2PFileWorkParams params,
                                         TP2PFileSettings settings,
                                         std::shared_ptr<IP2PFileWorkEvents> events) {
    P2PLog(std::string("TP2PFileWorkInfo.Create : ") + BoolText(params.IsSendRole));
    TP2PFileWorkPtr job(
        new TP2PFileWorkInfo(host, std::move(params), std::move(settings), std::move(events)));
    // Listing needs the finished shared pointer, so it can't move into the constructor:
    // shared_from_this works once a shared pointer owns the job.
    host.ListJob(job);
    P2PLog(std::string("TP2PFileWorkInfo.Create OK : ") + BoolText(job->FIsSendRole) + ", " +
           job->FWorkId);
    return job;
}

// Several fields of params are moved out before DataKeyFor reads it, which works because
// IsSendRole and DataKey are not among them. FKeyedPeer reads FDataKey and so relies on that
// member being declared earlier in the class. The error text starts as ConnectionLost, the reason
// reported when nothing more specific is recorded.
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
      FDataKey(DataKeyFor(params)),
      FKeyedPeer(!params.IsSendRole && !FDataKey.empty()),
      FTargetFolder(std::move(params.TargetFolder)) {}

// Closes connections but reports nothing: Notify needs shared_from_this, which no longer works
// once the last owner is gone.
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

std::filesystem::path TP2PFileWorkInfo::TargetFolder() const {
    std::lock_guard lock(FStateMutex);
    return FTargetFolder;
}

void TP2PFileWorkInfo::SetResume(bool resume) {
    FIsResume = resume;
}

// A receiving job settled FKeyedPeer in its constructor from the offer, so the call changes
// nothing there. On the sending side an empty or different key leaves a listener connection to be
// judged by its address.
void TP2PFileWorkInfo::SetPeerKey(const std::string& key) {
    if (FIsSendRole) {
        FKeyedPeer = !key.empty() && key == FDataKey;
    }
}

// Adds to the hosts already known and skips empty entries, so a second call widens the list and
// does not replace it.
void TP2PFileWorkInfo::SetPeerAddresses(const TP2PFileDataDetailInfoIP& ip) {
    std::lock_guard lock(FStateMutex);
    for (const std::string& host : ip.Private) {
        if (!host.empty()) {
            FPeerHosts.push_back(host);
        }
    }
    if (!ip.Public.empty()) {
        FPeerHosts.push_back(ip.Public);
    }
}

void TP2PFileWorkInfo::WaitForListenerConnection(std::shared_ptr<void> lease) {
    std::shared_ptr<void> unused;  // let go outside the lock: it may close the listener
    std::lock_guard lock(FStateMutex);
    // A job that is bound or destroyed has no use for an open listener, so the new lease is
    // dropped at once. Otherwise it replaces an earlier one.
    if (FIsDestroyed || FConnection) {
        unused = std::move(lease);
    } else {
        unused = std::exchange(FListenerLease, std::move(lease));
    }
}

// Admission reserves nothing. Bind checks again under the same mutex and takes the lease away, so
// later connections are refused here for want of a lease. For a keyed peer the key alone decides
// and the named addresses are not consulted.
bool TP2PFileWorkInfo::AdmitListenerConnection(const TP2PFileHeader& first,
                                               const std::string& peerHost) {
    std::string refusal;
    {
        std::lock_guard lock(FStateMutex);
        if (!FListenerLease) {
            refusal = "the job waits for no connection";
        } else if (FKeyedPeer) {
            if (first.ToUid != FDataKey) {
                refusal = "the opening header lacks the transfer's key";
            }
        } else if (!FPeerHosts.empty() &&
                   std::find(FPeerHosts.begin(), FPeerHosts.end(), peerHost) == FPeerHosts.end()) {
            refusal = peerHost + " is not an address the peer named";
        }
    }
    if (!refusal.empty()) {
        P2PLog(LogPrefix() + "AdmitListenerConnection : " + BoolText(FIsSendRole) + " : " +
               FWorkId + " : refused, " + refusal);
    }
    return refusal.empty();
}

void TP2PFileWorkInfo::Notify(
    std::function<void(IP2PFileWorkEvents&, const TP2PFileWorkPtr&)> call) {
    if (!FEvents) {
        return;
    }
    // The task owns both the job and its event sink, so both are still alive when the window's
    // thread gets to it.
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
    // The flag is read and the task posted under one lock. ActionEnd clears the flag under the
    // same lock before it posts the end, so no status line can queue behind OnActionEnd.
    std::lock_guard lock(FLock);
    if (FMessageHookOn) {
        FHost.Post(std::move(task));
    }
}

void TP2PFileWorkInfo::ActionEnd() {
    P2PLog(LogPrefix() + "ActionEnd : " + BoolText(FIsSendRole) + " : " +
           std::to_string(FIsRelay ? 1 : 0) + " : " + BoolText(FIsEnded) + " : " +
           std::to_string(FErrorTextId));
    // Destroy and the end of a connection can both arrive here from different threads; the
    // exchange lets the first one report and turns the others away.
    if (FIsEnded.exchange(true)) {
        return;
    }
    // Copied now, because a later refusal may overwrite FErrorTextId while this report is still
    // queued.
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
    // The flag goes up before the connections are closed. Bind and AttemptRelay test it under
    // FStateMutex, so a connection is either stored in time for CloseConnections to find it or
    // turned away.
    if (FIsDestroyed.exchange(true)) {
        return;
    }
    ActionEnd();
    FHost.ForgetJob(this);
    CloseConnections();
    // Declared outside the block so that the lease is released after the mutex, as letting go may
    // close the listener.
    std::shared_ptr<void> lease;
    {
        std::lock_guard lock(FStateMutex);
        lease = std::move(FListenerLease);
    }
}

// Returns true when the job has ended, and false when it lives on for a relay attempt. In the
// second case the text goes out as a message and FErrorTextId stays as it was.
bool TP2PFileWorkInfo::DoWorkFailed(int textId, bool relayPermitted) {
    if (relayPermitted && FSettings.RelayPermitted()) {
        ActionMessage(P2PActionMessageRelayNext, textId);
        return false;
    }
    FErrorTextId = textId;
    Destroy();
    return true;
}

void TP2PFileWorkInfo::EndWithPeerRefusal(int textId, std::int64_t limit) {
    P2PLog(LogPrefix() + "EndWithPeerRefusal : " + BoolText(FIsSendRole) + " : " +
           std::to_string(textId) + " : " + BoolText(FIsEnded));
    // A completed transfer stays a success, and a released job has nothing more to report.
    if (FIsSuccess || FIsDestroyed) {
        return;
    }
    FErrorLimit = limit;
    if (!FIsEnded) {
        // The relay is ruled out here: another route would not change the peer's answer.
        DoWorkFailed(textId, false);
        return;
    }
    // The peer closed the connection as it refused; its reason came after the loss was reported.
    FErrorTextId = textId;
    Notify([textId](IP2PFileWorkEvents& events, const TP2PFileWorkPtr& job) {
        events.OnActionEnd(job, false, textId);
    });
}

bool TP2PFileWorkInfo::GetDetailInfoFileInfo(int& count, std::int64_t& total) const {
    count = static_cast<int>(FDetailInfoFileArr.size());
    total = 0;
    for (const auto& entry : FDetailInfoFileArr) {
        total += entry.Size;
    }
    return true;
}

// A listener connection resets the text to ConnectionLost, while the connecting side keeps
// whatever text is stored. If DoWork already recorded success, ActionEnd reports that whatever the
// text says.
void TP2PFileWorkInfo::ConnectionEnded(bool fromListener) {
    P2PLog(LogPrefix() + "TCPP2PFileDisconnected : " + BoolText(FIsSendRole) + " : " +
           std::to_string(FIsRelay ? 1 : 0));
    if (FIsDestroyed) {
        return;
    }
    // A refusal of this side's own closed the connection: its reason stands.
    if (fromListener && !FIsRefusedHere) {
        FErrorTextId = P2PFileText::ConnectionLost;
    }
    ActionEnd();
}
