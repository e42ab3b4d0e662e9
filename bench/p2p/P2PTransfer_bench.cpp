// Throughput of a direct transfer on loopback, with the pacing on and off, as a ratio to a
// plain socket copy of the same file in the same run.
// NEMRIX_P2P_BENCH_BYTES sets the file size (default 1 GiB).

#include "uP2PFileModule.h"
#include "uP2PFileWorkInfo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class TEndWaiter : public IP2PFileWorkEvents {
public:
    void OnActionEnd(const TP2PFileWorkPtr&, bool success, int) override {
        std::lock_guard lock(FMutex);
        FSuccess = success;
        FEnded = true;
        FChanged.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FEnded; });
        return FSuccess;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FEnded = false, FSuccess = false;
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

// The baseline: the file read and sent over one loopback connection and written on the other
// side, with nothing else.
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
    std::thread receiver([listening, to] {
        const int connection = ::accept(listening, nullptr, nullptr);
        const int file = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> buffer(256 * 1024);
        ssize_t got;
        while ((got = ::recv(connection, buffer.data(), buffer.size(), 0)) > 0) {
            if (::write(file, buffer.data(), static_cast<std::size_t>(got)) != got) {
                break;
            }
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
    return std::chrono::duration<double>(Clock::now() - started).count();
}

double TransferSeconds(const fs::path& from, const fs::path& targetFolder,
                       const TP2PFilePacing& pacing) {
    TP2PFileSettings settings;
    settings.P2PFileUse = true;
    settings.P2PPort = 0;
    settings.ListenAddress = "127.0.0.1";
    settings.Pacing = pacing;
    settings.Pacing.EndLingerMs = 0;  // the linger before closing is not transfer time
    TP2PFileSettings senderSettings = settings, receiverSettings = settings;
    senderSettings.UserUUID = "sender";
    receiverSettings.UserUUID = "receiver";

    const TP2PFileDataDetailInfoFileArr offer = {
        {0, "", from.string(), static_cast<std::int64_t>(fs::file_size(from)), "0", "F"}};
    TP2PFileDataDetailInfoFileArr received = offer;
    received[0].Name = from.filename().string();
    TP2PFileModule senderModule, receiverModule;
    auto senderEvents = std::make_shared<TEndWaiter>();
    auto receiverEvents = std::make_shared<TEndWaiter>();
    auto sending = TP2PFileWorkInfo::Create(
        senderModule, {.IsSendRole = true, .PeerUid = "receiver", .Files = offer}, senderSettings,
        senderEvents);
    auto receiving = TP2PFileWorkInfo::Create(receiverModule,
                                              {.WorkId = sending->WorkId(),
                                               .PeerUid = "sender",
                                               .Files = received,
                                               .TargetFolder = targetFolder},
                                              receiverSettings, receiverEvents);
    TP2PFileDataDetailInfoIP ip;
    ip.Private[0] = "127.0.0.1";
    ip.Port = senderModule.ActiveServerP2PFile(true, senderSettings);

    const auto started = Clock::now();
    receiving->ConnectToAddresses(ip, {});
    const bool done = receiverEvents->Wait() && senderEvents->Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    receiving->Destroy();
    sending->Destroy();
    if (!done) {
        std::fprintf(stderr, "the transfer failed\n");
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main() {
    const char* sizeText = std::getenv("NEMRIX_P2P_BENCH_BYTES");
    const std::uint64_t size = sizeText ? std::strtoull(sizeText, nullptr, 10) : (1ull << 30);
    const fs::path folder = fs::temp_directory_path() / ("p2p-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "paced");
    fs::create_directories(folder / "unpaced");
    const fs::path source = folder / "source.bin";
    MakeFile(source, size);

    const double mib = static_cast<double>(size) / (1 << 20);
    const double plain = PlainCopySeconds(source, folder / "plain.bin");
    const double unpaced = TransferSeconds(source, folder / "unpaced", TP2PFilePacing::Off());
    const double paced = TransferSeconds(source, folder / "paced", TP2PFilePacing{});
    std::printf("bytes: %llu\n", static_cast<unsigned long long>(size));
    std::printf("plain socket copy:   %8.1f MiB/s\n", mib / plain);
    std::printf("transfer, no pacing: %8.1f MiB/s  ratio %.2f\n", mib / unpaced, plain / unpaced);
    std::printf("transfer, pacing:    %8.1f MiB/s  ratio %.2f\n", mib / paced, plain / paced);
    fs::remove_all(folder);
    return 0;
}
