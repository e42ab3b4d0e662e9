/*
 * Test fixtures whose centre is an exchange that runs a sending and a receiving job against each
 * other, with the signalling packets replaced by queued calls on one event loop. Run posts the
 * first packet, and from then on Handle reacts to each packet by listening, connecting or failing
 * over, which posts the next packet to the peer. A direct connection is tried towards the sender,
 * then towards the receiver, and then the relay is considered. Each side's recorder collects the
 * job's reports under a mutex, and Run polls both recorders for their ends. The remaining helpers
 * make reproducible files, digests, offers and settings for such a run.
 */
#include "P2PTestSupport.h"

#include "uP2PFileExchange.h"

#include "P2PQueuedPoster.h"
#include "uCommon_files.h"
#include "uP2PFileTexts.h"
#include "uPathText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace p2ptest {

TTempFolder::TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "p2p-test-XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer, so afterwards the string holds the real
    // folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    FPath = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    // The error_code overload reports filesystem errors through its argument; one thrown out of a
    // destructor would end the test program.
    fs::remove_all(FPath, ignored);
}

std::string PatternBytes(std::size_t size, unsigned seed) {
    // The standard fixes the output of mt19937, so a seed gives the same bytes on each run, and a
    // shorter size gives a prefix of a longer one.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before a caller reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Sha256Hex(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 20);
    // The last read is usually short and sets the fail state though it delivered bytes, so gcount
    // decides too. With 1.5 MiB the first read gives 1048576 bytes, the second fails but still
    // gives 524288 to hash, and the third gives 0 and ends the loop.
    while (stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
           stream.gcount() > 0) {
        EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(stream.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first, so the byte 0xC7 becomes "c7" and a SHA-256 digest becomes 64
        // digits.
        text += Hex[digest[i] >> 4];
        text += Hex[digest[i] & 15];
    }
    return text;
}

std::map<std::string, std::string> TreeDigest(const fs::path& root) {
    std::map<std::string, std::string> digest;
    // The walk has no fixed order, but the map sorts by relative path, so two equal trees compare
    // equal wherever they lie. Empty folders count as well, through their own entry.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        digest[relative] = entry.is_directory() ? "D" : Sha256Hex(entry.path());
    }
    return digest;
}

TP2PFileDataDetailInfoFileArr OfferOf(const std::vector<fs::path>& items) {
    // As the send window lists them: a file by its own path, whatever bytes its name holds, a
    // folder by everything in it with the folder names the walk gives.
    std::vector<std::string> paths, folders;
    for (const fs::path& item : items) {
        if (!fs::is_directory(item)) {
            paths.push_back(item.string());
            // Both lists are matched by index, so a single file needs an empty folder name to keep
            // later entries aligned.
            folders.emplace_back();
            continue;
        }
        QStringList folderPaths, folderNames;
        TCommonClass::GetFolderFiles(PathToQString(item), true, folderPaths, folderNames);
        for (qsizetype i = 0; i < folderPaths.size(); ++i) {
            paths.push_back(QStringToPath(folderPaths[i]).string());
            folders.push_back(folderNames[i].toStdString());
        }
    }
    return P2PFileBuildOffer(paths, folders);
}

TP2PFileDataDetailInfoFileArr AsReceived(TP2PFileDataDetailInfoFileArr offer) {
    for (auto& entry : offer) {
        // The offer is a copy, so the sender's full paths stay as they are: "/tmp/a/b.txt" becomes
        // "b.txt" only here.
        entry.Name = fs::path(entry.Name).filename().string();
    }
    return offer;
}

TP2PFileSettings TestSettings(const std::string& uid) {
    TP2PFileSettings settings;
    settings.UserUUID = uid;
    settings.P2PFileUse = true;
    settings.P2PPort = 0;
    settings.ListenAddress = "127.0.0.1";
    settings.MaxSegmentLength = 100000;  // several segments even for small test files
    return settings;
}

void EnsureApplication() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does,
    // hence the statics.
    static int argc = 1;
    static char name[] = "p2p-test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv);  // lives for the whole test program
    }
}

void TRecorder::OnHeader(const TP2PFileWorkPtr&, const TP2PFileHeader& header) {
    std::lock_guard lock(FMutex);
    FThreads.insert(std::this_thread::get_id());
    FHeaders.push_back(header);
}

void TRecorder::OnActionEnd(const TP2PFileWorkPtr&, bool success, int errorTextId) {
    std::lock_guard lock(FMutex);
    FThreads.insert(std::this_thread::get_id());
    // A second end report replaces the first one; FEndCount is what lets a test notice that there
    // were two.
    FEnd = TEnd{success, errorTextId};
    ++FEndCount;
    FChanged.notify_all();
}

// These reports are dropped, and their thread isn't recorded either.
void TRecorder::OnActionMessage(const TP2PFileWorkPtr&, int, int) {}

void TRecorder::OnFile(const TP2PFileWorkPtr&, const TP2PFileEvent& event) {
    std::lock_guard lock(FMutex);
    FThreads.insert(std::this_thread::get_id());
    FFiles.push_back(event);
}

std::optional<TRecorder::TEnd> TRecorder::End() const {
    std::lock_guard lock(FMutex);
    return FEnd;
}

int TRecorder::EndCount() const {
    std::lock_guard lock(FMutex);
    return FEndCount;
}

std::vector<std::string> TRecorder::ReceivedCommands() const {
    std::lock_guard lock(FMutex);
    std::vector<std::string> commands;
    for (const auto& header : FHeaders) {
        commands.push_back(header.Command);
    }
    return commands;
}

std::vector<TP2PFileEvent> TRecorder::Files() const {
    std::lock_guard lock(FMutex);
    return FFiles;
}

std::set<std::thread::id> TRecorder::Threads() const {
    std::lock_guard lock(FMutex);
    return FThreads;
}

std::optional<TRecorder::TEnd> TRecorder::WaitEnd(std::chrono::seconds limit) const {
    std::unique_lock lock(FMutex);
    // The predicate is checked before waiting, so an end reported earlier returns at once and a
    // spurious wake-up changes nothing. After a timeout the result is empty.
    FChanged.wait_for(lock, limit, [this] { return FEnd.has_value(); });
    return FEnd;
}

THangingListener::THangingListener(const std::string& address, int port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::listen(FListen, 0) != 0) {
        throw std::runtime_error("cannot listen on " + address);
    }
    // Connections nobody accepts fill the backlog; the next SYN is dropped and a connect hangs.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a blocking connect to the full backlog would hang this
        // constructor.
        const int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(queued, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        // Kept open until the destructor so that the connections go on occupying the backlog.
        FQueued.push_back(queued);
    }
    ::usleep(100 * 1000);  // let the queued handshakes settle before a test connects
}

THangingListener::~THangingListener() {
    for (const int queued : FQueued) {
        ::close(queued);
    }
    ::close(FListen);
}

TP2PExchange::TP2PExchange(TPeerSetup sender, TPeerSetup receiver,
                           TP2PFileDataDetailInfoFileArr offer, fs::path targetFolder, bool resume,
                           TAlterOffer alterReceived) {
    EnsureApplication();
    for (auto [side, setup] : {std::pair{&FSender, &sender}, std::pair{&FReceiver, &receiver}}) {
        side->Setup = *setup;
        // The common defaults come first, since the lines below replace some of them, such as the
        // port and the listen address, with this side's setup.
        side->Settings = TestSettings(setup->Uid);
        side->Settings.P2PDirectUse = setup->Direct;
        side->Settings.RelayUse = setup->Relay;
        side->Settings.RelayHost = setup->RelayHost;
        side->Settings.RelayPort = setup->RelayPort;
        side->Settings.P2PPort = setup->Port;
        side->Settings.ListenAddress = setup->ListenAddress;
        side->Settings.FirstHeaderTimeoutMs = setup->FirstHeaderTimeoutMs;
        side->Module = std::make_unique<TP2PFileModule>(P2PQueuedPoster(this));
        side->Events = std::make_shared<TRecorder>();
    }
    TP2PFileWorkParams sending;
    sending.IsSendRole = true;
    sending.PeerUid = receiver.Uid;
    sending.Files = offer;
    // The sending job must exist first, because the receiving job takes over its work id. The
    // offer is copied into it, as the receiver's version is made from the same object later.
    FSender.Job =
        TP2PFileWorkInfo::Create(*FSender.Module, sending, FSender.Settings, FSender.Events);
    TP2PFileWorkParams receiving;
    receiving.IsResume = resume;
    receiving.WorkId = FSender.Job->WorkId();
    receiving.PeerUid = sender.Uid;
    receiving.Files = AsReceived(std::move(offer));
    // Runs after the names are cut and on the receiver's list alone, so the two jobs can disagree
    // about the offer.
    if (alterReceived) {
        alterReceived(receiving.Files);
    }
    receiving.TargetFolder = std::move(targetFolder);
    FReceiver.Job = TP2PFileWorkInfo::Create(*FReceiver.Module, receiving, FReceiver.Settings,
                                             FReceiver.Events);
}

TP2PExchange::~TP2PExchange() {
    for (Side* side : {&FSender, &FReceiver}) {
        // The job was created with a reference to the module, so it is destroyed before the module
        // goes.
        side->Job->Destroy();
        side->Module.reset();
    }
    // Runs the calls still queued while the members exist; Handle returns early for them because
    // both jobs are destroyed by now.
    QCoreApplication::processEvents();
}

bool TP2PExchange::Run(std::chrono::seconds limit) {
    Deliver(FSender, "propose", "1");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!(FSender.Events->End() && FReceiver.Events->End())) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // The 50 ms limit brings control back here, so the ends and the deadline are looked at
        // again even while events keep coming.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

void TP2PExchange::Deliver(Side& to, std::string kind, std::string status,
                           TP2PFileDataDetailInfoIP ip) {
    // Queued even when the caller is on the same thread, so Handle never runs inside the step that
    // sent the packet, and packets arrive in the order they were posted. The texts and addresses
    // are captured by value, while the side is a member and can be referenced.
    QMetaObject::invokeMethod(
        this,
        [this, &to, kind = std::move(kind), status = std::move(status), ip = std::move(ip)] {
            Handle(to, kind, status, ip);
        },
        Qt::QueuedConnection);
}

void TP2PExchange::OpenListener(Side& side) {
    const int port = side.Module->OpenListenerFor(side.Job, side.Settings);
    TP2PFileDataDetailInfoIP ip;
    // Copies as many addresses as both lists have room for; unused slots keep their default.
    for (std::size_t i = 0; i < side.Setup.Advertise.size() && i < ip.Private.size(); ++i) {
        ip.Private[i] = side.Setup.Advertise[i];
    }
    ip.Port = port;
    // A port of 0 or below means that listening failed, and the peer is told with status "0" so
    // that it can take the next step.
    Deliver(PeerOf(side), "connect", port > 0 ? "1" : "0", ip);
}

void TP2PExchange::Connect(Side& side, const TP2PFileDataDetailInfoIP& ip) {
    // The receiver connects first, so its failure only turns the direction round and makes it
    // listen. When the sender fails as well, both directions are used up and both sides fail over.
    side.Job->ConnectToAddresses(ip, [this, &side](bool connected) {
        if (connected) {
            Deliver(PeerOf(side), "result", "1");
        } else if (&side == &FReceiver) {
            OpenListener(side);
        } else {
            Deliver(PeerOf(side), "result", "0");
            FailOver(side, P2PFileText::ConnectFailed);
        }
    });
}

void TP2PExchange::FailOver(Side& side, int textId) {
    // True ends the attempt here; false leads on to the relay.
    if (side.Job->DoWorkFailed(textId, true)) {
        return;
    }
    // Set before the call, so the callback clears it even if it runs immediately.
    side.RelayPending = true;
    side.Job->ConnectToServerP2PFile(
        side.Settings.RelayHost, side.Settings.RelayPort, true, [this, &side](bool connected) {
            side.RelayPending = false;
            if (!connected) {
                Deliver(PeerOf(side), "result", "2");
                side.Job->DoWorkFailed(P2PFileText::RelayConnectFailed, false);
            } else if (&side == &FSender) {
                // The sender's thread is started before "3" is posted, so the receiver hears of
                // the relay only once the sender is on it.
                StartRelayThread(side);
                Deliver(PeerOf(side), "result", "3");
            } else if (side.ThreeArrived) {
                StartRelayThread(side);
            }
        });
}

void TP2PExchange::StartRelayThread(Side& side) {
    side.Job->MakeThread();
}

// Combinations without a branch are ignored: "result" with "1" needs no action, and neither does
// the "3" that the receiver sends back to the sender.
void TP2PExchange::Handle(Side& side, const std::string& kind, const std::string& status,
                          const TP2PFileDataDetailInfoIP& ip) {
    const bool isSender = &side == &FSender;
    if (side.Job->IsDestroyed()) {
        return;
    }
    if (kind == "message" && status == "0") {
        side.Job->DoWorkFailed(P2PFileText::PeerCancelled, false);
    } else if (kind == "propose" && isSender && status == "1") {
        OpenListener(side);
    } else if (kind == "connect" && status == "1") {
        Connect(side, ip);
    } else if (kind == "connect" && status == "0") {
        // The receiver couldn't listen, and it only tries after the first direction failed, so the
        // relay is next for both. A receiver getting this packet still has its own listener to
        // try.
        if (isSender) {
            Deliver(PeerOf(side), "result", "0");
            FailOver(side, P2PFileText::ConnectFailed);
        } else {
            OpenListener(side);
        }
    } else if (kind == "result" && status == "0") {
        FailOver(side, P2PFileText::ConnectFailed);
    } else if (kind == "result" && status == "2") {
        side.Job->DoWorkFailed(P2PFileText::PeerRelayFailed, false);
    } else if (kind == "result" && status == "3" && !isSender) {
        // The receiver needs both this packet and its own relay connection. Whichever comes last
        // starts the thread: here if the connection is no longer pending, otherwise in the
        // callback of FailOver.
        side.ThreeArrived = true;
        if (!side.RelayPending) {
            StartRelayThread(side);
        }
        Deliver(PeerOf(side), "result", "3");
    }
}

}  // namespace p2ptest
