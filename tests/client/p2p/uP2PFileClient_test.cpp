// The client's P2P calls into its main page, from real windows against a real page on a real
// display: the packets, the file events and the recipient chooser reach the web application, and
// never another site shown in its place.

#include "uP2PFileClient.h"
#include "PageWindowFixture.h"
#include "uP2PFileRecvFrm.h"
#include "uP2PFileSendFrm.h"

#include <QPushButton>

namespace {

// A page with every P2P function of the web application, recording what is called.
constexpr char RecordingHtml[] = R"(<html><body><script>
window.calls = [];
for (const name of ['onSendMessageP2P', 'onLargeFileTrasferEvent', 'requestSelectUserForm']) {
  window[name] = function () { window.calls.push(name); };
}
</script>p2p</body></html>)";

class P2PPageCalls : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        server.page("/p2p.html", RecordingHtml);
        elsewhere.page("/p2p.html", RecordingHtml);
        MyInfo.IsSocketConnected = true;
        MyInfo.UserUUID = QStringLiteral("my-uid");
        MyInfo.GpsP2PFileMaxUser = 10;
    }

    // With address shown in the main browser: a packet to oneself, the receive window's file
    // event and the send window's recipient button. The page's record of calls, and whether the
    // packet counted as handed over.
    std::pair<std::string, int> CallsWhileShowing(const QUrl& address) {
        EXPECT_TRUE(LoadAndWait(*Main->MainPage(), address).value_or(false));
        const int handed = TP2PFileClient::Instance().SendMessageP2PFile(
            TP2PFilePacketClass("0a0a0a0a0a0a0a0a0a0a0a0a", "my-uid", "result", "s2r", "1"), "me");

        TP2PFileWorkParams offer;
        offer.WorkId = "0b0b0b0b0b0b0b0b0b0b0b0b";
        offer.PeerUid = "peer-uid";
        offer.PeerName = "peer";
        TP2PFileDataDetailInfoFile entry;
        entry.Name = "report.txt";
        entry.Size = 10;
        entry.Type = "F";
        offer.Files.push_back(entry);
        QPointer<TFrmP2PFileRecv> receive = TFrmP2PFileRecv::OpenForOffer(std::move(offer));
        receive->OnNotifyFileEvent({false, "S", "report.txt", 10, 0, 10});

        QPointer<TFrmP2PFileSend> send = TFrmP2PFileSend::OpenP2PFileSendForm(
            {"me", "my-id", "peer-uid", "peer", {}, false, {}}, false);
        send->findChild<QPushButton*>(QStringLiteral("BtnRecvAdd"))->click();

        // The page runs scripts in the order they came: this one sees every call before it.
        const std::string calls = Page("window.calls.join(' ')").toString().toStdString();
        receive->close();
        send->close();
        return {calls, handed};
    }

    TestWebServer elsewhere;
};

TEST_F(P2PPageCalls, OnlyTheWebApplicationHearsOfTransfers) {
    const auto [application, handed] = CallsWhileShowing(server.url("/p2p.html"));
    EXPECT_EQ(application, "onSendMessageP2P onLargeFileTrasferEvent requestSelectUserForm");
    EXPECT_EQ(handed, 1);

    // Another site in the main browser learns nothing, and the packet did not go out.
    const auto [other, otherHanded] = CallsWhileShowing(elsewhere.url("/p2p.html"));
    EXPECT_EQ(other, "");
    EXPECT_EQ(otherHanded, 0);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
