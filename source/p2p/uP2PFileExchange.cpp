/*
 * Takes one job from offer to transfer through propose, connect, result and message packets. Once
 * the receiver has accepted, the sender opens a listener and tells its addresses; the receiver
 * connects there or, if that fails, opens a listener for the sender to try. When no direct way
 * works, both sides go to the relay, where the receiver starts after its own connection is up and
 * the sender's result "3" has come. Incoming packets and connect results are dropped once the job
 * is destroyed.
 */
#include "uP2PFileExchange.h"

#include "P2PFileLocalPath.h"
#include "P2PLog.h"
#include "uCommon_files.h"
#include "uP2PFileTexts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

TP2PFileExchange::TP2PFileExchange(IP2PFileSignalHost& host, TP2PFileWorkPtr job,
                                   TP2PFileDataDetailInfoSender me)
    : FHost(host), FJob(std::move(job)), FMe(std::move(me)) {}

const char* TP2PFileExchange::Direction() const {
    return FJob->IsSendRole() ? "s2r" : "r2s";
}

// The common fields are set first, then fill adds what this kind of packet carries. An exception
// while building or handing over is logged and becomes -1, so success has to be tested as 1, not
// as non-zero.
int TP2PFileExchange::Send(const std::string& kind, const std::string& status,
                           const std::function<void(TP2PFilePacketClass&)>& fill) {
    try {
        TP2PFilePacketClass packet(FJob->WorkId(), FJob->PeerUid(), kind, Direction(), status);
        TP2PFileDataDetailInfoSender sender = FMe;
        sender.clienttype = "pc";
        // Asked anew for each packet, as a job can move from the direct way to the relay between
        // two of them.
        sender.p2pmode = FJob->IsRelay() ? "r" : "p";
        packet.SetSender(sender);
        if (fill) {
            fill(packet);
        }
        return FHost.SendMessageP2PFile(packet, FJob->PeerName());
    } catch (const std::exception& error) {
        P2PLog("TP2PFileWorkInfo.Send " + kind + " " + Direction() + " Error: " + error.what());
        return -1;
    }
}

int TP2PFileExchange::SendProposeS2RPacket(const std::string& status) {
    return Send("propose", status, [this](TP2PFilePacketClass& packet) {
        packet.SetWork(0, 0);
        packet.SetWorkKey(FJob->DataKey());
        for (const TP2PFileDataDetailInfoFile& entry : FJob->Files()) {
            packet.SetFiles(entry);
        }
    });
}

int TP2PFileExchange::SendProposeR2SPacket(const std::string& status) {
    return Send("propose", status, [this](TP2PFilePacketClass& packet) {
        packet.SetWork(0, 0);
        // Echoed, the sender's key tells it that this side checks and speaks it too.
        if (!FJob->DataKey().empty()) {
            packet.SetWorkKey(FJob->DataKey());
        }
    });
}

int TP2PFileExchange::Accept(const std::filesystem::path& folder, bool resume) {
    if (FJob->IsDestroyed()) {
        // A released job (its acceptance failed, or the sender cancelled) has no sender waiting.
        P2PLog("TFrmP2PFileRecv.BtnOKClick : the job was released, nothing sent : " +
               FJob->WorkId());
        return -1;
    }
    const int sent = SendProposeR2SPacket("1");
    // On any other result the job keeps its state and FAccepted stays false, so packets other than
    // a cancel are still turned away.
    if (sent == 1) {
        FJob->SetResume(resume);
        FJob->SetTargetFolder(folder);
        FAccepted = true;
    }
    return sent;
}

int TP2PFileExchange::SendMessagePacket(const std::string& status) {
    return Send("message", status);
}

void TP2PFileExchange::OnJobEnded() {
    // A job that ended for another reason sends nothing here, and the flag keeps a repeated call
    // from telling the peer twice.
    if (!FJob->IsRefusedHere() || FRefusalSent) {
        return;
    }
    FRefusalSent = true;
    const TP2PFilePacketClass::TRefusal refusal{FJob->ErrorTextId(), FJob->ErrorLimit()};
    Send("message", "0",
         [&refusal](TP2PFilePacketClass& packet) { packet.SetWorkRefusal(refusal); });
}

void TP2PFileExchange::OpenListenerAndTell() {
    TP2PFileDataDetailInfoIP ip = FHost.LocalAddresses();
    // The listener has to be open before the packet leaves, since the peer may connect as soon as
    // it reads the port. A port of 0 goes out with status "0", which tells the peer that there is
    // nothing to connect to.
    ip.Port = FHost.OpenListener(FJob);
    Send("connect", ip.Port > 0 ? "1" : "0",
         [&ip](TP2PFilePacketClass& packet) { packet.SetIP(ip); });
}

void TP2PFileExchange::ConnectTo(const TP2PFileDataDetailInfoIP& ip) {
    // The result may come after the exchange has been released, and a weak reference lets it go
    // meanwhile. This needs the exchange to be owned by a shared_ptr; otherwise lock() gives null
    // and the result is dropped.
    std::weak_ptr<TP2PFileExchange> weak = weak_from_this();
    FJob->ConnectToAddresses(ip, [weak](bool connected) {
        const auto self = weak.lock();
        if (!self || self->FJob->IsDestroyed()) {
            return;
        }
        if (connected) {
            self->Send("result", "1");
            self->FJob->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::Connected);
        } else if (self->FJob->IsSendRole()) {
            // The sender connects only after the receiver has told it to, so its failure ends the
            // direct attempts; the "0" sends the receiver to the relay as well.
            self->Send("result", "0");
            self->FailOver(P2PFileText::ConnectFailed);
        } else {
            // The receiver tries first, so its failure only turns the direction round: now it
            // listens and the sender connects.
            self->OpenListenerAndTell();
        }
    });
}

void TP2PFileExchange::FailOver(int textId) {
    // DoWorkFailed is asked first, even while a relay attempt runs, and a true result stops the
    // failover. The two flags keep a repeated "connect" or "result" packet with status "0" from
    // opening a second relay connection.
    if (FJob->DoWorkFailed(textId, true) || FRelayPending || FRelayConnected) {
        return;
    }
    FJob->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::RelayConnecting);
    // Set before the connect call, because the callback clears it; set afterwards, it would stay
    // true if the callback had already run.
    FRelayPending = true;
    const TP2PFileSettings& settings = FJob->Settings();
    std::weak_ptr<TP2PFileExchange> weak = weak_from_this();
    FJob->ConnectToServerP2PFile(
        settings.RelayHost, settings.RelayPort, true, [weak](bool connected) {
            const auto self = weak.lock();
            if (!self || self->FJob->IsDestroyed()) {
                return;
            }
            self->FRelayPending = false;
            if (!connected) {
                self->Send("result", "2");
                self->FJob->DoWorkFailed(P2PFileText::RelayConnectFailed, false);
                return;
            }
            self->FRelayConnected = true;
            self->FJob->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::RelayConnected);
            // The sender starts as soon as it is on the relay and announces that with "3". The
            // receiver needs both its own connection and that "3", in either order: if the "3"
            // came first, the transfer starts here, otherwise in OnReceiverPacket.
            if (self->FJob->IsSendRole()) {
                self->StartRelayTransfer();
                self->Send("result", "3");
            } else if (self->FRelayThreeArrived) {
                self->StartRelayTransfer();
                self->Send("result", "3");
            }
        });
}

void TP2PFileExchange::StartRelayTransfer() {
    if (!FJob->MakeThread()) {
        FJob->DoWorkFailed(P2PFileText::RelayConnectFailed, false);
    }
}

void TP2PFileExchange::OnPacket(const TP2PFilePacketClass& packet) {
    if (FJob->IsDestroyed()) {
        return;
    }
    // A cancel is let through before acceptance, since the sender may withdraw an offer that the
    // user has not answered yet.
    const bool cancel = packet.Kind == "message" && packet.Status == "0";
    if (!FJob->IsSendRole() && !FAccepted && !cancel) {
        P2PLog("TFrmP2PFileRecv.OnSocketIOP2PFileEvent Recv : Not Accepted P2PFileWorkInfo : " +
               packet.WorkId + ", " + FJob->PeerUid() + ", " + packet.Kind + ", " +
               packet.Direction + ", " + packet.Status);
        return;
    }
    // Stored for either role and whatever the status, before the role's handler acts on the
    // packet.
    if (packet.Kind == "connect") {
        FJob->SetPeerAddresses(packet.GetIP());
    }
    if (packet.Kind == "message") {
        // A message with another status changes nothing in the job.
        if (packet.Status != "0") {
            return;
        }
        // A reason this side does not know leaves the plain cancel.
        const auto refusal = packet.GetWorkRefusal();
        if (refusal && P2PFileText::IsRefusal(refusal->TextId)) {
            FJob->EndWithPeerRefusal(refusal->TextId, refusal->Limit);
        } else {
            FJob->DoWorkFailed(P2PFileText::PeerCancelled, false);
        }
        return;
    }
    if (FJob->IsSendRole()) {
        OnSenderPacket(packet.Kind, packet.Status, packet);
    } else {
        OnReceiverPacket(packet.Kind, packet.Status, packet);
    }
}

// Pairs of kind and status without a branch are ignored. The receiver's result "3" is one of them:
// the sender has already started its transfer by the time it reached the relay.
void TP2PFileExchange::OnSenderPacket(const std::string& kind, const std::string& status,
                                      const TP2PFilePacketClass& packet) {
    if (kind == "propose" && status == "1") {
        // The key is stored before the listener is opened, so the job has it by the time the peer
        // can connect.
        FJob->SetPeerKey(packet.GetWorkKey());
        FJob->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::Connecting);
        OpenListenerAndTell();
    } else if (kind == "connect" && status == "1") {
        ConnectTo(packet.GetIP());
    } else if (kind == "connect" && status == "0") {
        // The receiver has no listener to offer, so there is no address left to try; the "0" makes
        // it fail over too.
        Send("result", "0");
        FailOver(P2PFileText::ConnectFailed);
    } else if (kind == "result" && status == "0") {
        FailOver(P2PFileText::ConnectFailed);
    } else if (kind == "result" && status == "1") {
        FJob->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::Connected);
    } else if (kind == "result" && status == "2") {
        FJob->DoWorkFailed(P2PFileText::PeerRelayFailed, false);
    }
}

void TP2PFileExchange::OnReceiverPacket(const std::string& kind, const std::string& status,
                                        const TP2PFilePacketClass& packet) {
    if (kind == "connect" && status == "1") {
        ConnectTo(packet.GetIP());
    } else if (kind == "connect" && status == "0") {
        // The sender could not open a listener, so this side opens one without trying to connect
        // first.
        OpenListenerAndTell();
    } else if (kind == "result" && status == "0") {
        FailOver(P2PFileText::ConnectFailed);
    } else if (kind == "result" && status == "1") {
        FJob->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::Connected);
    } else if (kind == "result" && status == "2") {
        FJob->DoWorkFailed(P2PFileText::PeerRelayFailed, false);
    } else if (kind == "result" && status == "3") {
        // Remembered because it may arrive while this side is still connecting to the relay; the
        // callback in FailOver then starts the transfer.
        FRelayThreeArrived = true;
        if (FRelayConnected) {
            StartRelayTransfer();
            Send("result", "3");
        }
    }
}

TP2PFileDataDetailInfoFileArr P2PFileBuildOffer(const std::vector<std::string>& paths,
                                                const std::vector<std::string>& folders) {
    TP2PFileDataDetailInfoFileArr offer;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        TP2PFileDataDetailInfoFile entry;
        entry.Index = static_cast<std::int64_t>(i);
        // folders may be shorter than paths; an entry without a folder text lies at the top.
        entry.DirPath = i < folders.size() ? folders[i] : std::string();
        // On the wire a folder's parts are joined by backslashes, whatever this platform uses.
        std::replace(entry.DirPath.begin(), entry.DirPath.end(), '/', '\\');
        entry.Name = paths[i];
        const std::filesystem::path path(paths[i]);
        std::error_code error;
        // The error_code forms keep these two queries from throwing: a path that cannot be
        // examined counts as a file of size 0.
        if (std::filesystem::is_directory(path, error)) {
            entry.Type = "D";
        } else {
            const auto size = std::filesystem::file_size(path, error);
            entry.Size = error ? 0 : static_cast<std::int64_t>(size);
            entry.Crc = std::to_string(TCommonClass::GetCheckSum(path));
            entry.Type = "F";
        }
        offer.push_back(std::move(entry));
    }
    return offer;
}

// Needs two passes because a folder's own entry may come after its contents. With a top-level
// folder "photos" in the offer, a file under "photos\2020" is covered, while one under "other" has
// its index returned.
std::optional<std::size_t> P2PFileUnlistedEntry(const TP2PFileDataDetailInfoFileArr& offer) {
    std::vector<std::string> folders;
    for (const TP2PFileDataDetailInfoFile& entry : offer) {
        // A folder that itself lies inside another does not count, since only top-level entries
        // are listed.
        if (entry.Type == "D" && P2PFileTopFolder(entry.DirPath).empty()) {
            // The name may be a full path, so it is cut to its last part to compare with the first
            // folder of a dirpath. The comparison is exact, upper and lower case included.
            folders.push_back(P2PFileNamePart(entry.Name));
        }
    }
    for (std::size_t i = 0; i < offer.size(); ++i) {
        const std::string top = P2PFileTopFolder(offer[i].DirPath);
        // An empty top means the entry is at the top level and is listed itself.
        if (!top.empty() && std::find(folders.begin(), folders.end(), top) == folders.end()) {
            return i;
        }
    }
    return std::nullopt;
}
