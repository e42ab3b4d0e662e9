/*
 * Plays both ends of a Unix-socket channel against each other: send() delivers a kind with its
 * bytes and returns the handler's 64-bit answer or nothing, while Receiver::serveOne() takes one
 * waiting connection and tells whether it was served. Well-behaved traffic goes through send();
 * broken peers are made from a raw connection and hand-built frames. Within one process the order
 * is fixed: the peer connects and writes, serveOne() handles it from the queue, then the answer is
 * read. Where both ends must run at once or under different users, one of them lives in a
 * ForkedChild.
 */
#include "HandOver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ForkedChild.h"
#include "TempUserFolders.h"
#include "UniqueFd.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::handover;
using platform::UniqueFd;

constexpr uid_t Nobody = 65534;
constexpr const char* ClassName = "TFrmNemrix.UnicodeClass";

// Bounds against hanging, not measurements.
bool readable(int fd, int waitMs = 20000) {
    // poll() also wakes for a hang-up or an error, so true means that a read will not block, not
    // that bytes are there. A wait of 0 only looks.
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, waitMs) == 1;
}

// Connects without send(), so that a test can write whatever bytes it likes. An empty descriptor
// means that nobody accepted the connection.
UniqueFd connectRaw(const fs::path& socketFile) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and its last byte is never copied over, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return UniqueFd();
    }
    return fd;
}

// The wire form: kind and length as little-endian 32-bit numbers, then the bytes.
std::string frame(std::uint32_t kind, std::uint32_t length, std::string_view bytes) {
    std::string out;
    // The length is the caller's claim and need not match the bytes, which is how the tests build
    // lying headers. Kind 1307 is 0x51b and goes out as 1b 05 00 00.
    for (const std::uint32_t number : {kind, length}) {
        for (int shift = 0; shift < 32; shift += 8) {
            out += static_cast<char>((number >> shift) & 0xff);
        }
    }
    return out.append(bytes);
}

bool writeRaw(int fd, const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into a failed call; otherwise SIGPIPE would end
    // the test program. A partial write counts as failure, an empty string as success.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

std::optional<std::int64_t> readAnswer(int fd) {
    unsigned char answer[8];
    // A peer that closes without answering gives fewer than 8 bytes, which becomes nothing, just
    // like a timeout.
    if (!readable(fd) || ::recv(fd, answer, sizeof answer, MSG_WAITALL) != sizeof answer) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    // The lowest byte comes first on the wire, so the number is built from the last byte down: f7
    // followed by seven ff becomes -9.
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | answer[i];
    }
    return static_cast<std::int64_t>(value);
}

class HandOverTest : public ::testing::Test {
protected:
    fs::path socketFile(const std::string& name = ClassName) const {
        return folders_.runtime() / (name + ".sock");
    }

    // The handler records what reached it.
    Receiver::Handler recordingHandler(std::int64_t answer = 1) {
        // The handler keeps a pointer to the fixture, so it may only be used while the test runs.
        return [this, answer](const Message& message) {
            received_.push_back(message);
            return answer;
        };
    }

    TempUserFolders folders_;
    std::vector<Message> received_;
};

TEST_F(HandOverTest, RoundTripBetweenProcesses) {
    struct Case {
        Message message;
        std::int64_t answer;
    };
    // Line ends with non-ASCII text, no bytes at all with an answer too large for 32 bits, a zero
    // byte inside, and a payload of exactly the limit. Kinds must differ, because the receiver
    // looks its case up by kind.
    const std::vector<Case> cases{
        {{1307, "/usr/bin/nemrix\r\n/nemrix_login\r\n회사.사용자\r\n"}, 7},
        {{0, ""}, -1234567890123},
        {{2, std::string("a\0b", 3)}, 0},
        {{3, std::string(MaxFrameBytes, 'x')}, 42},
    };
    ForkedChild receiver([&](const ForkedChild::Ready& ready) {
        Receiver channel(ClassName);
        ready();
        const Receiver::Handler answerIfExpected = [&](const Message& message) -> std::int64_t {
            for (const auto& [expected, answer] : cases) {
                if (expected.kind == message.kind) {
                    return expected.bytes == message.bytes ? answer : -1;
                }
            }
            // No case expects -1, so a damaged message shows up as a wrong answer in the sending
            // process.
            return -1;
        };
        // Serving exactly one message per case lets the child return normally, which destroys the
        // channel and so removes the socket file that is checked at the end.
        for (std::size_t served = 0; served < cases.size(); ++served) {
            if (!readable(channel.fd()) || !channel.serveOne(answerIfExpected)) {
                return 1;
            }
        }
        return 0;
    });
    ASSERT_TRUE(receiver.waitReady());
    for (const auto& [message, answer] : cases) {
        EXPECT_EQ(send(ClassName, message), answer) << "kind " << message.kind;
    }
    EXPECT_EQ(receiver.wait(), 0);
    EXPECT_FALSE(fs::exists(socketFile())) << "the receiver left its socket file behind";
}

TEST_F(HandOverTest, NoReceiverGivesNothingAtOnce) {
    EXPECT_EQ(send(ClassName, {1307, "x"}), std::nullopt);
    // Joined to the runtime folder as it stands, this name would lead out of it.
    EXPECT_EQ(send("../elsewhere", {1307, "x"}), std::nullopt);
}

TEST_F(HandOverTest, OversizedFramesAreRefusedOnBothEnds) {
    Receiver channel(ClassName);
    EXPECT_EQ(send(ClassName, {1, std::string(MaxFrameBytes + 1, 'x')}), std::nullopt);
    // Even a connection without data would make the channel readable, so the sender must have
    // refused before connecting.
    EXPECT_FALSE(readable(channel.fd(), 0)) << "an oversized frame was sent anyway";

    const UniqueFd peer = connectRaw(socketFile());
    ASSERT_TRUE(writeRaw(peer.get(), frame(1, MaxFrameBytes + 1, "xyz")));
    EXPECT_FALSE(channel.serveOne(recordingHandler()));
    EXPECT_TRUE(received_.empty());
}

TEST_F(HandOverTest, BadPeersAreDroppedWithoutRunningTheHandler) {
    Receiver channel(ClassName);
    EXPECT_FALSE(channel.serveOne(recordingHandler())) << "no sender was waiting";
    // A silent peer, a frame promising 10 bytes but bringing 3, and a header cut after 2 bytes.
    // Each peer stays open while serveOne() runs, so the receiver has to give up without seeing an
    // end of stream.
    for (const std::string& sent :
         {std::string(), frame(5, 10, "abc"), std::string("\x05\x00", 2)}) {
        const UniqueFd peer = connectRaw(socketFile());
        ASSERT_TRUE(peer);
        ASSERT_TRUE(writeRaw(peer.get(), sent));
        EXPECT_FALSE(channel.serveOne(recordingHandler()));
    }
    EXPECT_TRUE(received_.empty());

    // The same receiver must still serve a good peer after the bad ones.
    const UniqueFd peer = connectRaw(socketFile());
    ASSERT_TRUE(writeRaw(peer.get(), frame(1307, 4, "next")));
    EXPECT_TRUE(channel.serveOne(recordingHandler(-9)));
    EXPECT_EQ(readAnswer(peer.get()), -9);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].bytes, "next");
}

TEST_F(HandOverTest, StaleSocketOfAKilledReceiverIsReplacedButALiveOneIsKept) {
    ForkedChild dead([](const ForkedChild::Ready& ready) {
        Receiver channel(ClassName);
        ready();
        ::pause();
        return 0;
    });
    // SIGKILL lets no destructor run, so the socket file stays behind with nobody listening on it.
    ASSERT_TRUE(dead.waitReady());
    ::kill(dead.pid(), SIGKILL);
    dead.wait();
    ASSERT_TRUE(fs::is_socket(socketFile()));
    EXPECT_EQ(send(ClassName, {1307, "x"}), std::nullopt);

    {
        Receiver channel(ClassName);
        EXPECT_THROW(Receiver second(ClassName), std::runtime_error);
        const UniqueFd peer = connectRaw(socketFile());
        ASSERT_TRUE(writeRaw(peer.get(), frame(1307, 2, "ok")));
        // The live check above left its own probe in the queue; it is dropped first.
        EXPECT_FALSE(channel.serveOne(recordingHandler()));
        EXPECT_TRUE(channel.serveOne(recordingHandler(5)));
        EXPECT_EQ(readAnswer(peer.get()), 5);
    }
    EXPECT_FALSE(fs::exists(socketFile()));
}

TEST_F(HandOverTest, SenderOfAnotherUserIsRefused) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to send as another user";
    }
    Receiver channel(ClassName);
    // Let the other user reach the socket, which the private folder normally forbids.
    ::chmod(folders_.root().c_str(), 0711);
    ::chmod((folders_.root() / "run").c_str(), 0711);
    ::chmod(folders_.runtime().c_str(), 0711);
    ::chmod(socketFile().c_str(), 0666);
    const fs::path target = socketFile();
    ForkedChild stranger([&](const ForkedChild::Ready&) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            return 3;
        }
        const UniqueFd peer = connectRaw(target);
        if (!peer) {
            return 2;
        }
        // The receiver may already have hung up, so a failed write is no fault here.
        writeRaw(peer.get(), frame(1307, 12, "/nemrix_stop"));
        return readAnswer(peer.get()) ? 1 : 0;
    });
    // serveOne() also returns false when nobody is waiting, so the stranger must be in the queue
    // before the refusal proves anything.
    ASSERT_TRUE(readable(channel.fd()));
    EXPECT_FALSE(channel.serveOne(recordingHandler()));
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(stranger.wait(), 0) << "the stranger was answered (1) or could not connect (2)";
}

TEST_F(HandOverTest, ReceiverOfAnotherUserGetsNothing) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to listen as another user";
    }
    // The stranger listens in its own runtime folder; its socket is then moved where ours
    // would be, as if it had taken the name first.
    const fs::path strangerRun = folders_.root() / "stranger";
    fs::create_directory(strangerRun);
    ::chown(strangerRun.c_str(), Nobody, Nobody);
    ::chmod(strangerRun.c_str(), 0700);
    ::chmod(folders_.root().c_str(), 0711);
    ForkedChild stranger([&](const ForkedChild::Ready& ready) {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            return 3;
        }
        ::setenv("XDG_RUNTIME_DIR", strangerRun.c_str(), 1);
        // Made after the switch of user and folder, so that the listening socket belongs to the
        // stranger.
        Receiver channel(ClassName);
        ready();
        while (readable(channel.fd())) {
            if (channel.serveOne([](const Message&) { return 1; })) {
                return 1;
            }
        }
        return 0;
    });
    ASSERT_TRUE(stranger.waitReady());
    fs::create_directories(folders_.runtime());
    // Renaming moves only the name; a connection through the new path still reaches the stranger's
    // listener.
    fs::rename(strangerRun / "nemrix" / (std::string(ClassName) + ".sock"), socketFile());

    EXPECT_EQ(send(ClassName, {1307, "/nemrix_login\r\nsecret"}), std::nullopt);
    ::kill(stranger.pid(), SIGTERM);
    // SIGTERM normally ends the stranger inside its loop, so only status 1, a served message,
    // counts as failure.
    EXPECT_NE(stranger.wait(), 1) << "the stranger's handler got the message";
}

}  // namespace
