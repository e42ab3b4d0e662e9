// A job's life: failure and end reports, the job list, connect attempts and the listener.

#include "P2PTestSupport.h"
#include "uP2PFileTexts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

namespace {

using namespace p2ptest;
using namespace std::chrono_literals;

// Without a work id in the role data, Create supplies one, which tests read back through WorkId().
// The defaults give a sending job whose peer is "peer", and the lookups and headers below rely on
// both.
TP2PFileWorkPtr MakeJob(TP2PFileModule& module, std::shared_ptr<TRecorder> events,
                        TP2PFileSettings settings = TestSettings("me"), bool send = true,
                        std::string peerUid = "peer") {
    return TP2PFileWorkInfo::Create(module, {.IsSendRole = send, .PeerUid = std::move(peerUid)},
                                    std::move(settings), std::move(events));
}

// Reads from a raw connection until the other side closes it; true when it did.
bool ClosedByPeer(const std::unique_ptr<TP2PTcpStream>& stream) {
    char byte;
    try {
        // Three outcomes: a byte arrives and the result is false, the wait runs out and the error
        // text lacks "closed by", or the close is reported and the result is true. The answer
        // therefore depends on the wording of the stream's error.
        stream->ReadExact(&byte, 1, 20000);
    } catch (const P2PStreamError& error) {
        return std::string(error.what()).find("closed by") != std::string::npos;
    }
    return false;
}

// Connects without a job, so a test decides which bytes the listener sees, or sends none at all.
std::unique_ptr<TP2PTcpStream> RawConnect(int port) {
    std::string failure;
    auto stream = P2PTcpConnect("127.0.0.1", port, 2000, {}, failure);
    EXPECT_TRUE(stream) << failure;
    return stream;
}

// DoWorkFailed returns true when the failure ended the job. Handing over to the relay needs four
// things at once: the caller's permission, RelayUse, a host and a non-zero port. The first case
// has them all and each later case takes away exactly one.
TEST(P2PFileWorkJob, DoWorkFailedEndsOrHandsOverToTheRelay) {
    struct Case {
        bool RelayPermitted, RelayUse;
        std::string Host;
        int Port;
        bool Ends;
    };
    const Case cases[] = {
        {true, true, "127.0.0.1", 9, false}, {false, true, "127.0.0.1", 9, true},
        {true, false, "127.0.0.1", 9, true}, {true, true, "", 9, true},
        {true, true, "127.0.0.1", 0, true},
    };
    for (const Case& c : cases) {
        TP2PFileModule module;
        auto events = std::make_shared<TRecorder>();
        TP2PFileSettings settings = TestSettings("me");
        settings.RelayUse = c.RelayUse;
        settings.RelayHost = c.Host;
        settings.RelayPort = c.Port;
        auto job = MakeJob(module, events, settings);
        EXPECT_EQ(job->DoWorkFailed(P2PFileText::ConnectFailed, c.RelayPermitted), c.Ends);
        // A job handed over must still be in the list and must not have reported an end, while an
        // ended one is gone from it. The lookup asks for the sending role because MakeJob creates
        // that by default.
        const bool listed =
            module.P2PFileWorkManager.GetFileWorkInfo(true, job->WorkId(), "peer") != nullptr;
        EXPECT_EQ(listed, !c.Ends);
        if (c.Ends) {
            ASSERT_TRUE(events->End());
            EXPECT_FALSE(events->End()->Success);
            EXPECT_EQ(events->End()->TextId, P2PFileText::ConnectFailed);
        } else {
            EXPECT_FALSE(events->End());
        }
    }
}

// The first end wins: ConnectionEnded(false) reports, and neither the two Destroy calls nor the
// later, contradicting ConnectionEnded(true) adds another report.
TEST(P2PFileWorkJob, TheEndIsReportedOnce) {
    TP2PFileModule module;
    auto events = std::make_shared<TRecorder>();
    auto job = MakeJob(module, events);
    job->ConnectionEnded(false);
    job->Destroy();
    job->Destroy();
    job->ConnectionEnded(true);
    EXPECT_EQ(events->EndCount(), 1);
    EXPECT_TRUE(job->IsDestroyed());
}

// Both jobs share one work id within one module, so the id alone does not identify a job: role and
// peer must match too. The receiving role with the sender's peer uid therefore finds nothing.
TEST(P2PFileWorkJob, TheListFindsJobsByRoleWorkIdAndPeer) {
    TP2PFileModule module;
    auto events = std::make_shared<TRecorder>();
    const std::string longUid(36, 'u');  // longer than a header carries
    auto sending = MakeJob(module, events, TestSettings("me"), true, longUid);
    auto receiving = TP2PFileWorkInfo::Create(module, {.WorkId = sending->WorkId(), .PeerUid = "x"},
                                              TestSettings("me"), events);
    auto& list = module.P2PFileWorkManager;
    EXPECT_EQ(sending->WorkId().size(), 24u);
    EXPECT_EQ(list.GetFileWorkInfo(true, sending->WorkId(), longUid), sending);
    EXPECT_EQ(list.GetFileWorkInfo(false, sending->WorkId(), "x"), receiving);
    EXPECT_EQ(list.GetFileWorkInfo(false, sending->WorkId(), longUid), nullptr);
    TP2PFileHeader call;
    call.WorkId = sending->WorkId();
    // The header holds only the first 25 of the 36 characters, so the lookup by header has to
    // match a shortened uid, whereas GetFileWorkInfo above is given the full one.
    call.FromUid = longUid.substr(0, 25);
    EXPECT_EQ(list.GetFileWorkInfoByHeader(true, call), sending);
    receiving->Destroy();
    EXPECT_EQ(list.GetFileWorkInfo(false, sending->WorkId(), "x"), nullptr);
}

// The module is held by pointer so that it can be destroyed in mid-test, which waits for the
// attempt's thread. Only after that is it certain that the callback, which refers to a local
// variable, will not run any more. The single end report comes from Destroy.
TEST(P2PFileWorkJob, AJobReleasedDuringItsConnectAttemptIsNeverActedOn) {
    const int port = freeLoopbackPort();
    THangingListener hanging("127.0.0.1", port);
    auto module = std::make_unique<TP2PFileModule>();
    auto events = std::make_shared<TRecorder>();
    std::atomic<bool> reported{false};
    {
        auto job = MakeJob(*module, events);
        job->ConnectToServerP2PFile("127.0.0.1", port, false, [&](bool) { reported = true; });
        job->Destroy();
    }                // the window let go while the attempt is still waiting
    module.reset();  // joins the attempt
    EXPECT_FALSE(reported);
    EXPECT_EQ(events->EndCount(), 1);
}

TEST(P2PFileWorkJob, ATimedOutAttemptLeavesNothingConnected) {
    const int port = freeLoopbackPort();
    THangingListener hanging("127.0.0.1", port);
    TP2PFileModule module;
    TP2PFileSettings settings = TestSettings("me");
    // The hanging listener never completes the connection, so this short limit is what ends the
    // attempt.
    settings.DirectConnectTimeoutMs = 300;
    auto job = MakeJob(module, std::make_shared<TRecorder>(), settings);
    std::promise<bool> result;
    job->ConnectToServerP2PFile("127.0.0.1", port, false,
                                [&](bool connected) { result.set_value(connected); });
    // The callback comes from the attempt, not from the call itself, so the test waits on the
    // future before it looks at the job's state.
    EXPECT_FALSE(result.get_future().get());
    EXPECT_FALSE(job->IsConnected());
    // Not connected is the end of the steps, not a reason to loop.
    EXPECT_FALSE(job->DoWork(nullptr));
    job->Destroy();
}

// Six attempts are used up on a port where nothing listens, each awaited before the next. The
// seventh goes to a port with a live listener, where a connection would succeed, so its failure
// can only come from the limit on attempts.
TEST(P2PFileWorkJob, ASeventhDirectAttemptFailsWithoutConnecting) {
    TP2PFileModule module;
    auto job = MakeJob(module, std::make_shared<TRecorder>());
    const int refused = freeLoopbackPort();
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::promise<bool> result;
        job->ConnectToServerP2PFile("127.0.0.1", refused, false,
                                    [&](bool connected) { result.set_value(connected); });
        EXPECT_FALSE(result.get_future().get());
    }
    TP2PFileModule peer;
    const int listening = peer.ActiveServerP2PFile(true, TestSettings("peer"));
    std::promise<bool> seventh;
    job->ConnectToServerP2PFile("127.0.0.1", listening, false,
                                [&](bool connected) { seventh.set_value(connected); });
    EXPECT_FALSE(seventh.get_future().get());
    job->Destroy();
}

// The first module holds the configured port, so the second must take another one, and asking it
// again returns that same port instead of opening a new one. The two switches are then turned off
// one at a time, and either alone gives 0, meaning no listener.
TEST(P2PFileWorkJob, AListenerFallsBackToAFreePortAndOpensOnlyWhenPermitted) {
    TP2PFileModule first, second, refused;
    TP2PFileSettings settings = TestSettings("me");
    settings.P2PPort = freeLoopbackPort();
    EXPECT_EQ(first.ActiveServerP2PFile(true, settings), settings.P2PPort);
    const int fallback = second.ActiveServerP2PFile(true, settings);
    EXPECT_GT(fallback, 0);
    EXPECT_NE(fallback, settings.P2PPort);
    EXPECT_EQ(second.ActiveServerP2PFile(true, settings), fallback);  // stays as it is

    settings.P2PDirectUse = false;
    EXPECT_EQ(refused.ActiveServerP2PFile(true, settings), 0);
    settings.P2PDirectUse = true;
    settings.P2PFileUse = false;
    EXPECT_EQ(refused.ActiveServerP2PFile(true, settings), 0);
}

TEST(P2PFileWorkJob, TheListenerDropsStrangers) {
    TP2PFileModule module;
    TP2PFileSettings settings = TestSettings("me");
    // Short, so that the silent connections at the end are dropped well within the time
    // ClosedByPeer waits. The limit of two leaves room for both of them at once.
    settings.FirstHeaderTimeoutMs = 300;
    settings.MaxListenerConnections = 2;
    auto job = MakeJob(module, std::make_shared<TRecorder>(), settings);
    const int port = module.ActiveServerP2PFile(true, settings);

    // A first header naming no job.
    auto unknown = RawConnect(port);
    const TP2PFileHeader call{"ffffffffffffffffffffffff", "peer", "me", "CALL", 0, 0, 0, "", "F"};
    const auto bytes = call.Encode();
    unknown->WriteAll(bytes.data(), bytes.size());
    EXPECT_TRUE(ClosedByPeer(unknown));

    // The right work id from the wrong uid.
    auto wrongUid = RawConnect(port);
    // The work id is real and only the sender's uid is wrong: "someone" instead of the job's peer,
    // "peer". This shows that knowing the id is not enough to be bound to the job.
    const TP2PFileHeader spoof{job->WorkId(), "someone", "me", "CALL", 0, 0, 0, "", "F"};
    const auto spoofBytes = spoof.Encode();
    wrongUid->WriteAll(spoofBytes.data(), spoofBytes.size());
    EXPECT_TRUE(ClosedByPeer(wrongUid));

    // Silence.
    auto silent1 = RawConnect(port);
    auto silent2 = RawConnect(port);
    EXPECT_TRUE(ClosedByPeer(silent1));
    EXPECT_TRUE(ClosedByPeer(silent2));
    // None of the four connections may have been attached to the waiting job.
    EXPECT_FALSE(job->IsConnected());
    job->Destroy();
}

TEST(P2PFileWorkJob, TheListenerCapsItsConnections) {
    TP2PFileModule module;
    TP2PFileSettings settings = TestSettings("me");
    settings.FirstHeaderTimeoutMs = 60000;  // longer than a test waits: only the cap can drop
    settings.MaxListenerConnections = 2;
    const int port = module.ActiveServerP2PFile(true, settings);
    // These two variables keep their connections open and so occupy both places. The third connect
    // still succeeds, because the kernel accepts it before the listener can count it; the drop
    // shows only as a close afterwards.
    auto silent1 = RawConnect(port);
    auto silent2 = RawConnect(port);
    auto beyondCap = RawConnect(port);
    EXPECT_TRUE(ClosedByPeer(beyondCap));
}

// The listener binds a job only while it waits for its peer's connection (a receiving job the
// user has not accepted never does), only to its peer (the transfer's key where the peer is
// ours, else an address the peer named), and only once; it closes when no job waits.
TEST(P2PFileWorkJob, TheListenerServesOnlyAWaitingJobAndOnlyItsPeer) {
    TP2PFileModule module;
    const TP2PFileSettings settings = TestSettings("me");
    const auto events = std::make_shared<TRecorder>();
    // A receiving job, as no role is given, and OpenListenerFor is not called for it. It is in the
    // list, yet it is not waiting for a connection.
    auto offered = TP2PFileWorkInfo::Create(
        module, {.WorkId = "0123456789abcdef01234567", .PeerUid = "peer"}, settings, events);
    auto keyed = MakeJob(module, events);
    // Giving the job its own key as the peer's key stands for a peer that knows the transfer's
    // key. From then on a header must carry that key in its third field.
    keyed->SetPeerKey(keyed->DataKey());
    auto named = MakeJob(module, events, settings, true, "other");
    TP2PFileDataDetailInfoIP ip;
    ip.Private[0] = "127.0.0.2";
    named->SetPeerAddresses(ip);
    const int port = module.OpenListenerFor(keyed, settings);
    ASSERT_GT(port, 0);
    // Both waiting jobs share one listener, so the second call returns the port that is already
    // open.
    ASSERT_EQ(module.OpenListenerFor(named, settings), port);

    const TP2PFileHeader refused[] = {
        {offered->WorkId(), "peer", "me", "READY", 0, -1, -1, "", ""},
        {keyed->WorkId(), "peer", "me", "CALL", 5, 0, 0, "", "F"},
        {named->WorkId(), "other", "me", "CALL", 5, 0, 0, "", "F"},  // from 127.0.0.1
    };
    for (const TP2PFileHeader& first : refused) {
        auto stranger = RawConnect(port);
        const auto bytes = first.Encode();
        stranger->WriteAll(bytes.data(), bytes.size());
        EXPECT_TRUE(ClosedByPeer(stranger)) << first.Command << " " << first.WorkId;
    }

    // The same call as the refused one for this job, except that the key replaces "me".
    const TP2PFileHeader call{keyed->WorkId(), "peer", keyed->DataKey(), "CALL", 5, 0, 0, "", "F"};
    const auto bytes = call.Encode();
    auto first = RawConnect(port);
    first->WriteAll(bytes.data(), bytes.size());
    TP2PFileHeader::Bytes answer;
    first->ReadExact(answer.data(), answer.size(), 10000);
    EXPECT_EQ(TP2PFileHeader::Decode(answer).Command, "NO");  // bound: entry 5 was not offered
    // The first stream is still open here, so identical and otherwise valid bytes are refused only
    // because the job already has its connection.
    auto second = RawConnect(port);
    second->WriteAll(bytes.data(), bytes.size());
    EXPECT_TRUE(ClosedByPeer(second));

    // With one job bound and this one gone, no job waits any longer and the port must be closed.
    // The connect is made directly because RawConnect would count a failure as an error.
    named->Destroy();
    std::string failure;
    EXPECT_FALSE(P2PTcpConnect("127.0.0.1", port, 2000, {}, failure));
    keyed->Destroy();
    offered->Destroy();
}

}  // namespace
