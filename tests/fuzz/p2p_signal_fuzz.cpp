// The signalling of a transfer as the page hands it over, driven through a sending and a
// receiving job's exchange: whatever the packets say and whenever the user accepts, the
// receiving side says, opens and starts nothing before the acceptance has gone out, nothing is
// ever written but below the folder it accepted into, and every header written to an address
// the peer named keeps each field to its form.
// Input: lines "direction|kind|status|base64 body" (s2r goes to the receiving side, r2s to the
// sending side; the first line must be the offer, propose s2r, and may end in "|" and the
// offer's work id), "accept" or "accept resume" for the user's press, then optionally "--" and
// the bytes a data connection's far end answers with. The far end is a socket of this harness on
// 127.0.0.1: every "connect" packet is made to name it, so no other address is ever tried.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "P2PFileOfferForm.h"
#include "uGlobal.h"
#include "uLogThread.h"
#include "uP2PFileExchange.h"
#include "uP2PFilePacket.h"

namespace fs = std::filesystem;

namespace {

// The window's thread: reports are queued here and run between packets.
class TJobHost final : public IP2PFileJobHost {
public:
    explicit TJobHost(const bool& mayAct) : FMayAct(mayAct) {}
    ~TJobHost() override { JoinAll(); }

    void Post(std::function<void()> task) override {
        std::lock_guard lock(FMutex);
        FTasks.push_back(std::move(task));
    }
    void StartThread(std::function<void()> work) override {
        if (!FMayAct) {
            __builtin_trap();  // a connection attempt or transfer before the acceptance
        }
        ++FRunning;
        FThreads.emplace_back([this, work = std::move(work)] {
            work();
            --FRunning;
        });
    }
    void ListJob(const TP2PFileWorkPtr&) override {}
    void ForgetJob(const TP2PFileWorkInfo*) override {}

    // Runs queued reports until none is left and no thread runs.
    void Settle() {
        for (;;) {
            std::deque<std::function<void()>> tasks;
            {
                std::lock_guard lock(FMutex);
                tasks.swap(FTasks);
            }
            if (tasks.empty() && FRunning == 0) {
                return;
            }
            for (auto& task : tasks) {
                task();
            }
            if (tasks.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    void JoinAll() {
        for (std::thread& thread : FThreads) {
            thread.join();
        }
        FThreads.clear();
        std::lock_guard lock(FMutex);
        FTasks.clear();
    }

private:
    const bool& FMayAct;
    std::mutex FMutex;
    std::deque<std::function<void()>> FTasks;
    std::atomic<int> FRunning{0};
    std::vector<std::thread> FThreads;
};

// The page of one side: it takes every packet; the receiving side's page takes none, and the
// listener opens for nobody, before the acceptance.
class TSignalHost final : public IP2PFileSignalHost {
public:
    explicit TSignalHost(const bool& mayAct) : FMayAct(mayAct) {}
    int SendMessageP2PFile(const TP2PFilePacketClass&, const std::string&) override {
        if (!FMayAct) {
            __builtin_trap();  // a packet before the acceptance
        }
        return 1;
    }
    int OpenListener(const TP2PFileWorkPtr&) override {
        if (!FMayAct) {
            __builtin_trap();
        }
        return 0;  // as when direct transfer is not permitted: no listener of the harness
    }
    TP2PFileDataDetailInfoIP LocalAddresses() override { return {}; }

private:
    const bool& FMayAct;
};

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> values) {
    return std::find(values.begin(), values.end(), text) != values.end();
}

// Whether a header as written keeps every field to its form: the field's text, then NUL bytes
// only; ids of hexadecimal digits, uids and keys of URL-safe characters, a known command,
// decimal numbers, a checksum of digits, a type "F" or "D" or none.
bool InForm(const char* header) {
    constexpr std::string_view UidCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    struct Field {
        std::size_t Offset, Width;
        std::function<bool(std::string_view)> Holds;
    };
    const auto of = [](std::string_view alphabet) {
        return [alphabet](std::string_view text) {
            return text.find_first_not_of(alphabet) == std::string_view::npos;
        };
    };
    const auto number = [](std::string_view text) {
        text.remove_prefix(text.starts_with('-') ? 1 : 0);
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const Field fields[] = {
        {0, 25, of("0123456789abcdef")},
        {25, 25, of(UidCharacters)},
        {50, 25, of(UidCharacters)},
        {75, 11,
         [](std::string_view text) {
             return IsOneOf(text, {"READY", "CALL", "SEND", "NO", "END"});
         }},
        {86, 21, number},
        {107, 21, number},
        {128, 21, number},
        {149, 51, of("0123456789")},
        {200, 3,
         [](std::string_view text) {
             return IsOneOf(text, {"", "F", "D"});
         }},
    };
    for (const Field& field : fields) {
        const std::string_view bytes(header + field.Offset, field.Width);
        const std::string_view text = bytes.substr(0, bytes.find('\0'));
        if (bytes.find_first_not_of('\0', text.size()) != std::string_view::npos ||
            !field.Holds(text)) {
            return false;
        }
    }
    return true;
}

// Reads one header from connection within a second; false when the connection ended first.
bool ReadHeader(int connection, char (&header)[203]) {
    std::size_t got = 0;
    pollfd readable{connection, POLLIN, 0};
    while (got < sizeof(header) && ::poll(&readable, 1, 1000) > 0) {
        const auto n = ::recv(connection, header + got, sizeof(header) - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got == sizeof(header);
}

// The data connections' far end: it reads each opening header and answers with the input's
// bytes. Every header it reads must be in form: the opening one, and whatever a receiving job
// writes after it (a sending job's data follows its headers, so only its opening one counts).
class TFarEnd {
public:
    TFarEnd() {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(FListen, 16) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            __builtin_trap();
        }
        FPort = ntohs(address.sin_port);
    }
    int Port() const { return FPort; }

    void Serve(std::string answer) {
        FStop = false;
        FThread = std::thread([this, answer = std::move(answer)] {
            while (!FStop) {
                pollfd wait{FListen, POLLIN, 0};
                if (::poll(&wait, 1, 5) <= 0) {
                    continue;
                }
                const int connection = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    continue;
                }
                char header[203];
                const bool opened = ReadHeader(connection, header);
                if (opened && !InForm(header)) {
                    __builtin_trap();  // a byte of the peer's choosing to the peer's address
                }
                ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
                ::shutdown(connection, SHUT_WR);
                const bool fromReceiver = opened && std::string_view(header + 75) == "CALL";
                while (fromReceiver && ReadHeader(connection, header)) {
                    if (!InForm(header)) {
                        __builtin_trap();
                    }
                }
                ::close(connection);
            }
        });
    }
    void Stop() {
        FStop = true;
        if (FThread.joinable()) {
            FThread.join();
        }
    }

private:
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TP2PFileSettings Settings(const std::string& uid) {
    TP2PFileSettings settings;
    settings.UserUUID = uid;
    settings.P2PFileUse = true;
    settings.RelayUse = false;
    settings.Pacing = TP2PFilePacing::Off();
    settings.DirectConnectTimeoutMs = 500;
    settings.FirstHeaderTimeoutMs = 500;
    settings.MaxSegmentLength = 100000;
    settings.MaxFileSize = 1 << 20;
    return settings;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Every path below root; root itself excluded.
std::vector<fs::path> Everything(const fs::path& root) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.push_back(entry.path());
    }
    return paths;
}

bool IsBelow(const fs::path& path, const fs::path& folder) {
    const auto [folderEnd, pathAt] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("p2p-signal");
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    static TFarEnd farEnd;
    const fs::path accepted = scratch.Path() / "accepted";
    const fs::path outbox = scratch.Path() / "outbox";
    for (const fs::path& folder : {accepted, outbox}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    const std::string offered = "offered by the sender";
    std::ofstream(outbox / "a.txt", std::ios::binary) << offered;

    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto split = all.find("\n--\n");
    const std::vector<std::string_view> lines = Lines(all.substr(0, split));
    const std::string answer(split == std::string_view::npos ? std::string_view()
                                                             : all.substr(split + 4));
    if (lines.empty()) {
        return 0;
    }

    // The receiving side's job comes from the offer, as the client makes it.
    const auto [direction, kind, status, body, offeredWorkId] =
        fuzzsupport::SplitInput<5>(lines[0], '|');
    if (direction != "s2r" || kind != "propose" || status != "1") {
        return 0;
    }
    const std::string workId =
        offeredWorkId.empty() ? "0123456789abcdef01234567" : std::string(offeredWorkId);
    TP2PFileWorkParams receiving;
    receiving.WorkId = workId;
    receiving.PeerUid = "sender";
    // As the client, which drops a packet whose body does not read (a size that is no number).
    try {
        const TP2PFilePacketClass offer = TP2PFilePacketClass::FromPage(
            workId, "receiver", "propose", "s2r", "1", std::string(body));
        receiving.DataKey = offer.GetWorkKey();
        const int count = offer.GetFileCount();
        if (count <= 0 || count > 100) {
            return 0;
        }
        for (int i = 0; i < count; ++i) {
            TP2PFileDataDetailInfoFile entry;
            offer.GetFile(i, entry);
            receiving.Files.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        return 0;
    }
    if (P2PFileOfferFormFault(receiving) || P2PFileUnlistedEntry(receiving.Files)) {
        return 0;
    }

    bool receiverMayAct = false;
    const bool senderMayAct = true;
    TJobHost receiverJobs(receiverMayAct), senderJobs(senderMayAct);
    TSignalHost receiverPage(receiverMayAct), senderPage(senderMayAct);
    TP2PFileWorkParams sending;
    sending.IsSendRole = true;
    sending.PeerUid = "receiver";
    sending.Files = P2PFileBuildOffer({(outbox / "a.txt").string()}, {""});
    const auto receiver = std::make_shared<TP2PFileExchange>(
        receiverPage, TP2PFileWorkInfo::Create(receiverJobs, receiving, Settings("receiver"), {}),
        TP2PFileDataDetailInfoSender{"receiver", "r", "r", "pc", "p"});
    const auto sender = std::make_shared<TP2PFileExchange>(
        senderPage, TP2PFileWorkInfo::Create(senderJobs, sending, Settings("sender"), {}),
        TP2PFileDataDetailInfoSender{"sender", "s", "s", "pc", "p"});
    farEnd.Serve(answer);

    TP2PFileDataDetailInfoIP farEndAddress;
    farEndAddress.Private[0] = "127.0.0.1";
    farEndAddress.Port = farEnd.Port();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "accept" || lines[i] == "accept resume") {
            receiverMayAct = true;
            receiver->Accept(accepted, lines[i] == "accept resume");
        } else {
            const auto [way, what, state, text] = fuzzsupport::SplitInput<4>(lines[i], '|');
            const bool toReceiver = way == "s2r";
            TP2PFileExchange& exchange = toReceiver ? *receiver : *sender;
            try {
                TP2PFilePacketClass packet = TP2PFilePacketClass::FromPage(
                    exchange.Job()->WorkId(), toReceiver ? "receiver" : "sender", std::string(what),
                    std::string(way), std::string(state), std::string(text));
                if (packet.Kind == "connect") {
                    packet.SetIP(farEndAddress);
                }
                exchange.OnPacket(packet);
            } catch (const std::exception&) {
            }
        }
        receiverJobs.Settle();
        senderJobs.Settle();
    }
    receiver->Job()->Destroy();
    sender->Job()->Destroy();
    receiverJobs.JoinAll();
    senderJobs.JoinAll();
    farEnd.Stop();

    for (const fs::path& path : Everything(scratch.Path())) {
        const bool expected = path == accepted || path == outbox || path == outbox / "a.txt" ||
                              (receiverMayAct && IsBelow(path, accepted));
        if (!expected) {
            __builtin_trap();  // written outside the accepted folder, or before acceptance
        }
    }
    std::ifstream kept(outbox / "a.txt", std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(kept), {}) != offered) {
        __builtin_trap();  // the sender's file changed
    }
    return 0;
}
