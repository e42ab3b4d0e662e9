// The receiving side against a hand-driven sender, and the resume and naming rules over real
// transfers.

#include "P2PTestSupport.h"
#include "uCommon.h"
#include "uP2PFileTexts.h"
#include "uPathText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using namespace p2ptest;
using namespace std::chrono_literals;

// A sender written by hand on a real socket: it says exactly the bytes a test wants.
class TRawSender {
public:
    TRawSender(int port, std::string workId) : FWorkId(std::move(workId)) {
        std::string failure;
        FStream = P2PTcpConnect("127.0.0.1", port, 2000, {}, failure);
        EXPECT_TRUE(FStream) << failure;
    }
    void Write(const std::string& command, std::int64_t index, std::int64_t position,
               std::int64_t size, const std::string& crc, const std::string& type) {
        const TP2PFileHeader header{
            FWorkId, "sender-uid", "receiver-uid", command, index, position, size, crc, type};
        const auto bytes = header.Encode();
        FStream->WriteAll(bytes.data(), bytes.size());
    }
    TP2PFileHeader Read() {
        TP2PFileHeader::Bytes bytes;
        FStream->ReadExact(bytes.data(), bytes.size(), 10000);
        return TP2PFileHeader::Decode(bytes);
    }
    void Segment(std::int32_t length, const std::string& bytes) {
        const auto value = static_cast<std::uint32_t>(length);
        const char prefix[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                static_cast<char>(value >> 8), static_cast<char>(value)};
        FStream->WriteAll(prefix, 4);
        FStream->WriteAll(bytes.data(), bytes.size());
    }
    void Close() { FStream->Close(); }

private:
    std::string FWorkId;
    std::unique_ptr<TP2PTcpStream> FStream;
};

// A receiving job that listens, as after "connect r2s 1".
struct TListeningReceiver {
    TListeningReceiver(const TP2PFileDataDetailInfoFileArr& offer, const fs::path& target,
                       bool resume) {
        TP2PFileWorkParams params;
        params.IsResume = resume;
        params.WorkId = "0123456789abcdef01234567";
        params.PeerUid = "sender-uid";
        params.Files = AsReceived(offer);
        params.TargetFolder = target;
        Job = TP2PFileWorkInfo::Create(Module, params, TestSettings("receiver-uid"), Events);
        Port = Module.ActiveServerP2PFile(true, TestSettings("receiver-uid"));
    }
    TP2PFileModule Module;
    std::shared_ptr<TRecorder> Events = std::make_shared<TRecorder>();
    TP2PFileWorkPtr Job;
    int Port = 0;
};

TEST(P2PFileProtocol, CutInMidSegmentThenResumeGivesIdenticalBytes) {
    TTempFolder temp;
    const std::string content = PatternBytes(250000, 7);
    WriteFile(temp.Path() / "source" / "big.bin", content);
    const auto offer = OfferOf({temp.Path() / "source" / "big.bin"});
    const fs::path target = temp.Path() / "target";
    fs::create_directories(target);
    {
        TListeningReceiver receiver(offer, target, true);
        TRawSender sender(receiver.Port, receiver.Job->WorkId());
        sender.Write("READY", 0, -1, -1, "", "");
        const TP2PFileHeader call = sender.Read();
        ASSERT_EQ(call.Command, "CALL");
        EXPECT_EQ(call.Position, 0);
        sender.Write("SEND", 0, 0, 250000, offer[0].Crc, "F");
        sender.Segment(250000, content.substr(0, 100000));
        sender.Close();
        const auto end = receiver.Events->WaitEnd(30s);
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->Success);
        EXPECT_EQ(end->TextId, P2PFileText::ConnectionLost);
    }
    ASSERT_EQ(fs::file_size(target / "big.bin"), 100000u);

    TP2PExchange exchange({.Uid = "sender-uid"}, {.Uid = "receiver-uid"}, offer, target, true);
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
    EXPECT_EQ(Sha256Hex(target / "big.bin"), Sha256Hex(temp.Path() / "source" / "big.bin"));
    EXPECT_FALSE(fs::exists(target / "big(1).bin"));
    const auto files = exchange.ReceiverEvents().Files();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().Position, 100000);  // only the rest was sent
}

TEST(P2PFileProtocol, ASenderCannotWriteMoreThanItOffered) {
    struct Case {
        const char* Name;
        std::int64_t AnnouncedSize;
        std::int32_t SegmentLength;
    };
    const Case cases[] = {
        {"size beyond the offer", 2000, 2000},
        {"segment beyond the announced size", 1000, 2000},
        {"negative segment", 1000, -5},
    };
    for (const Case& c : cases) {
        TTempFolder temp;
        WriteFile(temp.Path() / "source" / "f.bin", PatternBytes(1000, 3));
        const auto offer = OfferOf({temp.Path() / "source" / "f.bin"});
        const fs::path target = temp.Path() / "target";
        fs::create_directories(target);
        TListeningReceiver receiver(offer, target, false);
        TRawSender sender(receiver.Port, receiver.Job->WorkId());
        sender.Write("READY", 0, -1, -1, "", "");
        sender.Read();
        sender.Write("SEND", 0, 0, c.AnnouncedSize, offer[0].Crc, "F");
        sender.Segment(c.SegmentLength, PatternBytes(std::max(c.SegmentLength, 0), 4));
        const auto end = receiver.Events->WaitEnd(30s);
        ASSERT_TRUE(end) << c.Name;
        EXPECT_FALSE(end->Success) << c.Name;
        const fs::path written = target / "f.bin";
        EXPECT_EQ(fs::exists(written) ? fs::file_size(written) : 0u, 0u) << c.Name;
    }
}

TEST(P2PFileProtocol, ResumeKeepsWhatMatchesAndNeverTrustsANameAlone) {
    TTempFolder temp;
    const fs::path source = temp.Path() / "source";
    const fs::path target = temp.Path() / "target";
    const std::string same = PatternBytes(50000, 11), part = PatternBytes(90000, 12),
                      other = PatternBytes(40000, 13);
    WriteFile(source / "same.bin", same);
    WriteFile(source / "part.bin", part);
    WriteFile(source / "other.bin", other);
    WriteFile(target / "same.bin", same);
    WriteFile(target / "part.bin", part.substr(0, 30000));
    const std::string otherLocal = PatternBytes(40000, 99);  // same name and size, other bytes
    WriteFile(target / "other.bin", otherLocal);

    TP2PExchange exchange({.Uid = "s"}, {.Uid = "r"},
                          OfferOf({source / "same.bin", source / "part.bin", source / "other.bin"}),
                          target, true);
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
    const auto commands = exchange.ReceiverEvents().ReceivedCommands();
    EXPECT_EQ(commands.front(), "NO");  // same.bin is whole: nothing sent
    EXPECT_EQ(Sha256Hex(target / "same.bin"), Sha256Hex(source / "same.bin"));
    EXPECT_EQ(Sha256Hex(target / "part.bin"), Sha256Hex(source / "part.bin"));
    EXPECT_EQ(Sha256Hex(target / "other(1).bin"), Sha256Hex(source / "other.bin"));
    std::ifstream kept(target / "other.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), otherLocal);
    EXPECT_FALSE(fs::exists(target / "same(1).bin"));
    EXPECT_FALSE(fs::exists(target / "part(1).bin"));
}

TEST(P2PFileProtocol, WithoutResumeAPresentFileGetsTheNextFreeName) {
    TTempFolder temp;
    const fs::path target = temp.Path() / "target";
    WriteFile(temp.Path() / "source" / "doc.txt", "new");
    WriteFile(target / "doc.txt", "old");
    WriteFile(target / "doc(1).txt", "older");
    TP2PExchange exchange({.Uid = "s"}, {.Uid = "r"}, OfferOf({temp.Path() / "source" / "doc.txt"}),
                          target, false);
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
    EXPECT_EQ(Sha256Hex(target / "doc(2).txt"), Sha256Hex(temp.Path() / "source" / "doc.txt"));
    EXPECT_EQ(fs::file_size(target / "doc.txt"), 3u);
}

TEST(P2PFileProtocol, HostileFolderAndFileNamesStayInsideTheTarget) {
    TTempFolder temp;
    const fs::path source = temp.Path() / "source";
    WriteFile(source / "a.bin", PatternBytes(5000, 21));
    WriteFile(source / "b.txt", "b");
    const fs::path target = temp.Path() / "deep" / "target";
    fs::create_directories(target);
    TP2PExchange exchange({.Uid = "s"}, {.Uid = "r"}, OfferOf({source / "a.bin", source / "b.txt"}),
                          target, true, [](TP2PFileDataDetailInfoFileArr& files) {
                              files[0].DirPath = "..\\..\\..\\evil";
                              files[1].DirPath = "C:\\Windows";
                              files[1].Name = "..\\..\\b.txt";
                          });
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
    EXPECT_EQ(Sha256Hex(target / "evil" / "a.bin"), Sha256Hex(source / "a.bin"));
    EXPECT_EQ(Sha256Hex(target / "Windows" / "b.txt"), Sha256Hex(source / "b.txt"));
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
        top.push_back(entry.path().filename().string());
    }
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"deep", "source"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "deep"), {}), 1);
}

TEST(P2PFileProtocol, AnEntryWithoutAFileNameFailsTheTransfer) {
    TTempFolder temp;
    WriteFile(temp.Path() / "source" / "a.bin", "abc");
    const fs::path target = temp.Path() / "target";
    fs::create_directories(target);
    TP2PExchange exchange({.Uid = "s"}, {.Uid = "r"}, OfferOf({temp.Path() / "source" / "a.bin"}),
                          target, false,
                          [](TP2PFileDataDetailInfoFileArr& files) { files[0].Name = "x\\.."; });
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_FALSE(exchange.ReceiverEvents().End()->Success);
    EXPECT_TRUE(fs::is_empty(target));
}

TEST(P2PFileProtocol, TwoTransfersAtOnceThroughOneListener) {
    TTempFolder temp;
    TP2PFileModule senderModule;
    const TP2PFileSettings senderSettings = TestSettings("sender-uid");
    const int port = senderModule.ActiveServerP2PFile(true, senderSettings);
    ASSERT_GT(port, 0);
    struct Side {
        fs::path Source, Target;
        TP2PFileModule Module;
        std::shared_ptr<TRecorder> SenderEvents = std::make_shared<TRecorder>();
        std::shared_ptr<TRecorder> ReceiverEvents = std::make_shared<TRecorder>();
        TP2PFileWorkPtr Sending, Receiving;
    };
    Side sides[2];
    for (int i = 0; i < 2; ++i) {
        Side& side = sides[i];
        const std::string uid = "receiver-" + std::to_string(i);
        side.Source = temp.Path() / ("source" + std::to_string(i));
        side.Target = temp.Path() / ("target" + std::to_string(i));
        WriteFile(side.Source / "f.bin", PatternBytes(400000 + i, 30 + i));
        WriteFile(side.Source / "d" / "g.bin", PatternBytes(1000, 40 + i));
        fs::create_directories(side.Target);
        const auto offer = OfferOf({side.Source / "f.bin", side.Source / "d"});
        side.Sending = TP2PFileWorkInfo::Create(
            senderModule, {.IsSendRole = true, .PeerUid = uid, .Files = offer}, senderSettings,
            side.SenderEvents);
        side.Receiving = TP2PFileWorkInfo::Create(side.Module,
                                                  {.WorkId = side.Sending->WorkId(),
                                                   .PeerUid = "sender-uid",
                                                   .Files = AsReceived(offer),
                                                   .TargetFolder = side.Target},
                                                  TestSettings(uid), side.ReceiverEvents);
    }
    TP2PFileDataDetailInfoIP ip;
    ip.Private[0] = "127.0.0.1";
    ip.Port = port;
    for (Side& side : sides) {
        side.Receiving->ConnectToAddresses(ip, {});
    }
    for (Side& side : sides) {
        ASSERT_TRUE(side.ReceiverEvents->WaitEnd(60s));
        ASSERT_TRUE(side.SenderEvents->WaitEnd(60s));
        EXPECT_TRUE(side.ReceiverEvents->End()->Success);
        EXPECT_TRUE(side.SenderEvents->End()->Success);
        EXPECT_EQ(TreeDigest(side.Target), TreeDigest(side.Source));
    }
    for (Side& side : sides) {
        side.Receiving->Destroy();
        side.Sending->Destroy();
    }
}

}  // namespace
