// A hostile second user of the demo server, who speaks only the page-to-page channel and a TCP
// socket of its own, against a real client logged on as the receiver: it cannot make the client
// write a file before the user accepts its offer, nor overwrite a file through a resume the
// client never asked for. Each ends with nothing written and the client running.

#include "LoginFormForTest.h"
#include "P2PClients.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

namespace {

using namespace p2pe2e;

const std::string KimUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0002";
const std::string ParkUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0003";

// One file offered at the top, as a client of ours offers it.
std::string OfferOfOne(const std::string& name, std::int64_t size) {
    return R"(,"work":{"index":0,"pos":0},"file":[{"index":0,"dirpath":"","name":")" + name +
           R"(","size":)" + std::to_string(size) + R"(,"crc":"1","type":"F"}])";
}

// The "connect" body that names the hostile socket.
std::string ConnectTo(int port) {
    return R"(,"ip":{"private":["127.0.0.1","","","",""],"public":"","port":)" +
           std::to_string(port) + "}";
}

// Every file below the sandbox named name.
QStringList FilesNamed(const ClientSandbox& sandbox, const QString& name) {
    QStringList found;
    QDirIterator it(sandbox.path(""), {name}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

TEST_F(P2PClients, AnOfferMovesNothingBeforeTheReceiverAccepts) {
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    TChannelPoster park(server_->port(), "park", "park1234", ParkUid);
    ASSERT_TRUE(park.WaitUntilOnline(KimUid));
    const std::string work = "c0c0c0c0c0c0c0c0c0c0c0c0";
    const std::string data = "planted by the sender";
    THostileDataPeer socket(THostileDataPeer::Header(work, ParkUid, KimUid, "SEND", 0, 0,
                                                     std::int64_t(data.size()), "1", "F") +
                            THostileDataPeer::Segment(data));
    ASSERT_GT(socket.Port(), 0);

    ASSERT_EQ(park.Post(KimUid, work, "propose", "1",
                        Base64(park.Body("pc", OfferOfOne("planted.txt", data.size())))),
              200);
    const QString offer = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(offer.isEmpty()) << Logs();
    // At once, with nobody at the receive window: where to connect, and every result.
    const qsizetype mark = b_.eventLog().size();
    ASSERT_EQ(
        park.Post(KimUid, work, "connect", "1", Base64(park.Body("pc", ConnectTo(socket.Port())))),
        200);
    for (const char* status : {"0", "3", "1"}) {
        ASSERT_EQ(park.Post(KimUid, work, "result", status, Base64(park.Body("pc"))), 200);
    }
    for (const char* status : {"1", "0", "3"}) {
        EXPECT_TRUE(
            b_.waitForLog(QString::fromStdString("Not Accepted P2PFileWorkInfo : " + work + ", " +
                                                 ParkUid + ", result, s2r, " + status),
                          30s, mark))
            << status << Logs();
    }
    EXPECT_TRUE(b_.waitForLog(QString::fromStdString("Not Accepted P2PFileWorkInfo : " + work +
                                                     ", " + ParkUid + ", connect, s2r, 1"),
                              0s, mark));
    SavePicture(QStringLiteral("client_p2pfile_hostile"), QStringLiteral("offer-not-accepted"));

    EXPECT_FALSE(socket.Connected());
    EXPECT_EQ(FilesNamed(b_, "planted.txt"), QStringList());
    EXPECT_TRUE(b.running());
    // The offer still waits for the user.
    EXPECT_FALSE(WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 0s).isEmpty());
    b.terminate();
    const auto end = b.wait(60s);
    EXPECT_TRUE(end && *end != -1);
}

TEST_F(P2PClients, ASendAtAnOffsetTheReceiverDidNotAskForOverwritesNothing) {
    const QString picked = b_.path("picked");
    QDir().mkpath(picked);
    const QByteArray precious = "the receiver's own report";
    {
        QFile file(picked + "/report.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    TChannelPoster park(server_->port(), "park", "park1234", ParkUid);
    ASSERT_TRUE(park.WaitUntilOnline(KimUid));
    // Park's page is online too, so kim's acceptance can reach it.
    park.StayOnline();
    const std::string work = "c1c1c1c1c1c1c1c1c1c1c1c1";
    const std::int64_t size = precious.size();
    const std::string tail(std::size_t(size - 1), 'X');
    // The CALL asks for position 0; the answer goes on from 1 over the receiver's own file.
    THostileDataPeer socket(
        THostileDataPeer::Header(work, ParkUid, KimUid, "SEND", 0, 1, size, "1", "F") +
        THostileDataPeer::Segment(tail));
    ASSERT_GT(socket.Port(), 0);

    ASSERT_EQ(park.Post(KimUid, work, "propose", "1",
                        Base64(park.Body("pc", OfferOfOne("report.txt", size)))),
              200);
    const QString offer = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(offer.isEmpty()) << Logs();
    const qsizetype mark = b_.eventLog().size();
    ChooseFolderAndAccept(b, offer, picked, false, QStringLiteral("client_p2pfile_hostile"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.BtnOKClick : OK", 30s, mark)) << Logs();
    // The acceptance comes through the channel; then park names its own socket.
    bool accepted = false;
    for (int turn = 0; turn < 150 && !accepted; ++turn) {
        for (const auto& packet : park.Received()) {
            accepted = accepted || (packet.size() > 5 && packet[1] == work &&
                                    packet[3] == "propose" && packet[4] == "r2s");
        }
        QThread::msleep(200);
    }
    ASSERT_TRUE(accepted) << Logs();
    ASSERT_EQ(
        park.Post(KimUid, work, "connect", "1", Base64(park.Body("pc", ConnectTo(socket.Port())))),
        200);
    ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : ", 60s, mark)) << Logs();
    EXPECT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : False", 0s, mark));
    SavePicture(QStringLiteral("client_p2pfile_hostile"), QStringLiteral("resume-refused"));

    EXPECT_TRUE(socket.Connected());
    EXPECT_EQ(socket.OpeningCommand(), "CALL");
    EXPECT_EQ(socket.OpeningPosition(), "0");
    QFile kept(picked + "/report.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), precious);
    EXPECT_EQ(QDir(picked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"report.txt"});
    EXPECT_TRUE(b.running());
    b.terminate();
    const auto end = b.wait(60s);
    EXPECT_TRUE(end && *end != -1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
