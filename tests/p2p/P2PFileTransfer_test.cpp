// Whole transfers between two real jobs over loopback sockets, driven as the signalling would.

#include "P2PTestRelay.h"
#include "P2PTestSupport.h"
#include "uP2PFileTexts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace p2ptest;
using namespace std::chrono_literals;

// The offered items: a multi-segment file, an empty file and a folder tree with an empty
// folder and a 0-byte file.
fs::path MakeSourceTree(const fs::path& root) {
    // The three seeded or empty files differ in size and depth, so a mixed-up path or a cut-off
    // stream shows as a changed digest. WriteFile is handed paths whose folders do not exist yet,
    // while the folder without files has to be made by hand.
    const fs::path source = root / "source";
    WriteFile(source / "a.bin", PatternBytes(300000, 1));
    WriteFile(source / "empty.txt", "");
    WriteFile(source / "Folder" / "sub" / "deeper" / "x.bin", PatternBytes(123457, 2));
    WriteFile(source / "Folder" / "zero.dat", "");
    fs::create_directories(source / "Folder" / "emptydir");
    return source;
}

// Together these three items are all that the source folder holds, so a complete transfer makes
// the target equal to the source itself, with "Folder" arriving as one item with its own name.
TP2PFileDataDetailInfoFileArr OfferOfTree(const fs::path& source) {
    return OfferOf({source / "a.bin", source / "empty.txt", source / "Folder"});
}

// A plain listening socket whose connections the kernel accepts but nobody ever answers.
class TSilentListener {
public:
    // Nothing here calls accept: the kernel completes the handshake from the backlog, so a
    // connecting job sees success and then waits for a header that never comes. The checks are
    // EXPECT because a fatal ASSERT returns from the function, which a constructor does not allow.
    TSilentListener(const std::string& address, int port) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
        EXPECT_EQ(::listen(FSocket, 8), 0);
    }
    ~TSilentListener() { ::close(FSocket); }

private:
    int FSocket = -1;
};

// One route through the connection steps. Setup changes the two peers in place before the exchange
// is built from them.
struct Scenario {
    const char* Name;
    std::function<void(TPeerSetup& sender, TPeerSetup& receiver)> Setup;
    std::optional<int> FailureText;  // both sides end with it; none: both succeed
};

class P2PFileTransfer : public ::testing::TestWithParam<Scenario> {};

// Runs one scenario from offer to end report. The order of declarations matters: the relay is
// declared before the exchange, so it is destroyed after it and stays reachable for as long as the
// jobs exist.
TEST_P(P2PFileTransfer, EndsAsExpectedWithIdenticalBytes) {
    const Scenario& scenario = GetParam();
    TTempFolder temp;
    const fs::path source = MakeSourceTree(temp.Path());
    const fs::path target = temp.Path() / "target";
    fs::create_directories(target);

    TPeerSetup sender{.Uid = "sender-uid"};
    TPeerSetup receiver{.Uid = "receiver-uid"};
    std::unique_ptr<TP2PTestRelay> relay;
    // The relay is selected by the scenario's name, because Setup is given only the two peers and
    // cannot create one. Renaming that entry in the table would leave both sides without a relay
    // host and port.
    if (std::string(scenario.Name) == "Relay") {
        relay = std::make_unique<TP2PTestRelay>();
        for (TPeerSetup* side : {&sender, &receiver}) {
            side->RelayHost = "127.0.0.1";
            side->RelayPort = relay->Port();
        }
    }
    scenario.Setup(sender, receiver);

    TP2PExchange exchange(sender, receiver, OfferOfTree(source), target, false);
    // A fatal check, since the end reports read below are dereferenced and exist only when both
    // sides have finished.
    ASSERT_TRUE(exchange.Run(60s));
    const auto senderEnd = exchange.SenderEvents().End();
    const auto receiverEnd = exchange.ReceiverEvents().End();
    // A failed scenario must give the same text on both sides. It returns early because the checks
    // further down describe a completed transfer.
    if (scenario.FailureText) {
        EXPECT_FALSE(senderEnd->Success);
        EXPECT_FALSE(receiverEnd->Success);
        EXPECT_EQ(senderEnd->TextId, *scenario.FailureText);
        EXPECT_EQ(receiverEnd->TextId, *scenario.FailureText);
        return;
    }
    EXPECT_TRUE(senderEnd->Success);
    EXPECT_TRUE(receiverEnd->Success);
    // Equality works both ways: a missing file fails the test, and so does an extra one left
    // behind in the target.
    EXPECT_EQ(TreeDigest(target), TreeDigest(source));
    // The last words of a finished transfer: the receiver hears SEND last and answers with END,
    // which is the last thing the sender hears.
    EXPECT_EQ(exchange.ReceiverEvents().ReceivedCommands().back(), "SEND");
    EXPECT_EQ(exchange.SenderEvents().ReceivedCommands().back(), "END");
    // Every report reached the UI thread, none ran on a transfer thread.
    EXPECT_EQ(exchange.SenderEvents().Threads(), std::set{std::this_thread::get_id()});
    EXPECT_EQ(exchange.ReceiverEvents().Threads(), std::set{std::this_thread::get_id()});
    // Exactly one pair shows that the bytes went through the relay and that neither side had to
    // meet there a second time.
    if (relay) {
        EXPECT_EQ(relay->Pairs(), 1);
    }
}

// Listeners that must sit on the sender's port at another loopback address stay up for the
// whole transfer.
std::vector<std::shared_ptr<void>> KeepAlive;

const Scenario Scenarios[] = {
    {"SenderListens", [](TPeerSetup&, TPeerSetup&) {}, std::nullopt},
    {"FirstAddressRefused",
     [](TPeerSetup& sender, TPeerSetup&) {
         sender.Advertise = {"127.0.0.2", "127.0.0.1"};
     },
     std::nullopt},
    {"ReceiverListens", [](TPeerSetup& sender, TPeerSetup&) { sender.Advertise = {"127.0.0.2"}; },
     std::nullopt},
    {"ConnectTimeOut",
     [](TPeerSetup& sender, TPeerSetup&) {
         // The port is fixed beforehand because the advertised addresses share it: the false
         // listener must sit on the very port the sender will open. Both can bind it, as their
         // addresses differ.
         sender.Port = freeLoopbackPort();
         sender.Advertise = {"127.0.0.3", "127.0.0.1"};
         KeepAlive.push_back(std::make_shared<THangingListener>("127.0.0.3", sender.Port));
     },
     std::nullopt},
    {"WrongHostIsAnotherClient",
     [](TPeerSetup& sender, TPeerSetup&) {
         sender.Port = freeLoopbackPort();
         sender.Advertise = {"127.0.0.4", "127.0.0.1"};
         // A complete module with its own uid but no job, so the receiver reaches a working
         // listener that knows nothing of this transfer. A shared_ptr<void> still runs the
         // module's own destructor, as the deleter is stored when the pointer is made.
         auto stranger = std::make_shared<TP2PFileModule>();
         TP2PFileSettings settings = TestSettings("stranger-uid");
         settings.ListenAddress = "127.0.0.4";
         settings.P2PPort = sender.Port;
         stranger->ActiveServerP2PFile(true, settings);
         KeepAlive.push_back(stranger);
     },
     std::nullopt},
    {"WrongHostIsSilent",
     [](TPeerSetup& sender, TPeerSetup& receiver) {
         sender.Port = freeLoopbackPort();
         sender.Advertise = {"127.0.0.5", "127.0.0.1"};
         // Also the real peer's bound for its answer: generous for a loaded machine.
         receiver.FirstHeaderTimeoutMs = 2000;
         KeepAlive.push_back(std::make_shared<TSilentListener>("127.0.0.5", sender.Port));
     },
     std::nullopt},
    {"Relay",
     [](TPeerSetup& sender, TPeerSetup& receiver) {
         sender.Direct = receiver.Direct = false;
         sender.Relay = receiver.Relay = true;
     },
     std::nullopt},
    {"RelayNotAllowed",
     [](TPeerSetup& sender, TPeerSetup& receiver) { sender.Direct = receiver.Direct = false; },
     P2PFileText::ConnectFailed},
};

// The scenario name becomes part of the test name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Roads, P2PFileTransfer, ::testing::ValuesIn(Scenarios),
                         [](const auto& info) { return std::string(info.param.Name); });

// File names are bytes: one that is not valid UTF-8 is written under its own name, told apart
// from another file already there, and found again when a resume asks what arrived.
TEST(P2PFileTransferNames, ANameThatIsNotUtf8ArrivesUnderItsOwnName) {
    // A hex escape takes in every hex digit that follows it. Here a space, a dot or a bracket ends
    // each one; a letter such as "b" directly after it would change the byte.
    const std::string name = "caf\xE9 \xFF.bin";  // Latin-1, and a byte no UTF-8 text holds
    const std::string renamed = "caf\xE9 \xFF(1).bin";
    // Both contents have the same length, so the size alone cannot tell the two files apart.
    const std::string sent = PatternBytes(250000, 7);
    const std::string other = PatternBytes(250000, 8);
    TTempFolder references;
    WriteFile(references.Path() / "sent", sent);
    WriteFile(references.Path() / "other", other);
    // The expected digests come from copies with plain names, so they do not depend on the name
    // handling being tested.
    const std::string sentDigest = Sha256Hex(references.Path() / "sent");
    const std::string otherDigest = Sha256Hex(references.Path() / "other");
    // The expected map is the entire target folder. In the resumed case its single entry also
    // shows that no "(1)" copy was made beside the whole one.
    struct Case {
        const char* what;
        std::optional<std::string> alreadyThere;
        bool resume;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"a fresh target", std::nullopt, false, {{name, sentDigest}}},
        {"another file under that name",
         other,
         false,
         {{name, otherDigest}, {renamed, sentDigest}}},
        {"a whole copy there, resumed", sent, true, {{name, sentDigest}}},
    };
    for (const Case& current : cases) {
        SCOPED_TRACE(current.what);
        TTempFolder temp;
        WriteFile(temp.Path() / "source" / name, sent);
        const fs::path target = temp.Path() / "target";
        fs::create_directories(target);
        if (current.alreadyThere) {
            WriteFile(target / name, *current.alreadyThere);
        }
        TP2PExchange exchange({.Uid = "sender-uid"}, {.Uid = "receiver-uid"},
                              OfferOf({temp.Path() / "source" / name}), target, current.resume);
        ASSERT_TRUE(exchange.Run(30s));
        EXPECT_TRUE(exchange.SenderEvents().End()->Success);
        EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
        EXPECT_EQ(TreeDigest(target), current.expected);
    }
}

}  // namespace
