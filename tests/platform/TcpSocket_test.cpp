/*
 * Checks that bytes from a TCP connection reach a file whole and in order, and that a failing file
 * is told apart from a failing connection. Both ends of a loopback connection live in this
 * process: a thread sends a pattern while the test drains the other end through SocketToFile until
 * nothing more comes, then compares the file.
 */
#include "TcpSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "FileIo.h"

namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

struct Connection {
    UniqueFd sending, receiving;
};

// Connects before accepting, on one thread: the kernel completes the handshake for a listening
// socket without waiting for accept. Port 0 lets the system pick a free port, which the listener
// reports. The listener may close on return, as the accepted socket does not depend on it.
Connection Loopback() {
    auto listener = platform::tcp::listen("127.0.0.1", 0);
    EXPECT_TRUE(listener);
    std::string failure;
    Connection connection;
    connection.sending = platform::tcp::connect("127.0.0.1", listener->port, 5000, {}, failure);
    EXPECT_TRUE(connection.sending) << failure;
    auto accepted = platform::tcp::accept(listener->socket.get());
    EXPECT_TRUE(accepted);
    connection.receiving = std::move(accepted->socket);
    return connection;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        // The second term keeps blocks apart: index * 7 alone repeats every 256 bytes, so a lost
        // block of that size could go unnoticed. Index 0 gives 0, while index 256 gives 1792 + 1,
        // whose low byte is 1.
        bytes[index] = static_cast<char>(index * 7 + index / 251);
    }
    return bytes;
}

// Sends bytes in uneven pieces, then ends the connection.
std::thread SendAll(int socket, const std::string& bytes) {
    // The thread borrows both the descriptor and the string, so the caller must join it before
    // either goes away.
    return std::thread([socket, &bytes] {
        std::size_t done = 0;
        // The pieces grow as 1000, 3017, 9068 and so on, the last one cut to what is left. Only
        // the bytes really sent are counted, so a short send goes on at the right place.
        for (std::size_t piece = 1000; done < bytes.size(); piece = piece * 3 + 17) {
            const long sent = platform::tcp::sendSome(socket, bytes.data() + done,
                                                      std::min(piece, bytes.size() - done));
            if (sent <= 0) {
                // The shutdown below still runs after a failed send, so the receiver sees an end
                // instead of waiting forever.
                break;
            }
            done += static_cast<std::size_t>(sent);
        }
        ::shutdown(socket, SHUT_WR);
    });
}

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class SocketToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tcp-socket-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// A file taken through the pipe, and one opened for appending, which takes no splice and gets
// plain writes: both end with what they held and every byte that came, in order.
TEST_F(SocketToFileTest, EveryByteThatArrivesFollowsWhatTheFileHeld) {
    struct Case {
        const char* name;
        UniqueFd (*open)(const fs::path&);
        const char* kept;
    };
    const Case cases[] = {
        {"written",
         [](const fs::path& path) {
             UniqueFd file = platform::files::openForWriting(path);
             // Position 5 is just after "held|", so "extra" is cut off and the new bytes take its
             // place.
             platform::files::resizeAndSeekEnd(file.get(), 5);
             return file;
         },
         "held|"},
        {"appended", [](const fs::path& path) { return platform::files::openForAppending(path); },
         "held|extra"},
    };
    const std::string sent = Pattern(3 * 1024 * 1024 + 17);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path path = folder_ / test.name;
        std::ofstream(path) << "held|extra";
        UniqueFd file = test.open(path);
        Connection connection = Loopback();
        std::thread sender = SendAll(connection.sending.get(), sent);
        platform::tcp::SocketToFile toFile;
        constexpr std::size_t Asked = 300000;
        long got = 0;
        std::size_t total = 0;
        // The last result stays in got after the loop: 0 is an orderly end, a negative value a
        // failure.
        while ((got = toFile.receive(connection.receiving.get(), file.get(), Asked).bytes) > 0) {
            EXPECT_LE(static_cast<std::size_t>(got), Asked);
            total += static_cast<std::size_t>(got);
        }
        sender.join();
        EXPECT_EQ(got, 0);
        EXPECT_EQ(total, sent.size());
        EXPECT_TRUE(Contents(path) == test.kept + sent);
    }
}

TEST_F(SocketToFileTest, AFileThatTakesNothingFailsAsTheFileNotTheConnection) {
    // Linux lets this device be opened for writing but fails each write with ENOSPC, while the
    // connection stays healthy.
    UniqueFd full = platform::files::openForWriting("/dev/full");
    ASSERT_TRUE(full);
    Connection connection = Loopback();
    ASSERT_EQ(platform::tcp::sendSome(connection.sending.get(), "bytes", 5), 5);
    platform::tcp::SocketToFile toFile;
    const auto result = toFile.receive(connection.receiving.get(), full.get(), 100);
    EXPECT_EQ(result.bytes, -1);
    EXPECT_TRUE(result.fileFailed);
    EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
