// Two sides of the signalling over real loopback sockets: each side's packets go through the
// page's form (JSON, code page, Base64) to the other side's exchange; the receiving side makes its
// job from the offer it read and accepts at once.

#include "P2PQueuedPoster.h"
#include "P2PTestRelay.h"
#include "P2PTestSupport.h"
#include "uP2PFileExchange.h"
#include "uP2PFileTexts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <optional>

namespace {

using namespace p2ptest;

// Declared ahead because each page refers to its side while each side contains its page; the
// page's methods are defined once TSide is complete.
struct TSide;

TP2PFileDataDetailInfoSender Me(const std::string& uid, const std::string& nick,
                                const std::string& userId) {
    TP2PFileDataDetailInfoSender me;
    me.uid = uid;
    me.nick = nick;
    me.userid = userId;
    return me;
}

// The page and the server between the two sides: a packet is encoded as the page carries it and
// decoded on the other side, on a later turn of the event loop.
class TPage final : public IP2PFileSignalHost {
public:
    // Only stores the reference: the side is still being constructed when its page is made.
    TPage(TSide& side) : FSide(side) {}
    int SendMessageP2PFile(const TP2PFilePacketClass& packet, const std::string&) override;
    int OpenListener(const TP2PFileWorkPtr& job) override;
    TP2PFileDataDetailInfoIP LocalAddresses() override;

private:
    TSide& FSide;
};

struct TSide {
    std::string Uid;
    // Addresses this side claims to be reachable at. They need not lead to its listener, which is
    // how the scenarios force a failed connection.
    std::vector<std::string> Advertise;
    TP2PFileSettings Settings;
    std::unique_ptr<TP2PFileModule> Module;
    std::shared_ptr<TRecorder> Events = std::make_shared<TRecorder>();
    // Refers back to this very object, so a side has to stay where it was made; a moved one would
    // have a page that still points to the old place.
    TPage Page{*this};
    std::shared_ptr<TP2PFileExchange> Exchange;
    TSide* Peer = nullptr;
    fs::path Target;
    std::vector<std::string> Sent;  // "kind direction status"

    // The first proposal creates the exchange and is used up by that; later packets go to the
    // exchange. Anything that arrives before a proposal is dropped.
    void Receive(const TP2PFilePacketClass& packet) {
        if (!Exchange && packet.Kind == "propose" && packet.Direction == "s2r") {
            TP2PFileWorkParams params;
            // The work id and key come from the offer, so that both jobs speak of the same
            // transfer.
            params.WorkId = packet.WorkId;
            params.PeerUid = packet.GetSender().uid;
            params.DataKey = packet.GetWorkKey();
            for (int i = 0; i < packet.GetFileCount(); ++i) {
                TP2PFileDataDetailInfoFile entry;
                packet.GetFile(i, entry);
                params.Files.push_back(entry);
            }
            // The role is left at its default here, while the sending side sets IsSendRole itself.
            Exchange = std::make_shared<TP2PFileExchange>(
                Page, TP2PFileWorkInfo::Create(*Module, params, Settings, Events),
                Me(Uid, "받는 이", "r"));
            // Accepting sends this side's answer through Page, so the exchange has to be stored
            // before the call.
            Exchange->Accept(Target, false);
            return;
        }
        if (Exchange) {
            Exchange->OnPacket(packet);
        }
    }
};

int TPage::SendMessageP2PFile(const TP2PFilePacketClass& packet, const std::string&) {
    // Recorded before delivery, so the list holds the packets in the order in which this side sent
    // them.
    FSide.Sent.push_back(packet.Kind + " " + packet.Direction + " " + packet.Status);
    TSide* peer = FSide.Peer;
    // Queued rather than called directly, so the peer's answer cannot re-enter the exchange that
    // is still sending. The fields are copied and the body is encoded now, because the packet
    // reference is no longer valid when the call runs. The peer must still exist by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [peer, workId = packet.WorkId, target = packet.TargetUid, kind = packet.Kind,
         direction = packet.Direction, status = packet.Status, body = packet.EncodedBody()] {
            peer->Receive(
                TP2PFilePacketClass::FromPage(workId, target, kind, direction, status, body));
        },
        Qt::QueuedConnection);
    // 1 tells the exchange that the page took the packet; 0 would be a refusal.
    return 1;
}

int TPage::OpenListener(const TP2PFileWorkPtr& job) {
    return FSide.Module->OpenListenerFor(job, FSide.Settings);
}

TP2PFileDataDetailInfoIP TPage::LocalAddresses() {
    TP2PFileDataDetailInfoIP ip;
    // Stops at the shorter of the two lists; slots without an address keep their default.
    for (std::size_t i = 0; i < FSide.Advertise.size() && i < ip.Private.size(); ++i) {
        ip.Private[i] = FSide.Advertise[i];
    }
    return ip;
}

// One row of the table below, filled by position, so a new field in the middle would shift the
// values of the rows.
struct TScenario {
    const char* Name;
    std::vector<std::string> SenderAdvertise, ReceiverAdvertise;
    bool Direct = true;  // both sides may listen
    bool Relay = false;  // both sides may use the relay
    bool Succeeds = true;
    // Compared only when Succeeds is false, and then expected on both sides alike.
    int EndText = 0;          // on failure, both sides
    std::string SenderSends;  // the sender's packets, in order
};

// Found by the test framework through its name and argument type, so that a failure prints the
// scenario's name instead of its bytes.
void PrintTo(const TScenario& scenario, std::ostream* out) {
    *out << scenario.Name;
}

class P2PFileExchange : public testing::TestWithParam<TScenario> {};

TEST_P(P2PFileExchange, BothSidesReachTheEndTheExchangeLeadsTo) {
    const TScenario& scenario = GetParam();
    // Comes before the modules are made, because their posters take the application instance.
    EnsureApplication();
    TTempFolder source, target;
    // The tree covers names outside ASCII, spaces, a nested folder and an empty file, each of
    // which has to survive the page's form and the transfer.
    fs::create_directories(source.Path() / "폴더 하나" / "안쪽");
    WriteFile(source.Path() / "폴더 하나" / "안쪽" / "a b.bin", PatternBytes(300000, 1));
    WriteFile(source.Path() / "폴더 하나" / "empty", "");
    // Runs in every scenario, but a side may use it only when RelayUse is set.
    TP2PTestRelay relay;

    TSide sender, receiver;
    // Sets up both sides in the same way, apart from their uid and the addresses they advertise.
    for (auto [side, uid, advertise] :
         {std::tuple{&sender, "uid-s", scenario.SenderAdvertise},
          std::tuple{&receiver, "uid-r", scenario.ReceiverAdvertise}}) {
        side->Uid = uid;
        side->Advertise = advertise;
        side->Settings = TestSettings(uid);
        side->Settings.P2PDirectUse = scenario.Direct;
        side->Settings.RelayUse = scenario.Relay;
        side->Settings.RelayHost = "127.0.0.1";
        side->Settings.RelayPort = relay.Port();
        side->Settings.Pacing = TP2PFilePacing::Off();
        side->Module =
            std::make_unique<TP2PFileModule>(P2PQueuedPoster(QCoreApplication::instance()));
    }
    // Both links must be in place before the first packet, since sending reads Peer.
    sender.Peer = &receiver;
    receiver.Peer = &sender;
    receiver.Target = target.Path();

    TP2PFileWorkParams sending;
    sending.IsSendRole = true;
    sending.PeerUid = receiver.Uid;
    sending.Files = OfferOf({source.Path() / "폴더 하나"});
    sender.Exchange = std::make_shared<TP2PFileExchange>(
        sender.Page,
        TP2PFileWorkInfo::Create(*sender.Module, sending, sender.Settings, sender.Events),
        Me(sender.Uid, "보내는 \"이\"", "s"));
    // Starts the whole exchange; the 1 is the page's answer. The rest happens in the event loop
    // below.
    ASSERT_EQ(sender.Exchange->SendProposeS2RPacket("1"), 1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Packets are delivered only while this loop runs events. The deadline turns an exchange that
    // stalls into a failed test instead of a hang.
    while (!(sender.Events->End() && receiver.Events->End()) &&
           std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // Both ends must be present here, as they are dereferenced below.
    ASSERT_TRUE(sender.Events->End() && receiver.Events->End()) << scenario.Name;
    EXPECT_EQ(sender.Events->End()->Success, scenario.Succeeds);
    EXPECT_EQ(receiver.Events->End()->Success, scenario.Succeeds);
    if (scenario.Succeeds) {
        EXPECT_EQ(TreeDigest(target.Path()), TreeDigest(source.Path()));
    } else {
        EXPECT_EQ(sender.Events->End()->TextId, scenario.EndText);
        EXPECT_EQ(receiver.Events->End()->TextId, scenario.EndText);
    }
    // Joins the packets into one text, such as "propose s2r 1, connect s2r 1", so a missing, extra
    // or reordered packet shows up in a single comparison.
    std::string sent;
    for (const std::string& packet : sender.Sent) {
        sent += (sent.empty() ? "" : ", ") + packet;
    }
    EXPECT_EQ(sent, scenario.SenderSends);
    for (TSide* side : {&sender, &receiver}) {
        // The job is ended before the module it was created with goes away.
        side->Exchange->Job()->Destroy();
        side->Module.reset();
    }
    // Runs what is still queued while both sides exist, because queued packets hold a plain
    // pointer to their peer.
    QCoreApplication::processEvents();
}

// The sender's packets tell which path was taken. When its own address works, two packets are
// enough; when the receiver listens, "result s2r 1" follows. With no direct path it sends "connect
// s2r 0" and "result s2r 0"; with the relay allowed "result s2r 3" follows, without it both sides
// end with text 5001. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, P2PFileExchange,
    testing::Values(TScenario{"SenderListens",
                              {"127.0.0.1"},
                              {"127.0.0.1"},
                              true,
                              false,
                              true,
                              0,
                              "propose s2r 1, connect s2r 1"},
                    TScenario{"FirstAddressRefusedThenTheNext",
                              {"127.0.0.9", "127.0.0.1"},
                              {},
                              true,
                              false,
                              true,
                              0,
                              "propose s2r 1, connect s2r 1"},
                    TScenario{"ReceiverListens",
                              {"127.0.0.9"},
                              {"127.0.0.1"},
                              true,
                              false,
                              true,
                              0,
                              "propose s2r 1, connect s2r 1, result s2r 1"},
                    TScenario{"ThroughTheRelay",
                              {},
                              {},
                              false,
                              true,
                              true,
                              0,
                              "propose s2r 1, connect s2r 0, result s2r 0, result s2r 3"},
                    TScenario{"NoPathAndNoRelay",
                              {},
                              {},
                              false,
                              false,
                              false,
                              5001,
                              "propose s2r 1, connect s2r 0, result s2r 0"}),
    [](const testing::TestParamInfo<TScenario>& info) { return std::string(info.param.Name); });

// A cancel from the receiver ends the sender with the peer's cancel text.
TEST(P2PFileExchangeCancel, TheReceiversCancelEndsTheSender) {
    EnsureApplication();
    TSide sender, receiver;
    sender.Uid = "uid-s";
    receiver.Uid = "uid-r";
    // The receiver gets no exchange here: its cancel is built by hand below and given straight to
    // the sender.
    for (TSide* side : {&sender, &receiver}) {
        side->Settings = TestSettings(side->Uid);
        side->Module =
            std::make_unique<TP2PFileModule>(P2PQueuedPoster(QCoreApplication::instance()));
    }
    sender.Peer = &receiver;
    receiver.Peer = &sender;
    TTempFolder source;
    WriteFile(source.Path() / "x.txt", "x");
    TP2PFileWorkParams sending;
    sending.IsSendRole = true;
    sending.PeerUid = receiver.Uid;
    sending.Files = OfferOf({source.Path() / "x.txt"});
    sender.Exchange = std::make_shared<TP2PFileExchange>(
        sender.Page,
        TP2PFileWorkInfo::Create(*sender.Module, sending, sender.Settings, sender.Events),
        Me(sender.Uid, "s", "s"));
    // Status 0 of an r2s message is the cancel. It carries the id of the sender's job, though
    // nothing was proposed beforehand.
    TP2PFilePacketClass cancel(sender.Exchange->Job()->WorkId(), sender.Uid, "message", "r2s", "0");
    cancel.SetSender({receiver.Uid, "r", "r", "pc", "p"});
    sender.Exchange->OnPacket(cancel);
    // Bounded by a number of turns, so an end that never comes fails the assertion below instead
    // of blocking.
    for (int turn = 0; turn < 100 && !sender.Events->End(); ++turn) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_TRUE(sender.Events->End());
    EXPECT_FALSE(sender.Events->End()->Success);
    EXPECT_EQ(sender.Events->End()->TextId, 5004);
    for (TSide* side : {&sender, &receiver}) {
        side->Module.reset();
    }
}

// Two sides whose packets go through the page's form; the receiver accepts into target.
struct TPair {
    TSide Sender, Receiver;
    // Usable from the end of the constructor on, which creates the sender's exchange. The
    // receiver's exchange appears only when a proposal reaches it.
    TP2PFileWorkPtr SenderJob() const { return Sender.Exchange->Job(); }

    TPair(const std::vector<fs::path>& offer, const fs::path& target,
          std::int64_t receiverLimit = 0) {
        EnsureApplication();
        Sender.Uid = "uid-s";
        Receiver.Uid = "uid-r";
        for (TSide* side : {&Sender, &Receiver}) {
            side->Advertise = {"127.0.0.1"};
            side->Settings = TestSettings(side->Uid);
            side->Settings.Pacing = TP2PFilePacing::Off();
            side->Module =
                std::make_unique<TP2PFileModule>(P2PQueuedPoster(QCoreApplication::instance()));
        }
        // With the default 0 the setting refuses nothing: the grown file below is refused for its
        // accepted size instead.
        Receiver.Settings.MaxFileSize = receiverLimit;
        Sender.Peer = &Receiver;
        Receiver.Peer = &Sender;
        Receiver.Target = target;
        TP2PFileWorkParams sending;
        sending.IsSendRole = true;
        sending.PeerUid = Receiver.Uid;
        // The sizes are read into the offer here, so a file changed after construction no longer
        // matches what was offered.
        sending.Files = OfferOf(offer);
        Sender.Exchange = std::make_shared<TP2PFileExchange>(
            Sender.Page,
            TP2PFileWorkInfo::Create(*Sender.Module, sending, Sender.Settings, Sender.Events),
            Me(Sender.Uid, "s", "s"));
    }
    ~TPair() {
        for (TSide* side : {&Sender, &Receiver}) {
            // A receiver that was never sent a proposal has no exchange, and so no job to destroy.
            if (side->Exchange) {
                side->Exchange->Job()->Destroy();
            }
            side->Module.reset();
        }
        // The sides are members and still alive here, so packets left in the queue find their
        // peer.
        QCoreApplication::processEvents();
    }
    // Runs the event loop until done; a side's failed end goes to its exchange, as its window
    // passes it on.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            for (TSide* side : {&Sender, &Receiver}) {
                // True again on each turn after a failed end, so OnJobEnded is called repeatedly
                // and must send its cancel only once.
                if (side->Exchange && side->Events->End() && !side->Events->End()->Success) {
                    side->Exchange->OnJobEnded();
                }
            }
        }
        // Asks once more, so a condition met during the last turn before the deadline still
        // counts.
        return done();
    }
    // Builds the receiver's message by hand, for tests that decide themselves when it arrives.
    TP2PFilePacketClass FromReceiver(const std::string& status) const {
        TP2PFilePacketClass packet(SenderJob()->WorkId(), Sender.Uid, "message", "r2s", status);
        packet.SetSender({Receiver.Uid, "r", "r", "pc", "p"});
        return packet;
    }
};

// A receiver that refuses a file over its size limit, or over the size the user accepted (the
// file grew after the offer), ends with that reason, and so does the sender: the receiver's
// cancel carries it.
TEST(P2PFileExchangeRefusal, BothSidesEndWithTheReceiversReason) {
    struct Case {
        const char* Name;
        std::int64_t ReceiverLimit;
        std::size_t GrowthAfterOffer;
        // The limit both jobs should report: the receiver's setting in the first case, the
        // accepted 300000 bytes in the second.
        std::int64_t ReasonLimit;
    };
    const Case cases[] = {
        {"size beyond the receiver's limit", 100000, 0, 100000},
        {"file grown beyond the accepted size", 0, 5000, 300000},
    };
    for (const Case& c : cases) {
        TTempFolder source, target;
        const fs::path file = source.Path() / "big.bin";
        WriteFile(file, PatternBytes(300000, 5));
        TPair pair({file}, target.Path(), c.ReceiverLimit);
        // Appended after the pair has made its offer: 300000 bytes were offered and 305000 are
        // there to send. In the first case nothing is appended. The stream closes with the
        // statement, before the transfer starts.
        std::ofstream(file, std::ios::binary | std::ios::app)
            << PatternBytes(c.GrowthAfterOffer, 6);
        ASSERT_EQ(pair.Sender.Exchange->SendProposeS2RPacket("1"), 1) << c.Name;
        // The sender may first end with 5008, the lost connection, and get the receiver's reason
        // only afterwards, so an end with 5008 does not stop the wait.
        ASSERT_TRUE(pair.RunUntil([&] {
            return pair.Sender.Events->End() && pair.Sender.Events->End()->TextId != 5008 &&
                   pair.Receiver.Events->End();
        })) << c.Name
            << ": " << (pair.Sender.Events->End() ? pair.Sender.Events->End()->TextId : 0);
        EXPECT_EQ(pair.Receiver.Events->End()->TextId, P2PFileText::SizeOverLimit) << c.Name;
        EXPECT_EQ(pair.Receiver.Exchange->Job()->ErrorLimit(), c.ReasonLimit) << c.Name;
        EXPECT_EQ(pair.Sender.Events->End()->TextId, P2PFileText::SizeOverLimit) << c.Name;
        EXPECT_EQ(pair.SenderJob()->ErrorLimit(), c.ReasonLimit) << c.Name;
        // Exactly one cancel, although RunUntil reports the failed end on each turn.
        EXPECT_EQ(std::count(pair.Receiver.Sent.begin(), pair.Receiver.Sent.end(), "message r2s 0"),
                  1)
            << c.Name;
        // A refused file must not appear under its final name.
        EXPECT_FALSE(fs::exists(target.Path() / "big.bin")) << c.Name;
    }
}

// What the sender makes of the receiver's cancel, whether it comes before or after the lost
// connection: a reason it knows replaces the lost connection, anything else is a plain cancel.
TEST(P2PFileExchangeRefusal, TheSenderMapsTheCancelsReason) {
    using TRefusal = TP2PFilePacketClass::TRefusal;
    // Ends is the number of end events the sender reports. For the size limit after the loss it is
    // 2: first 5008, then 7008 with limit 5. A cancel without a known reason adds no event after a
    // loss, so 5008 stays and the count is 1.
    const struct {
        const char* Name;
        std::optional<TRefusal> Reason;
        bool LostFirst;
        int Text;
        std::int64_t Limit;
        int Ends;
    } cases[] = {
        {"size limit", TRefusal{7008, 1048576}, false, 7008, 1048576, 1},
        {"disk space", TRefusal{7013, 0}, false, 7013, 0, 1},
        {"size limit after the loss", TRefusal{7008, 5}, true, 7008, 5, 2},
        {"unknown reason", TRefusal{4049, 0}, false, 5004, 0, 1},
        {"no reason", std::nullopt, false, 5004, 0, 1},
        {"no reason after the loss", std::nullopt, true, 5008, 0, 1},
        {"unknown reason after the loss", TRefusal{1, 0}, true, 5008, 0, 1},
    };
    TTempFolder source;
    WriteFile(source.Path() / "x.txt", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // No proposal is sent, so the receiver makes no exchange and the target folder is not
        // written to.
        TPair pair({source.Path() / "x.txt"}, source.Path());
        if (c.LostFirst) {
            // Ends the job as lost, and the wait below makes sure that this end is reported before
            // the cancel comes in.
            pair.SenderJob()->ConnectionEnded(false);
            ASSERT_TRUE(pair.RunUntil([&] { return pair.Sender.Events->End().has_value(); }));
        }
        TP2PFilePacketClass cancel = pair.FromReceiver("0");
        if (c.Reason) {
            cancel.SetWorkRefusal(*c.Reason);
        }
        // Goes through the encoded form and back, so the reason must survive the page's encoding
        // as well.
        pair.Sender.Exchange->OnPacket(
            TP2PFilePacketClass::FromPage(cancel.WorkId, cancel.TargetUid, cancel.Kind,
                                          cancel.Direction, cancel.Status, cancel.EncodedBody()));
        ASSERT_TRUE(pair.RunUntil([&] { return pair.Sender.Events->EndCount() >= c.Ends; }));
        // The wait above stops as soon as enough ends are there; these turns let a surplus one
        // show up before the exact count is checked.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();  // whatever else was queued, reported
        }
        EXPECT_EQ(pair.Sender.Events->EndCount(), c.Ends);
        EXPECT_FALSE(pair.Sender.Events->End()->Success);
        EXPECT_EQ(pair.Sender.Events->End()->TextId, c.Text);
        EXPECT_EQ(pair.SenderJob()->ErrorLimit(), c.Limit);
    }
}

}  // namespace

// An offer as the send window makes it names its folders with backslashes, as a peer on the
// other platform reads them, and a receiver shows every entry of it. An entry below a folder the
// offer does not list would be written unseen.
TEST(P2PFileOffer, FoldersGoWithBackslashesAndEveryEntryMustBeShown) {
    TTempFolder source;
    WriteFile(source.Path() / "top" / "in" / "deep.bin", "x");
    const auto offer = AsReceived(OfferOf({source.Path() / "top"}));
    // The two folders and the file, with the folders ahead of what lies in them.
    ASSERT_EQ(offer.size(), 3u);
    EXPECT_EQ(offer[2].Name, "deep.bin");
    EXPECT_EQ(offer[2].DirPath, "top\\in");
    // An empty result means that no entry is left unlisted; otherwise it is the index of one that
    // is, as in the rows below.
    EXPECT_EQ(P2PFileUnlistedEntry(offer), std::nullopt);

    struct Case {
        const char* What;
        TP2PFileDataDetailInfoFileArr Offer;
        std::optional<std::size_t> Unlisted;
    };
    // In the third row the drive and the dots do not count, which leaves d\e, below the listed
    // folder d. In the fourth, what follows the prefix is e\d, which starts at e; the listed d
    // does not cover it. The second row shows that a listed name covers entries only if it was
    // offered as a folder.
    const Case cases[] = {
        {"a file in a folder not offered",
         {{0, "", "a.txt", 1, "1", "F"}, {1, "hidden", "x", 1, "1", "F"}},
         1},
        {"a folder offered as a file", {{0, "", "d", 1, "1", "F"}, {1, "d", "x", 1, "1", "F"}}, 1},
        {"the listed folder behind a drive and dots",
         {{0, "", "d", 0, "", "D"}, {1, "C:\\..\\d\\e", "x", 1, "1", "F"}},
         std::nullopt},
        {"another folder behind a root prefix",
         {{0, "", "d", 0, "", "D"}, {1, "\\\\e\\d", "x", 1, "1", "F"}},
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P2PFileUnlistedEntry(c.Offer), c.Unlisted) << c.What;
    }
}

// A page that refuses the first packet handed to it and takes the rest.
class TRefusingOnce final : public IP2PFileSignalHost {
public:
    int SendMessageP2PFile(const TP2PFilePacketClass& packet, const std::string&) override {
        // Recorded before the decision, so the size is 1 during the first call, and refused
        // packets are in the list too.
        Sent.push_back(packet.Kind + " " + packet.Direction + " " + packet.Status);
        return Sent.size() == 1 ? 0 : 1;
    }
    int OpenListener(const TP2PFileWorkPtr&) override { return 0; }
    TP2PFileDataDetailInfoIP LocalAddresses() override { return {}; }
    std::vector<std::string> Sent;
};

// An acceptance the page refused ends the job; pressing again sends nothing for it, where the
// sender would wait for a transfer that no longer exists.
TEST(P2PFileExchangeAccept, AReleasedJobSendsNoSecondAcceptance) {
    // Module and page are declared before the exchange that works with them and are therefore
    // destroyed after it.
    TP2PFileModule module;
    TRefusingOnce page;
    TTempFolder target;
    auto exchange = std::make_shared<TP2PFileExchange>(
        page,
        TP2PFileWorkInfo::Create(module,
                                 {.WorkId = "0123456789abcdef01234567",
                                  .PeerUid = "uid-s",
                                  .Files = {{0, "", "x.txt", 1, "1", "F"}}},
                                 TestSettings("uid-r"), std::make_shared<TRecorder>()),
        Me("uid-r", "r", "r"));
    // The 0 is the page's refusal, handed back by Accept.
    EXPECT_EQ(exchange->Accept(target.Path(), false), 0);
    exchange->Job()->DoWorkFailed(7011, false);  // as the receive window does
    // Only a result other than 1 is asked for, since 1 would mean that the page took an
    // acceptance.
    EXPECT_NE(exchange->Accept(target.Path(), false), 1);
    // The page would have taken a second packet, so a single entry shows that the second Accept
    // did not reach it.
    EXPECT_EQ(page.Sent, std::vector<std::string>{"propose r2s 1"});
    EXPECT_FALSE(exchange->IsAccepted());
}
