// Throughput of a direct transfer on loopback, with the pacing on and off, as a ratio to a
// plain socket copy of the same file in the same run. The transfer goes as the windows make it:
// two clients' modules, each side's exchange handing its packets through the page's form to the
// other's on the event loop, every job report queued to that loop. Both read the same file from
// the page cache and write a new file on the same disk; neither flushes it. The transfer's time
// runs from the offer to both jobs' end, so it also holds the signalling, its headers, the
// checksum of the file and the free-space check, which the copy has no need of.
// NEMRIX_P2P_BENCH_BYTES sets the file size (default 1 GiB), NEMRIX_P2P_BENCH_ROUNDS the rounds
// (default 7).

#include "P2PQueuedPoster.h"
#include "uP2PFileExchange.h"
#include "uP2PFileModule.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A window's end report; the event loop ends once both sides have ended. Reports still queued
// when it ends run harmlessly at the next transfer's loop.
struct TEndReport final : IP2PFileWorkEvents {
    explicit TEndReport(std::shared_ptr<int> ends) : Ends(std::move(ends)) {}
    void OnActionEnd(const TP2PFileWorkPtr&, bool success, int) override {
        Succeeded = success;
        if (++*Ends == 2) {
            QCoreApplication::quit();
        }
    }
    std::shared_ptr<int> Ends;
    bool Succeeded = false;
};

// One client: its module, its window's end report and the page that carries its packets to the
// other client.
struct TBenchSide final : IP2PFileSignalHost {
    TBenchSide(std::string uid, const TP2PFilePacing& pacing, std::shared_ptr<int> ends,
               fs::path target = {})
        : Module(P2PQueuedPoster(QCoreApplication::instance())),
          Events(std::make_shared<TEndReport>(std::move(ends))),
          Target(std::move(target)) {
        Settings.UserUUID = std::move(uid);
        Settings.P2PFileUse = true;
        Settings.P2PPort = 0;
        Settings.ListenAddress = "127.0.0.1";
        Settings.Pacing = pacing;
        Settings.Pacing.EndLingerMs = 0;  // the linger before closing is not transfer time
    }

    TP2PFileDataDetailInfoSender Me() const {
        TP2PFileDataDetailInfoSender me;
        me.uid = Settings.UserUUID;
        return me;
    }

    int SendMessageP2PFile(const TP2PFilePacketClass& packet, const std::string&) override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [peer = Peer, workId = packet.WorkId, target = packet.TargetUid, kind = packet.Kind,
             direction = packet.Direction, status = packet.Status, body = packet.EncodedBody()] {
                peer->Receive(
                    TP2PFilePacketClass::FromPage(workId, target, kind, direction, status, body));
            },
            Qt::QueuedConnection);
        return 1;
    }
    int OpenListener(const TP2PFileWorkPtr& job) override {
        return Module.OpenListenerFor(job, Settings);
    }
    TP2PFileDataDetailInfoIP LocalAddresses() override {
        TP2PFileDataDetailInfoIP ip;
        ip.Private[0] = "127.0.0.1";
        return ip;
    }

    // The receiving side takes the offer and accepts it at once, as its window's button would.
    void Receive(const TP2PFilePacketClass& packet) {
        if (Exchange) {
            Exchange->OnPacket(packet);
            return;
        }
        TP2PFileWorkParams params;
        params.WorkId = packet.WorkId;
        params.PeerUid = packet.GetSender().uid;
        params.DataKey = packet.GetWorkKey();
        for (int i = 0; i < packet.GetFileCount(); ++i) {
            TP2PFileDataDetailInfoFile entry;
            packet.GetFile(i, entry);
            params.Files.push_back(entry);
        }
        Exchange = std::make_shared<TP2PFileExchange>(
            *this, TP2PFileWorkInfo::Create(Module, params, Settings, Events), Me());
        Exchange->Accept(Target, false);
    }

    TP2PFileModule Module;
    std::shared_ptr<TEndReport> Events;
    TP2PFileSettings Settings;
    fs::path Target;
    TBenchSide* Peer = nullptr;
    std::shared_ptr<TP2PFileExchange> Exchange;
};

void MakeFile(const fs::path& path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::uint64_t written = 0; written < size;) {
        for (auto& word : block) {
            word = random();
        }
        const auto bytes = std::min<std::uint64_t>(size - written, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(bytes));
        written += bytes;
    }
}

// The baseline: the file read and sent over one loopback connection and written to a new file
// on the other side, with nothing else. Timed from before the connect to the closed file, as the
// transfer is.
double PlainCopySeconds(const fs::path& from, const fs::path& to) {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    ::bind(listening, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    ::listen(listening, 1);
    ::getsockname(listening, reinterpret_cast<sockaddr*>(&local), &length);
    const auto started = Clock::now();
    std::uint64_t received = 0;
    std::thread receiver([listening, to, &received] {
        const int connection = ::accept(listening, nullptr, nullptr);
        const int file = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> buffer(256 * 1024);
        ssize_t got;
        while ((got = ::recv(connection, buffer.data(), buffer.size(), 0)) > 0) {
            if (::write(file, buffer.data(), static_cast<std::size_t>(got)) != got) {
                break;
            }
            received += static_cast<std::uint64_t>(got);
        }
        ::close(file);
        ::close(connection);
    });
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(connection, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    const int file = ::open(from.c_str(), O_RDONLY);
    std::vector<char> buffer(256 * 1024);
    ssize_t got;
    while ((got = ::read(file, buffer.data(), buffer.size())) > 0) {
        if (::send(connection, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
            break;
        }
    }
    ::close(file);
    ::shutdown(connection, SHUT_WR);
    receiver.join();
    ::close(connection);
    ::close(listening);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (received != fs::file_size(from)) {
        std::fprintf(stderr, "the plain copy lost bytes\n");
        std::exit(1);
    }
    return seconds;
}

double TransferSeconds(const fs::path& from, const fs::path& targetFolder,
                       const TP2PFilePacing& pacing) {
    const auto ends = std::make_shared<int>(0);
    TBenchSide sender("sender", pacing, ends), receiver("receiver", pacing, ends, targetFolder);
    sender.Peer = &receiver;
    receiver.Peer = &sender;
    const auto started = Clock::now();
    sender.Exchange = std::make_shared<TP2PFileExchange>(
        sender,
        TP2PFileWorkInfo::Create(sender.Module,
                                 {.IsSendRole = true,
                                  .PeerUid = "receiver",
                                  .Files = P2PFileBuildOffer({from.string()}, {""})},
                                 sender.Settings, sender.Events),
        sender.Me());
    sender.Exchange->SendProposeS2RPacket("1");
    QCoreApplication::exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Packets still on their way reach their side while it is there.
    QCoreApplication::sendPostedEvents();
    sender.Exchange->Job()->Destroy();
    std::error_code error;
    if (!receiver.Exchange || !sender.Events->Succeeded || !receiver.Events->Succeeded ||
        fs::file_size(targetFolder / from.filename(), error) != fs::file_size(from)) {
        std::fprintf(stderr, "the transfer failed\n");
        std::exit(1);
    }
    receiver.Exchange->Job()->Destroy();
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Every run writes a new file on a disk with nothing dirty from the run before, so neither side
// pays for the other's write-back; the source stays in the page cache.
void Settle(const fs::path& output) {
    fs::remove_all(output);
    fs::create_directories(output);
    ::sync();
}

struct TSpread {
    double Median, Min, Max;
};

TSpread SpreadOf(const std::vector<double>& values) {
    return {Median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

}  // namespace

// The plain copy and the transfer without pacing take turns, round by round, each going first
// every other round, so that a load that comes and goes on the machine falls on both alike. The
// ratio is the median of the rounds' ratios.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const char* sizeText = std::getenv("NEMRIX_P2P_BENCH_BYTES");
    const std::uint64_t size = sizeText ? std::strtoull(sizeText, nullptr, 10) : (1ull << 30);
    const char* roundsText = std::getenv("NEMRIX_P2P_BENCH_ROUNDS");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 7);
    const fs::path folder = fs::temp_directory_path() / ("p2p-bench-" + std::to_string(::getpid()));
    const fs::path output = folder / "out";
    fs::create_directories(folder);
    const fs::path source = folder / "source.bin";
    MakeFile(source, size);
    const std::string loadBefore = LoadAverage();

    const auto plain = [&] {
        Settle(output);
        return PlainCopySeconds(source, output / "plain.bin");
    };
    const auto unpaced = [&] {
        Settle(output);
        return TransferSeconds(source, output, TP2PFilePacing::Off());
    };
    plain();  // warm-up: the first connection, threads and allocations of the process
    unpaced();
    const double mib = static_cast<double>(size) / (1 << 20);
    std::vector<double> plainRates, unpacedRates, ratios;
    std::printf("bytes: %llu, rounds: %d\n", static_cast<unsigned long long>(size), rounds);
    for (int round = 0; round < rounds; ++round) {
        double plainSeconds, unpacedSeconds;
        if (round % 2 == 0) {
            plainSeconds = plain();
            unpacedSeconds = unpaced();
        } else {
            unpacedSeconds = unpaced();
            plainSeconds = plain();
        }
        plainRates.push_back(mib / plainSeconds);
        unpacedRates.push_back(mib / unpacedSeconds);
        ratios.push_back(plainSeconds / unpacedSeconds);
        std::printf("round %d: plain %7.1f MiB/s, transfer %7.1f MiB/s, ratio %.2f\n", round + 1,
                    plainRates.back(), unpacedRates.back(), ratios.back());
    }
    Settle(output);
    const double paced = mib / TransferSeconds(source, output, TP2PFilePacing{});
    const TSpread plainSpread = SpreadOf(plainRates), unpacedSpread = SpreadOf(unpacedRates),
                  ratioSpread = SpreadOf(ratios);
    std::printf("plain socket copy:   %8.1f MiB/s median (%.1f..%.1f)\n", plainSpread.Median,
                plainSpread.Min, plainSpread.Max);
    std::printf("transfer, no pacing: %8.1f MiB/s median (%.1f..%.1f)  ratio %.2f (%.2f..%.2f)\n",
                unpacedSpread.Median, unpacedSpread.Min, unpacedSpread.Max, ratioSpread.Median,
                ratioSpread.Min, ratioSpread.Max);
    std::printf("transfer, pacing:    %8.1f MiB/s once          ratio %.2f to the median copy\n",
                paced, paced / plainSpread.Median);
    std::printf("load average: %s before, %s after\n", loadBefore.c_str(), LoadAverage().c_str());
    fs::remove_all(folder);
    return 0;
}
