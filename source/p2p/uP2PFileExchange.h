#pragma once
// TP2PFileExchange: one side of the signalling between sender and receiver. It builds the
// packets of its job, hands them to the page through its host, and moves the job from offered to
// connected (directly, either side listening, or through the relay) as the peer's packets arrive.
// All of it runs on the window's thread; connect results come back there.

#include "uP2PFilePacket.h"
#include "uP2PFileWorkInfo.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the exchange needs of the client around it.
class IP2PFileSignalHost {
public:
    virtual ~IP2PFileSignalHost() = default;
    // Hands a packet to the page: 1 when it went out, 0 when it was refused.
    virtual int SendMessageP2PFile(const TP2PFilePacketClass& packet,
                                   const std::string& peerName) = 0;
    // Opens (or keeps) the listener for job, whose peer is about to be told to connect; its
    // port, 0 when none could be opened.
    virtual int OpenListener(const TP2PFileWorkPtr& job) = 0;
    // This machine's addresses for a "connect" packet (the port is the exchange's to fill).
    virtual TP2PFileDataDetailInfoIP LocalAddresses() = 0;
};

// Language texts the exchange shows as status lines.
namespace P2PFileStatusText {
inline constexpr int Connecting = 4048;       // "연결 시도 중"
inline constexpr int Connected = 4049;        // "연결 성공"
inline constexpr int RelayConnecting = 4050;  // "서버 연결 시도 중"
inline constexpr int RelayConnected = 4051;   // "서버 연결 성공"
}  // namespace P2PFileStatusText

class TP2PFileExchange : public std::enable_shared_from_this<TP2PFileExchange> {
public:
    // me: this side's sender object (uid, nick, log-in id); clienttype and p2pmode are filled
    // here.
    TP2PFileExchange(IP2PFileSignalHost& host, TP2PFileWorkPtr job,
                     TP2PFileDataDetailInfoSender me);

    const TP2PFileWorkPtr& Job() const { return FJob; }

    // The builders; each returns what the host's SendMessageP2PFile returned, -1 when building
    // failed.
    int SendProposeS2RPacket(const std::string& status);  // the offer: the job's entries
    int SendMessagePacket(const std::string& status);     // s2r or r2s by the job's role

    // The receiving user accepts the offer into folder: the acceptance goes out (propose r2s
    // "1"), and only once it has does the job get its folder and take the peer's packets.
    // Returns what SendMessageP2PFile returned, -1 for a released job (nothing is sent).
    int Accept(const std::filesystem::path& folder, bool resume);
    bool IsAccepted() const { return FAccepted; }

    // This side's job has ended. When it refused what the peer sent, the peer is told why: its
    // cancel carries the reason (a peer that knows none ends on the plain cancel).
    void OnJobEnded();

    // A packet of this transfer from the peer (direction r2s for a sending job, s2r for a
    // receiving one).
    void OnPacket(const TP2PFilePacketClass& packet);

private:
    int SendProposeR2SPacket(const std::string& status);
    int Send(const std::string& kind, const std::string& status,
             const std::function<void(TP2PFilePacketClass&)>& fill = {});
    void OpenListenerAndTell();
    void ConnectTo(const TP2PFileDataDetailInfoIP& ip);
    void FailOver(int textId);
    void OnSenderPacket(const std::string& kind, const std::string& status,
                        const TP2PFilePacketClass& packet);
    void OnReceiverPacket(const std::string& kind, const std::string& status,
                          const TP2PFilePacketClass& packet);
    void StartRelayTransfer();
    const char* Direction() const;

    IP2PFileSignalHost& FHost;
    const TP2PFileWorkPtr FJob;
    const TP2PFileDataDetailInfoSender FMe;
    bool FAccepted = false;  // receiving side: the user's acceptance went out
    bool FRelayPending = false;
    bool FRelayConnected = false;
    bool FRelayThreeArrived = false;
    bool FRefusalSent = false;
};

// The entries of an offer: each path (a full local path) with its folder text, in order; a folder
// gets size 0, no checksum and type "D".
TP2PFileDataDetailInfoFileArr P2PFileBuildOffer(const std::vector<std::string>& paths,
                                                const std::vector<std::string>& folders);

// The receive window lists an offer's top-level entries; an entry below them is shown through
// its folder. The first entry that would be written without being shown (its folder is not a
// listed top-level folder), or none.
std::optional<std::size_t> P2PFileUnlistedEntry(const TP2PFileDataDetailInfoFileArr& offer);
