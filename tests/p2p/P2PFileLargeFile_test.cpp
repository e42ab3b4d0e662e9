// A file beyond one segment's 2147483647 bytes. Labelled "slow" (the test script runs it apart
// from the quick suites): it writes about 3 GiB to the temporary folder.

#include "P2PTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace p2ptest;
using namespace std::chrono_literals;

TEST(P2PFileLargeFile, ASparseFileBeyondOneSegmentArrivesWhole) {
    TTempFolder temp;
    const fs::path source = temp.Path() / "large.bin";
    const std::uintmax_t size = 3ull << 30;
    {
        std::ofstream out(source, std::ios::binary);
        // The middle mark straddles the segment border: the first segment covers bytes 0 to
        // 2147483646, so it ends with the "m" and "ark" opens the second, which carries the
        // remaining 1073741825 bytes. A byte lost or doubled at the border changes the hash.
        for (const std::uintmax_t at : {std::uintmax_t{0}, std::uintmax_t{2147483646}, size - 4}) {
            out.seekp(static_cast<std::streamoff>(at));
            out << "mark";
        }
    }
    fs::resize_file(source, size);
    const fs::path target = temp.Path() / "target";
    fs::create_directories(target);

    TP2PFileSettings senderSettings = TestSettings("s"), receiverSettings = TestSettings("r");
    // Both sides get the largest length a signed 32-bit prefix can hold, so the file of 3221225472
    // bytes needs a second segment.
    senderSettings.MaxSegmentLength = receiverSettings.MaxSegmentLength = 2147483647;
    TP2PFileModule senderModule, receiverModule;
    auto senderEvents = std::make_shared<TRecorder>();
    auto receiverEvents = std::make_shared<TRecorder>();
    // The offer is made only after the stream's block has closed and the file has its full size,
    // since it describes the file as it is on disk.
    const auto offer = OfferOf({source});
    auto sending =
        TP2PFileWorkInfo::Create(senderModule, {.IsSendRole = true, .PeerUid = "r", .Files = offer},
                                 senderSettings, senderEvents);
    auto receiving = TP2PFileWorkInfo::Create(receiverModule,
                                              {.WorkId = sending->WorkId(),
                                               .PeerUid = "s",
                                               .Files = AsReceived(offer),
                                               .TargetFolder = target},
                                              receiverSettings, receiverEvents);
    TP2PFileDataDetailInfoIP ip;
    ip.Private[0] = "127.0.0.1";
    ip.Port = senderModule.OpenListenerFor(sending, senderSettings);
    receiving->ConnectToAddresses(ip, {});
    // The long wait covers the whole transfer; once the receiver has ended, the sender has little
    // left to do and gets a minute.
    ASSERT_TRUE(receiverEvents->WaitEnd(1800s));
    ASSERT_TRUE(senderEvents->WaitEnd(60s));
    EXPECT_TRUE(receiverEvents->End()->Success);
    EXPECT_EQ(fs::file_size(target / "large.bin"), size);
    EXPECT_EQ(Sha256Hex(target / "large.bin"), Sha256Hex(source));
    receiving->Destroy();
    sending->Destroy();
}

}  // namespace
