#pragma once
// TP2PFileWorkInfo: one transfer job, the sending or the receiving side. The window owns it
// through a shared pointer; connect attempts, the transfer thread and a listener connection hold
// it too, so a released job stays valid memory until the last of them lets go, and each of them
// stops at its next turn once the job is marked destroyed.

#include "P2PByteStream.h"
#include "P2PFileJobHost.h"
#include "P2PFileSegments.h"
#include "uP2PFileHeader.h"
#include "uP2PFileSettings.h"
#include "uP2PFileWorkEvents.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One entry of an offer. On the sending side Name is the full local path.
struct TP2PFileDataDetailInfoFile {
    std::int64_t Index = 0;
    std::string DirPath;
    std::string Name;
    std::int64_t Size = 0;
    std::string Crc;
    std::string Type;  // "F" or "D"
};
using TP2PFileDataDetailInfoFileArr = std::vector<TP2PFileDataDetailInfoFile>;

// Where a side listens: five private addresses, the public one, the port.
struct TP2PFileDataDetailInfoIP {
    std::array<std::string, 5> Private;
    std::string Public;
    std::int64_t Port = 0;
};

struct TP2PFileWorkParams {
    bool IsSendRole = false;
    bool IsResume = false;
    std::string WorkId{};  // a sending job without one gets a new object id
    std::string MyNick{}, MyUserId{};
    std::string PeerUid{}, PeerName{}, PeerUserId{};
    TP2PFileDataDetailInfoFileArr Files{};
    std::filesystem::path TargetFolder{};  // receiving side
    // Receiving side: the data key the offer carried, empty when the sender gave none (a client
    // that is not ours). A sending job makes its own.
    std::string DataKey{};
};

using TP2PConnectDone = std::function<void(bool connected)>;

class TP2PFileWorkInfo : public std::enable_shared_from_this<TP2PFileWorkInfo> {
public:
    // Makes the job and lists it with its host (a TP2PFileModule), which must outlive it. Call on
    // the UI thread.
    static TP2PFileWorkPtr Create(IP2PFileJobHost& host, TP2PFileWorkParams params,
                                  TP2PFileSettings settings,
                                  std::shared_ptr<IP2PFileWorkEvents> events);
    ~TP2PFileWorkInfo();
    TP2PFileWorkInfo(const TP2PFileWorkInfo&) = delete;
    TP2PFileWorkInfo& operator=(const TP2PFileWorkInfo&) = delete;

    // --- For the windows and the signalling (UI thread) ---
    void SetTargetFolder(const std::filesystem::path& folder);
    void SetResume(bool resume);
    // One connect attempt; done(connected) is posted. A direct attempt counts as connected once
    // the peer's first header has arrived, and its transfer thread then runs at once; a relay
    // attempt keeps the connection for MakeThread. A released job reports nothing.
    void ConnectToServerP2PFile(const std::string& host, int port, bool relay,
                                TP2PConnectDone done);
    // Direct attempts at the private addresses in order, then the public one, with the port,
    // until one connects; done is posted once.
    void ConnectToAddresses(const TP2PFileDataDetailInfoIP& ip, TP2PConnectDone done);
    // Starts the transfer thread on the relay connection; false when there is none.
    bool MakeThread();
    // The peer's acceptance carried this key: when it is the job's own, the peer is a client of
    // ours and a direct data connection must prove it in its opening header.
    void SetPeerKey(const std::string& key);
    // The addresses the peer named in its "connect" packet.
    void SetPeerAddresses(const TP2PFileDataDetailInfoIP& ip);
    // The job told its peer to connect to the listener; lease keeps the listener open until the
    // job has a connection or ends.
    void WaitForListenerConnection(std::shared_ptr<void> lease);
    bool DoWorkFailed(int textId, bool relayPermitted);
    // The peer refused the transfer and said why: the job ends with that reason. When its lost
    // connection ended it first, the end is reported again with the reason.
    void EndWithPeerRefusal(int textId, std::int64_t limit);
    // Releases the job: marks it destroyed, reports the end, leaves the job list and closes its
    // connections. Later calls do nothing.
    void Destroy();
    void ActionMessage(int kind, int textId);
    bool GetDetailInfoFileInfo(int& count, std::int64_t& total) const;

    bool IsSendRole() const { return FIsSendRole; }
    const std::string& WorkId() const { return FWorkId; }
    const std::string& PeerUid() const { return FPeerUid; }
    const std::string& PeerName() const { return FPeerName; }
    const std::string& DataKey() const { return FDataKey; }
    std::filesystem::path TargetFolder() const;
    bool IsDestroyed() const { return FIsDestroyed; }
    bool IsEnded() const { return FIsEnded; }
    bool IsSuccess() const { return FIsSuccess; }
    bool IsRelay() const { return FIsRelay; }
    bool IsConnected() const { return FIsConnected; }
    int ErrorTextId() const { return FErrorTextId; }
    // The limit a size refusal names, in bytes.
    std::int64_t ErrorLimit() const { return FErrorLimit; }
    // This side refused what the peer sent (the error text says why); the peer is to be told.
    bool IsRefusedHere() const { return FIsRefusedHere; }
    std::int64_t WorkIndex() const { return FWorkIndex; }
    const TP2PFileSettings& Settings() const { return FSettings; }
    const TP2PFileDataDetailInfoFileArr& Files() const { return FDetailInfoFileArr; }

    // --- For the listener's connection thread ---
    // Whether a connection from peerHost whose first header is first may serve this job: only
    // while the job waits for one, and only from its peer (the key, else a named address).
    bool AdmitListenerConnection(const TP2PFileHeader& first, const std::string& peerHost);
    // Binds a listener connection (a job takes one connection only); the job then writes no
    // opening header.
    bool BindListenerConnection(std::shared_ptr<IP2PByteStream> connection);
    // One protocol step; given is the header the listener already read. False when the transfer
    // finished (IsSuccess) or the step failed.
    bool DoWork(const TP2PFileHeader* given);
    // The bound connection closed; the listener's form sets the lost-connection text first.
    void ConnectionEnded(bool fromListener);

private:
    TP2PFileWorkInfo(IP2PFileJobHost& host, TP2PFileWorkParams params, TP2PFileSettings settings,
                     std::shared_ptr<IP2PFileWorkEvents> events);

    // Connections (uP2PFileWorkInfo_connect.cpp)
    std::optional<TP2PFileHeader> AttemptDirect(const std::string& host, int port);
    bool AttemptRelay(const std::string& host, int port);
    bool TakeDirectSlot();
    bool Bind(std::shared_ptr<IP2PByteStream> connection);
    TP2PFileHeader DirectOpeningHeader();
    std::shared_ptr<IP2PByteStream> Connection() const;
    void RunTransfer(std::optional<TP2PFileHeader> first);
    void PostConnectResult(const TP2PConnectDone& done, bool connected);
    void CloseConnections();
    void ActionEnd();
    std::string LogPrefix() const;

    // The protocol (uP2PFileWorkInfo_protocol.cpp)
    bool CheckValidState() const;
    TP2PFileHeader OpeningHeader();
    TP2PFileHeader ReadHeader(IP2PByteStream& connection, int timeoutMs) const;
    std::string Answer(IP2PByteStream& connection, const TP2PFileHeader& received);
    std::string SendCommandHeader(IP2PByteStream& connection, const std::string& command,
                                  const TP2PFileHeader& answered);
    // The header SendCommandHeader writes: a CALL past the last entry becomes END, a SEND that
    // has nothing to send becomes NO.
    TP2PFileHeader MakeHeader(const std::string& command, const TP2PFileHeader& answered);
    void FillCall(TP2PFileHeader& header);
    void FillSend(TP2PFileHeader& header, const TP2PFileHeader& call);
    static void WriteHeaderTo(IP2PByteStream& connection, const TP2PFileHeader& header);
    void WriteFileData(IP2PByteStream& connection, const TP2PFileHeader& send);
    void ReceiveEntry(IP2PByteStream& connection, const TP2PFileHeader& send);
    // Records why this side refuses an entry and throws, which ends the step.
    [[noreturn]] void Refuse(int textId, std::int64_t limit, const std::string& detail);
    void ReceiveFile(IP2PByteStream& connection, const TP2PFileHeader& send,
                     const std::filesystem::path& path);
    bool IsEndOverFile(std::int64_t index) const;
    bool IsValidFile(std::int64_t index) const;
    std::int64_t ResumePositionFor(const TP2PFileDataDetailInfoFile& entry) const;
    int StepPauseMs() const;
    TP2PSegmentProgress MakeProgress(bool sending);

    // Hooks: run under FLock and posted to the window's thread.
    void Notify(std::function<void(IP2PFileWorkEvents&, const TP2PFileWorkPtr&)> call);
    void NotifyFile(bool isSending, const char* phase, const std::string& name,
                    std::int64_t fileSize, std::int64_t position, std::int64_t streamSize);

    IP2PFileJobHost& FHost;
    const TP2PFileSettings FSettings;
    const std::shared_ptr<IP2PFileWorkEvents> FEvents;

    std::mutex FLock;
    bool FMessageHookOn = true;

    std::atomic<bool> FIsDestroyed{false};
    std::atomic<bool> FIsEnded{false};
    std::atomic<bool> FIsStarted{false};
    std::atomic<bool> FIsSuccess{false};
    std::atomic<bool> FIsReceiving{false};
    std::atomic<bool> FIsSending{false};
    std::atomic<bool> FIsConnected{false};
    std::atomic<bool> FIsRelay{false};
    std::atomic<bool> FIsResume;
    std::atomic<int> FErrorTextId;
    std::atomic<std::int64_t> FErrorLimit{0};
    std::atomic<bool> FIsRefusedHere{false};
    std::atomic<int> FClientIndex{-1};
    std::atomic<std::int64_t> FWorkIndex{0};

    const bool FIsSendRole;
    const std::string FWorkId;
    const std::string FMyNick, FMyUserId;
    const std::string FPeerUid, FPeerName, FPeerUserId;
    const TP2PFileDataDetailInfoFileArr FDetailInfoFileArr;
    const std::string FDataKey;
    std::atomic<bool> FKeyedPeer;
    // The entry and offset of the receiver's last CALL: a SEND must answer exactly that.
    std::atomic<std::int64_t> FCalledIndex{-1};
    std::atomic<std::int64_t> FCalledPosition{0};

    mutable std::mutex FStateMutex;  // guards the members below
    std::filesystem::path FTargetFolder;
    std::vector<std::string> FPeerHosts;
    std::shared_ptr<void> FListenerLease;
    std::shared_ptr<IP2PByteStream> FConnection;
    std::shared_ptr<IP2PByteStream> FRelayConnection;
    std::vector<std::shared_ptr<IP2PByteStream>> FAttemptConnections;
};
