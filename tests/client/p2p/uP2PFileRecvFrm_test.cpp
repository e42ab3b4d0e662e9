// The receive window's folder is the client's last save folder, the one the downloads and the
// save dialogs use: an offer proposes it, accepting makes the window's folder the last one, and a
// folder that is gone gives way to the received-files folder.

#include "uP2PFileRecvFrm.h"
#include "PageWindowFixture.h"

namespace {

class P2PReceiveFolder : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        // Packets go to oneself, so an acceptance is handed to the page.
        MyInfo.IsSocketConnected = true;
        MyInfo.UserUUID = QStringLiteral("my-uid");
        MyInfo.IsDirectFileDownload = false;
    }

    static TFrmP2PFileRecv* Offer() {
        TP2PFileWorkParams offer;
        offer.WorkId = "0c0c0c0c0c0c0c0c0c0c0c0c";
        offer.PeerUid = "my-uid";
        offer.PeerName = "peer";
        TP2PFileDataDetailInfoFile entry;
        entry.Name = "report.txt";
        entry.Size = 10;
        entry.Type = "F";
        offer.Files.push_back(entry);
        return TFrmP2PFileRecv::OpenForOffer(std::move(offer));
    }
};

TEST_F(P2PReceiveFolder, TheOfferUsesAndSetsTheClientsLastSaveFolder) {
    TDownloadHost& downloads = *ChromiumInfo->Downloads();
    const QString saved = path("saved");
    const QString later = path("later");
    QDir().mkpath(saved);
    QDir().mkpath(later);

    // A download went to saved: the offer proposes that folder.
    downloads.SetLastSaveFolder(saved);
    QPointer<TFrmP2PFileRecv> first = Offer();
    EXPECT_EQ(first->TargetFolder().toStdString(), saved.toStdString());
    // A save went elsewhere meanwhile; accepting the offer makes its folder the last one.
    downloads.SetLastSaveFolder(later);
    first->BtnOKClick();
    EXPECT_EQ(downloads.LastSaveFolder().toStdString(), saved.toStdString());

    // The last folder is gone: the received-files folder stands in and becomes the last one.
    QDir(saved).removeRecursively();
    QPointer<TFrmP2PFileRecv> second = Offer();
    EXPECT_EQ(second->TargetFolder().toStdString(), MyInfo.ReceivedFileFolder.toStdString());
    EXPECT_EQ(downloads.LastSaveFolder().toStdString(), MyInfo.ReceivedFileFolder.toStdString());
    first->close();
    second->close();
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
