#pragma once
// Fixtures for the P2P tests: temporary trees and their digests, offers as the send window makes
// them, a recorder of job reports, addresses that refuse or hang, and a stand-in for the
// signalling that drives two real jobs over real loopback sockets.

#include "LoopbackPort.h"
#include "uP2PFileModule.h"
#include "uP2PFileWorkInfo.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace p2ptest {

namespace fs = std::filesystem;

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

std::string PatternBytes(std::size_t size, unsigned seed);
void WriteFile(const fs::path& path, const std::string& bytes);
std::string Sha256Hex(const fs::path& file);
// Relative path -> SHA-256 of each file, or "D" for a folder.
std::map<std::string, std::string> TreeDigest(const fs::path& root);

// The offer the send window makes of these files and folders (names are full local paths), and
// the receiver's copy of it (names cut to the file name, as the signalling carries them).
TP2PFileDataDetailInfoFileArr OfferOf(const std::vector<fs::path>& items);
TP2PFileDataDetailInfoFileArr AsReceived(TP2PFileDataDetailInfoFileArr offer);

TP2PFileSettings TestSettings(const std::string& uid);
// A port free on 127.0.0.1, outside the range the system hands out by itself.
using testsupport::freeLoopbackPort;
void EnsureApplication();

class TRecorder : public IP2PFileWorkEvents {
public:
    struct TEnd {
        bool Success = false;
        int TextId = 0;
    };
    void OnHeader(const TP2PFileWorkPtr&, const TP2PFileHeader& header) override;
    void OnActionEnd(const TP2PFileWorkPtr&, bool success, int errorTextId) override;
    void OnActionMessage(const TP2PFileWorkPtr&, int kind, int textId) override;
    void OnFile(const TP2PFileWorkPtr&, const TP2PFileEvent& event) override;

    std::optional<TEnd> End() const;
    int EndCount() const;
    std::vector<std::string> ReceivedCommands() const;
    std::vector<TP2PFileEvent> Files() const;
    // The threads the reports ran on.
    std::set<std::thread::id> Threads() const;
    // Waits (without an event loop) for the end report.
    std::optional<TEnd> WaitEnd(std::chrono::seconds limit) const;

private:
    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::vector<TP2PFileHeader> FHeaders;
    std::vector<TP2PFileEvent> FFiles;
    std::optional<TEnd> FEnd;
    int FEndCount = 0;
    std::set<std::thread::id> FThreads;
};

// A listening socket whose backlog is full, so a connect to it neither succeeds nor is refused.
class THangingListener {
public:
    THangingListener(const std::string& address, int port);
    ~THangingListener();

private:
    int FListen = -1;
    std::vector<int> FQueued;
};

// The side of a transfer as the signalling sees it.
struct TPeerSetup {
    std::string Uid{};
    std::vector<std::string> Advertise = {"127.0.0.1"};
    bool Direct = true;
    bool Relay = false;
    std::string RelayHost{};
    int RelayPort = 0;
    int Port = 0;  // 0: a free port
    std::string ListenAddress = "127.0.0.1";
    int FirstHeaderTimeoutMs = 5000;
};

// Plays the signalling between a sending and a receiving job, both on this (the UI) thread:
// packets and job reports are queued calls of the event loop.
class TP2PExchange : public QObject {
public:
    using TAlterOffer = std::function<void(TP2PFileDataDetailInfoFileArr&)>;
    // alterReceived changes the receiver's copy of the offer, as a hostile sender could.
    TP2PExchange(TPeerSetup sender, TPeerSetup receiver, TP2PFileDataDetailInfoFileArr offer,
                 fs::path targetFolder, bool resume, TAlterOffer alterReceived = {});
    ~TP2PExchange() override;

    // From the receiver's acceptance to both ends; false when they did not end within limit.
    bool Run(std::chrono::seconds limit);
    TRecorder& SenderEvents() { return *FSender.Events; }
    TRecorder& ReceiverEvents() { return *FReceiver.Events; }
    const TP2PFileWorkPtr& SenderJob() const { return FSender.Job; }

private:
    struct Side {
        TPeerSetup Setup;
        TP2PFileSettings Settings;
        std::unique_ptr<TP2PFileModule> Module;
        std::shared_ptr<TRecorder> Events;
        TP2PFileWorkPtr Job;
        bool RelayPending = false;
        bool ThreeArrived = false;
    };
    void Deliver(Side& to, std::string kind, std::string status, TP2PFileDataDetailInfoIP ip = {});
    void Handle(Side& side, const std::string& kind, const std::string& status,
                const TP2PFileDataDetailInfoIP& ip);
    void OpenListener(Side& side);
    void Connect(Side& side, const TP2PFileDataDetailInfoIP& ip);
    void FailOver(Side& side, int textId);
    void StartRelayThread(Side& side);
    Side& PeerOf(Side& side) { return &side == &FSender ? FReceiver : FSender; }

    Side FSender, FReceiver;
};

}  // namespace p2ptest
