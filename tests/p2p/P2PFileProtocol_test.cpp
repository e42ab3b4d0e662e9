// The receiving side against a hand-driven sender, and the resume and naming rules over real
// transfers.

#include "P2PTestSupport.h"
#include "uP2PFileTexts.h"
#include "uPathText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace p2ptest;
using namespace std::chrono_literals;

// A peer written by hand on a real socket: it says exactly the bytes a test wants. Its small
// receive buffer keeps a sender blocked while the test changes the file being sent.
class TRawPeer {
public:
    // The default uids make this peer the sender. A test that plays the receiver passes them
    // swapped, because each header carries the speaker's uid first.
    TRawPeer(int port, std::string workId, std::string fromUid = "sender-uid",
             std::string toUid = "receiver-uid")
        : FWorkId(std::move(workId)), FFromUid(std::move(fromUid)), FToUid(std::move(toUid)) {
        platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Set before connect, because TCP settles its window scaling during the handshake and a
        // later change may not limit the sender in the same way.
        const int receiveBuffer = 64 * 1024;
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<std::uint16_t>(port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A constructor cannot use ASSERT, which returns from the function, so a failed connect is
        // recorded and the test goes on to fail at its first read or write.
        EXPECT_EQ(::connect(socket.get(), reinterpret_cast<sockaddr*>(&peer), sizeof(peer)), 0)
            << std::strerror(errno);
        FStream = std::make_unique<TP2PTcpStream>(std::move(socket), "test peer");
    }
    void Write(const std::string& command, std::int64_t index, std::int64_t position,
               std::int64_t size, const std::string& crc, const std::string& type) {
        const TP2PFileHeader header{FWorkId,  FFromUid, FToUid, command, index,
                                    position, size,     crc,    type};
        const auto bytes = header.Encode();
        FStream->WriteAll(bytes.data(), bytes.size());
    }
    TP2PFileHeader Read() {
        TP2PFileHeader::Bytes bytes;
        FStream->ReadExact(bytes.data(), bytes.size(), 10000);
        return TP2PFileHeader::Decode(bytes);
    }
    // The prefix is written as given and is not checked against the bytes, so a test can announce
    // more than it sends or a negative length. It is big-endian: 250000 goes out as 00 03 D0 90
    // and -5 as FF FF FF FB.
    void Segment(std::int32_t length, const std::string& bytes) {
        const auto value = static_cast<std::uint32_t>(length);
        const char prefix[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                static_cast<char>(value >> 8), static_cast<char>(value)};
        FStream->WriteAll(prefix, 4);
        FStream->WriteAll(bytes.data(), bytes.size());
    }
    // The data of segments until expected bytes came or the connection closed.
    std::string ReadSegments(std::int64_t expected) {
        // Only complete segments are counted. When the connection ends within one, ReadExact
        // throws before the append and its bytes are left out, so the result can be shorter than
        // what came over the wire.
        std::string data;
        try {
            while (static_cast<std::int64_t>(data.size()) < expected) {
                // Unsigned, so that a byte such as 0xD0 is not sign-extended and does not set the
                // higher bits of the length.
                unsigned char prefix[4];
                FStream->ReadExact(prefix, 4, 10000);
                const std::uint32_t length = std::uint32_t(prefix[0]) << 24 |
                                             std::uint32_t(prefix[1]) << 16 |
                                             std::uint32_t(prefix[2]) << 8 | prefix[3];
                std::string segment(length, '\0');
                FStream->ReadExact(segment.data(), segment.size(), 10000);
                data += segment;
            }
        } catch (const P2PStreamError&) {
        }
        return data;
    }
    // True when the other side closes without sending another byte.
    bool ClosesWithoutMore() {
        // One byte is asked for and none should come. A timeout also ends in P2PStreamError, so
        // the message text is what tells a close by the other side from mere silence; the test
        // depends on that wording.
        char byte;
        try {
            FStream->ReadExact(&byte, 1, 10000);
        } catch (const P2PStreamError& error) {
            return std::string(error.what()).find("closed by") != std::string::npos;
        }
        return false;
    }
    void Close() { FStream->Close(); }

private:
    std::string FWorkId, FFromUid, FToUid;
    std::unique_ptr<TP2PTcpStream> FStream;
};

// A receiving job that listens, as after "connect r2s 1".
struct TListeningReceiver {
    // A maxFileSize of 0 sets no limit: the free space case below announces 2^60 bytes with it and
    // is expected to get past the size check.
    TListeningReceiver(const TP2PFileDataDetailInfoFileArr& offer, const fs::path& target,
                       bool resume, std::int64_t maxFileSize = 0) {
        TP2PFileWorkParams params;
        params.IsResume = resume;
        // TRawPeer has to send this same id, which tests take from Job->WorkId(), and the uids
        // here match its defaults.
        params.WorkId = "0123456789abcdef01234567";
        params.PeerUid = "sender-uid";
        params.Files = AsReceived(offer);
        params.TargetFolder = target;
        TP2PFileSettings settings = TestSettings("receiver-uid");
        settings.MaxFileSize = maxFileSize;
        Job = TP2PFileWorkInfo::Create(Module, params, settings, Events);
        Port = Module.OpenListenerFor(Job, TestSettings("receiver-uid"));
    }
    // Members are initialised in this order before the constructor body runs, so Module and Events
    // are ready when Job is created. They are destroyed in reverse, so this handle to the job goes
    // before the module does.
    TP2PFileModule Module;
    std::shared_ptr<TRecorder> Events = std::make_shared<TRecorder>();
    TP2PFileWorkPtr Job;
    int Port = 0;
};

// The first half loses the connection within a segment and the second resumes with a real sender.
// The bytes that arrived before the cut must be kept, or the second CALL could not start at
// 100000.
TEST(P2PFileProtocol, CutInMidSegmentThenResumeGivesIdenticalBytes) {
    TTempFolder temp;
    const std::string content = PatternBytes(250000, 7);
    WriteFile(temp.Path() / "source" / "big.bin", content);
    const auto offer = OfferOf({temp.Path() / "source" / "big.bin"});
    const fs::path target = temp.Path() / "target";
    fs::create_directories(target);
    {
        TListeningReceiver receiver(offer, target, true);
        TRawPeer sender(receiver.Port, receiver.Job->WorkId());
        sender.Write("READY", 0, -1, -1, "", "");
        const TP2PFileHeader call = sender.Read();
        ASSERT_EQ(call.Command, "CALL");
        EXPECT_EQ(call.Position, 0);
        sender.Write("SEND", 0, 0, 250000, offer[0].Crc, "F");
        // The prefix promises 250000 bytes and only 100000 follow before the close, so the
        // receiver is still waiting for 150000 when the stream ends.
        sender.Segment(250000, content.substr(0, 100000));
        sender.Close();
        const auto end = receiver.Events->WaitEnd(30s);
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->Success);
        EXPECT_EQ(end->TextId, P2PFileText::ConnectionLost);
    }
    // The block above has ended, so the first receiver is gone before the next one opens the same
    // partial file.
    ASSERT_EQ(fs::file_size(target / "big.bin"), 100000u);

    TP2PExchange exchange({.Uid = "sender-uid"}, {.Uid = "receiver-uid"}, offer, target, true);
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
    EXPECT_EQ(Sha256Hex(target / "big.bin"), Sha256Hex(temp.Path() / "source" / "big.bin"));
    // A resumed file is continued under its own name; a numbered copy would mean that the receiver
    // had started afresh.
    EXPECT_FALSE(fs::exists(target / "big(1).bin"));
    const auto files = exchange.ReceiverEvents().Files();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().Position, 100000);  // only the rest was sent
}

// What the receiver refuses for the size the user accepted, its size limit or its free space
// ends with that reason, which its peer is to learn, before a byte is written; a broken stream is
// a lost connection.
TEST(P2PFileProtocol, ASenderCannotWriteMoreThanItOffered) {
    struct Case {
        const char* Name;
        std::int64_t OfferedSize;  // as the receiver accepted it
        std::int64_t AnnouncedSize;
        std::int32_t SegmentLength;
        std::int64_t Limit;
        int Text;
        std::int64_t ReasonLimit;  // the limit the reason names
    };
    // Each row passes the checks before the one it aims at. In the third the offer and the
    // announcement agree on 2^60 and no limit is set, so only the disk can refuse. In the fourth
    // 1000 bytes are within both the offer and the limit of 1500, so the fault appears only when a
    // segment of 2000 arrives.
    const Case cases[] = {
        {"size beyond the offer", 1000, 209715200, 2000, 0, P2PFileText::SizeOverLimit, 1000},
        {"size beyond the service's limit", 2000, 2000, 2000, 1500, P2PFileText::SizeOverLimit,
         1500},
        {"size beyond the free space", std::int64_t(1) << 60, std::int64_t(1) << 60, 2000, 0,
         P2PFileText::NoDiskSpace, 0},
        {"segment beyond the announced size", 1000, 1000, 2000, 1500, P2PFileText::ConnectionLost,
         0},
        {"negative segment", 1000, 1000, -5, 1500, P2PFileText::ConnectionLost, 0},
    };
    for (const Case& c : cases) {
        TTempFolder temp;
        WriteFile(temp.Path() / "source" / "f.bin", PatternBytes(1000, 3));
        auto offer = OfferOf({temp.Path() / "source" / "f.bin"});
        // Only the offer is altered, the file on disk stays at 1000 bytes. This is the size the
        // receiver takes as accepted, and in the first row it is also the limit that the reason
        // names: 1000, not the 209715200 announced.
        offer[0].Size = c.OfferedSize;
        const fs::path target = temp.Path() / "target";
        fs::create_directories(target);
        TListeningReceiver receiver(offer, target, false, c.Limit);
        TRawPeer sender(receiver.Port, receiver.Job->WorkId());
        sender.Write("READY", 0, -1, -1, "", "");
        sender.Read();
        sender.Write("SEND", 0, 0, c.AnnouncedSize, offer[0].Crc, "F");
        // The length is clamped for the pattern alone: -5 still goes into the prefix, but no data
        // follows it.
        sender.Segment(c.SegmentLength, PatternBytes(std::max(c.SegmentLength, 0), 4));
        const auto end = receiver.Events->WaitEnd(30s);
        ASSERT_TRUE(end) << c.Name;
        EXPECT_FALSE(end->Success) << c.Name;
        EXPECT_EQ(end->TextId, c.Text) << c.Name;
        // A refusal by the receiver and a broken stream both end without success; this flag tells
        // them apart and has to agree with the text id.
        EXPECT_EQ(receiver.Job->IsRefusedHere(), P2PFileText::IsRefusal(c.Text)) << c.Name;
        EXPECT_EQ(receiver.Job->ErrorLimit(), c.ReasonLimit) << c.Name;
        const fs::path written = target / "f.bin";
        // A file that was created but left empty passes as well as a missing one; what counts is
        // that no byte reached it.
        EXPECT_EQ(fs::exists(written) ? fs::file_size(written) : 0u, 0u) << c.Name;
    }
}

// Three local files stand for the three outcomes of a resume: a whole one is skipped, a true
// beginning of 30000 out of 90000 bytes is continued, and one with equal size but other content is
// left alone while the new file gets a free name.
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
    // Entries are handled in the order of the offer, so the first command belongs to same.bin.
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

TEST(P2PFileProtocol, ResumeWritesAtTheCalledOffsetWhenTheFileGrewMeanwhile) {
    TTempFolder temp;
    const std::string content = PatternBytes(80000, 8);
    WriteFile(temp.Path() / "source" / "grow.bin", content);
    const auto offer = OfferOf({temp.Path() / "source" / "grow.bin"});
    const fs::path target = temp.Path() / "target";
    WriteFile(target / "grow.bin", content.substr(0, 30000));
    TListeningReceiver receiver(offer, target, true);
    TRawPeer sender(receiver.Port, receiver.Job->WorkId());
    sender.Write("READY", 0, -1, -1, "", "");
    ASSERT_EQ(sender.Read().Position, 30000);
    // Another writer adds to the file between the CALL and the data.
    std::ofstream(target / "grow.bin", std::ios::binary | std::ios::app) << PatternBytes(5000, 9);
    // The answer starts at the 30000 that was called, although the local file now has 35000 bytes.
    sender.Write("SEND", 0, 30000, 80000, offer[0].Crc, "F");
    // The 50000 bytes run from 30000 to 80000 and cover the 5000 foreign ones. Appending them
    // instead would end at 85000 with the foreign bytes in the middle, and the hash below would
    // differ.
    sender.Segment(50000, content.substr(30000));
    EXPECT_EQ(sender.Read().Command, "END");
    const auto end = receiver.Events->WaitEnd(30s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->Success);
    EXPECT_EQ(Sha256Hex(target / "grow.bin"), Sha256Hex(temp.Path() / "source" / "grow.bin"));
}

// A SEND that does not answer the CALL it follows is refused before a byte is written: a
// position the receiver did not ask for would overwrite what it has.
TEST(P2PFileProtocol, ASendThatDoesNotAnswerTheCallIsRefused) {
    struct Case {
        const char* Name;
        bool Resume;
        std::int64_t Index, Position;
    };
    // In each row a single value is off. The last one names entry 1 while entry 0 was called, and
    // as both files have the same content, size and checksum, only the index can give it away.
    const Case cases[] = {
        {"a position without resume", false, 0, 1},
        {"another position than the one called", true, 0, 10},
        {"another entry than the one called", false, 1, 0},
    };
    for (const Case& c : cases) {
        TTempFolder temp;
        const std::string content = PatternBytes(8000, 12);
        WriteFile(temp.Path() / "source" / "a.bin", content);
        WriteFile(temp.Path() / "source" / "b.bin", content);
        const auto offer =
            OfferOf({temp.Path() / "source" / "a.bin", temp.Path() / "source" / "b.bin"});
        const fs::path target = temp.Path() / "target";
        const std::string had = PatternBytes(3000, 13);
        WriteFile(target / "a.bin", had);
        TListeningReceiver receiver(offer, target, c.Resume);
        TRawPeer sender(receiver.Port, receiver.Job->WorkId());
        sender.Write("READY", 0, -1, -1, "", "");
        // The 3000 bytes already present count only with resume; without it the call starts at 0
        // because the file is to get a new name.
        ASSERT_EQ(sender.Read().Position, c.Resume ? 3000 : 0) << c.Name;
        sender.Write("SEND", c.Index, c.Position, 8000, offer[0].Crc, "F");
        // The segment is cut to fit the position it claims, for example 7990 bytes from position
        // 10, so that its length gives no other ground for a refusal.
        sender.Segment(static_cast<std::int32_t>(8000 - c.Position), content.substr(c.Position));
        EXPECT_TRUE(sender.ClosesWithoutMore()) << c.Name;
        const auto end = receiver.Events->WaitEnd(30s);
        ASSERT_TRUE(end) << c.Name;
        EXPECT_FALSE(end->Success) << c.Name;
        // The expected hash is taken from the file as it is now, so this comparison only shows
        // that no second file appeared. That a.bin itself is unchanged is checked by the byte
        // comparison that follows.
        EXPECT_EQ(TreeDigest(target),
                  (std::map<std::string, std::string>{{"a.bin", Sha256Hex(target / "a.bin")}}))
            << c.Name;
        std::ifstream kept(target / "a.bin", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), had) << c.Name;
    }
}

// The sender's file changed after the offer: it answers the resume CALL from 0 with its new
// size and checksum, and the receiver writes the new content beside the part it already had.
TEST(P2PFileProtocol, AFileChangedSinceTheOfferArrivesWholeBesideTheOldPart) {
    TTempFolder temp;
    const fs::path source = temp.Path() / "source" / "changed.bin";
    const std::string original = PatternBytes(5000, 31);
    WriteFile(source, original);
    const auto offer = OfferOf({source});
    // Rewritten after the offer was made, so the offer still carries 5000 bytes and the old
    // checksum. Continuing at 3000 would join 3000 old bytes to the last 1500 new ones, a file
    // that neither side ever had.
    WriteFile(source, PatternBytes(4500, 32));
    const fs::path target = temp.Path() / "target";
    WriteFile(target / "changed.bin", original.substr(0, 3000));

    TP2PExchange exchange({.Uid = "s"}, {.Uid = "r"}, offer, target, true);
    ASSERT_TRUE(exchange.Run(60s));
    EXPECT_TRUE(exchange.ReceiverEvents().End()->Success);
    EXPECT_EQ(Sha256Hex(target / "changed(1).bin"), Sha256Hex(source));
    EXPECT_EQ(fs::file_size(target / "changed(1).bin"), 4500u);
    EXPECT_EQ(fs::file_size(target / "changed.bin"), 3000u);
}

TEST(P2PFileProtocol, TheSenderSendsExactlyTheBytesItAnnounced) {
    // The sender must still be blocked with most of the file unread when the test changes it. With
    // a smaller file everything could already be in the socket buffers, and the change would go
    // unnoticed. Being constexpr, the value can be read in the lambdas below without a capture.
    constexpr std::int64_t Size = 16 << 20;  // far beyond what the sockets buffer
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Change;
        bool Whole;  // the announced bytes all arrive and nothing follows them
    };
    const Case cases[] = {
        {"file grows while sent",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << PatternBytes(100000, 6);
         },
         true},
        {"file shrinks while sent", [](const fs::path& file) { fs::resize_file(file, Size / 2); },
         false},
    };
    for (const Case& c : cases) {
        TTempFolder temp;
        const fs::path file = temp.Path() / "live.bin";
        const std::string content = PatternBytes(Size, 5);
        WriteFile(file, content);
        const auto offer = OfferOf({file});
        TP2PFileModule module;
        TP2PFileSettings settings = TestSettings("sender-uid");
        // Without pacing, the full socket is what holds the sender back.
        settings.Pacing = TP2PFilePacing::Off();
        auto events = std::make_shared<TRecorder>();
        auto job = TP2PFileWorkInfo::Create(
            module, {.IsSendRole = true, .PeerUid = "receiver-uid", .Files = offer}, settings,
            events);
        TRawPeer receiver(module.OpenListenerFor(job, settings), job->WorkId(), "receiver-uid",
                          "sender-uid");
        // The peer plays the receiver here, so it speaks first with a CALL for the whole file from
        // position 0.
        receiver.Write("CALL", 0, 0, Size, offer[0].Crc, "F");
        const TP2PFileHeader send = receiver.Read();
        ASSERT_EQ(send.Command, "SEND") << c.Name;
        ASSERT_EQ(send.FileSize, Size) << c.Name;
        // The SEND header has been read, so the size is already promised, while the segment data
        // is still to be fetched. This is the only point at which the change tests what the sender
        // does with a promise it has made.
        c.Change(file);
        const std::string data = receiver.ReadSegments(Size);
        if (c.Whole) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 16 MiB.
            EXPECT_TRUE(data == content) << c.Name;
            // The sender counts the transfer as done once the receiver confirms it. If the 100000
            // appended bytes had been sent too, the check for a silent close would meet one of
            // them and fail.
            receiver.Write("END", 0, -1, -1, "", "");
            EXPECT_TRUE(receiver.ClosesWithoutMore()) << c.Name;
            ASSERT_TRUE(events->WaitEnd(30s)) << c.Name;
            EXPECT_TRUE(events->End()->Success) << c.Name;
        } else {
            // Half of the file is gone, so the sender cannot keep its promise and has to end the
            // connection short of it, not fill up the missing part.
            EXPECT_LT(static_cast<std::int64_t>(data.size()), Size) << c.Name;
            ASSERT_TRUE(events->WaitEnd(30s)) << c.Name;
            EXPECT_FALSE(events->End()->Success) << c.Name;
        }
        job->Destroy();
    }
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
    // Both "doc.txt" and "doc(1).txt" are taken, so the search goes on to 2.
    EXPECT_EQ(Sha256Hex(target / "doc(2).txt"), Sha256Hex(temp.Path() / "source" / "doc.txt"));
    EXPECT_EQ(fs::file_size(target / "doc.txt"), 3u);
}

TEST(P2PFileProtocol, HostileFolderAndFileNamesStayInsideTheTarget) {
    TTempFolder temp;
    const fs::path source = temp.Path() / "source";
    WriteFile(source / "a.bin", PatternBytes(5000, 21));
    WriteFile(source / "b.txt", "b");
    // The target lies two levels below the temporary folder, so that a path climbing one or two
    // levels lands in a folder that is inspected at the end.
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
    // Directory iteration has no fixed order, and the comparison needs one.
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"deep", "source"}));
    // Only "target" may be in here; a file one level up would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "deep"), {}), 1);
}

TEST(P2PFileProtocol, AnEntryWithoutAUsableFileNameFailsTheTransfer) {
    using namespace std::string_literals;
    // With "a" on disk, a NUL name cut at the NUL found every "(n)" taken and spun for ever.
    for (const std::string& name : {"x\\.."s, "a\0b.bin"s}) {
        TTempFolder temp;
        WriteFile(temp.Path() / "source" / "a.bin", "abc");
        const fs::path target = temp.Path() / "target";
        // Stands in the way under the name that "a\0b.bin" would have for any call that stops at
        // the NUL.
        WriteFile(target / "a", "present");
        TP2PExchange exchange(
            {.Uid = "s"}, {.Uid = "r"}, OfferOf({temp.Path() / "source" / "a.bin"}), target, false,
            [name](TP2PFileDataDetailInfoFileArr& files) { files[0].Name = name; });
        // The bounded wait is itself a check: a search for a free name that does not end would
        // fail here.
        ASSERT_TRUE(exchange.Run(60s)) << name;
        EXPECT_FALSE(exchange.ReceiverEvents().End()->Success) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(target), {}), 1) << name;
    }
}

TEST(P2PFileProtocol, TwoTransfersAtOnceThroughOneListener) {
    TTempFolder temp;
    TP2PFileModule senderModule;
    const TP2PFileSettings senderSettings = TestSettings("sender-uid");
    // The listener is opened before any job exists. Both sending jobs then get this same port
    // back, so an incoming connection can only be told apart by what its header says.
    const int port = senderModule.ActiveServerP2PFile(true, senderSettings);
    ASSERT_GT(port, 0);
    struct Side {
        fs::path Source, Target;
        TP2PFileModule Module;
        std::shared_ptr<TRecorder> SenderEvents = std::make_shared<TRecorder>();
        std::shared_ptr<TRecorder> ReceiverEvents = std::make_shared<TRecorder>();
        TP2PFileWorkPtr Sending, Receiving;
    };
    // Declared after senderModule, so the jobs' handles held here are released before the module
    // they were created with.
    Side sides[2];
    for (int i = 0; i < 2; ++i) {
        Side& side = sides[i];
        const std::string uid = "receiver-" + std::to_string(i);
        side.Source = temp.Path() / ("source" + std::to_string(i));
        side.Target = temp.Path() / ("target" + std::to_string(i));
        // The sides differ in size, 400000 against 400001 bytes, and in pattern seed, so data
        // delivered to the wrong job would show in the digests.
        WriteFile(side.Source / "f.bin", PatternBytes(400000 + i, 30 + i));
        WriteFile(side.Source / "d" / "g.bin", PatternBytes(1000, 40 + i));
        fs::create_directories(side.Target);
        const auto offer = OfferOf({side.Source / "f.bin", side.Source / "d"});
        side.Sending = TP2PFileWorkInfo::Create(
            senderModule, {.IsSendRole = true, .PeerUid = uid, .Files = offer}, senderSettings,
            side.SenderEvents);
        // The uid differs per side while the sender's is shared, and each receiver takes over the
        // work id of its own sending job.
        ASSERT_EQ(senderModule.OpenListenerFor(side.Sending, senderSettings), port);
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
    // Both connections are started before the first wait; waiting inside this loop would run the
    // transfers one after the other.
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
    // Jobs are destroyed only after both sides have ended, so that tidying up one cannot disturb
    // the other on the shared listener.
    for (Side& side : sides) {
        side.Receiving->Destroy();
        side.Sending->Destroy();
    }
}

}  // namespace
