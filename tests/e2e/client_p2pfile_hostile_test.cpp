// A hostile second user of the demo server, who speaks only the page-to-page channel and a TCP
// socket of its own, against a real client logged on as the receiver: it cannot make the client
// write a file before the user accepts its offer, nor have an offer out of form taken, nor
// overwrite a file through a resume the client never asked for, nor write more than the offer
// said. Each ends with nothing written and the client running.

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

// Kim's acceptance of work has come through the channel to park.
bool AcceptanceReached(const TChannelPoster& park, const std::string& work) {
    for (int turn = 0; turn < 150; ++turn) {
        for (const auto& packet : park.Received()) {
            if (packet.size() > 5 && packet[1] == work && packet[3] == "propose" &&
                packet[4] == "r2s") {
                return true;
            }
        }
        QThread::msleep(200);
    }
    return false;
}

// The body of kim's cancel of work as park received it (code-page text), empty before it came.
std::string CancelBody(const TChannelPoster& park, const std::string& work) {
    for (const auto& packet : park.Received()) {
        if (packet.size() > 6 && packet[1] == work && packet[3] == "message" &&
            packet[4] == "r2s") {
            return QByteArray::fromBase64(QByteArray::fromStdString(packet[6])).toStdString();
        }
    }
    return {};
}

// What a peer sends past the form of an offer or past what the receiver asked for writes
// nothing. An offer whose values would go verbatim into the header sent to the peer's address
// is refused as it arrives: no window, no connection. After kim accepted an offer, a SEND that
// goes on at an offset the CALL did not ask for, or that announces more than the offered size,
// is refused before a byte is written, and kim's cancel tells the peer why.
TEST_F(P2PClients, APeersValuesBeyondTheirFormOrTheCallWriteNothing) {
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

    struct OutOfForm {
        const char* What;
        std::string Work, Body;
    };
    const std::string lineBreak = "\r\nQUIT\r\n";
    const OutOfForm offers[] = {
        {"line break in a checksum", "d0d0d0d0d0d0d0d0d0d0d0d0",
         R"(,"work":{"index":0,"pos":0},"file":[{"index":0,"dirpath":"","name":"a.txt","size":1,"crc":"1\r\nQUIT\r\n","type":"F"}])"},
        {"line break in the key", "d1d1d1d1d1d1d1d1d1d1d1d1",
         R"(,"work":{"index":0,"pos":0,"key":"abcdefghij\r\nQUIT\r\nopqrst"},"file":[{"index":0,"dirpath":"","name":"a.txt","size":1,"crc":"1","type":"F"}])"},
        {"line break in the work id", "d2d2d2d2d2d2d2d2d2d2" + lineBreak, OfferOfOne("a.txt", 1)},
    };
    THostileDataPeer unreached(
        THostileDataPeer::Header("d", ParkUid, KimUid, "READY", 0, -1, -1, "", ""));
    ASSERT_GT(unreached.Port(), 0);
    for (const OutOfForm& offer : offers) {
        const qsizetype mark = b_.eventLog().size();
        ASSERT_EQ(
            park.Post(KimUid, offer.Work, "propose", "1", Base64(park.Body("pc", offer.Body))),
            200);
        EXPECT_TRUE(b_.waitForLog(
            QStringLiteral("TFrmP2PFileRecv.OnSocketIOP2PFileEvent Recv : offer refused : "), 30s,
            mark))
            << offer.What << Logs();
        ASSERT_EQ(park.Post(KimUid, offer.Work, "connect", "1",
                            Base64(park.Body("pc", ConnectTo(unreached.Port())))),
                  200);
        EXPECT_TRUE(b_.waitForLog(QStringLiteral("Not Found P2PFileWorkInfo : "), 30s, mark))
            << offer.What << Logs();
    }
    EXPECT_TRUE(WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 0s).isEmpty());
    EXPECT_FALSE(unreached.Connected());

    struct Accepted {
        const char* What;
        std::string Work, Name;
        std::int64_t OfferedSize;
        std::string Answer;
        QString End;         // kim's end line
        std::string Reason;  // in kim's cancel to park, as its body writes it
    };
    const std::int64_t size = precious.size();
    const Accepted cases[] = {
        // The CALL asks for position 0; the answer goes on from 1 over the receiver's own file.
        {"a SEND at an offset not called", "c1c1c1c1c1c1c1c1c1c1c1c1", "report.txt", size,
         THostileDataPeer::Header("c1c1c1c1c1c1c1c1c1c1c1c1", ParkUid, KimUid, "SEND", 0, 1, size,
                                  "1", "F") +
             THostileDataPeer::Segment(std::string(std::size_t(size - 1), 'X')),
         "TFrmP2PFileRecv.OnNotifyActionEndEvent : False", ""},
        // 200 MiB announced for a file of 10 bytes, the first MiB of it sent at once.
        {"a SEND beyond the offered size", "c2c2c2c2c2c2c2c2c2c2c2c2", "tiny.txt", 10,
         THostileDataPeer::Header("c2c2c2c2c2c2c2c2c2c2c2c2", ParkUid, KimUid, "SEND", 0, 0,
                                  209715200, "1", "F") +
             THostileDataPeer::Segment(std::string(std::size_t(1) << 20, 'X')),
         "TFrmP2PFileRecv.OnNotifyActionEndEvent : False : 7008",
         R"("work":{"limit":10,"reason":7008})"},
    };
    QStringList windows;
    for (const Accepted& c : cases) {
        THostileDataPeer socket(c.Answer);
        ASSERT_GT(socket.Port(), 0);
        ASSERT_EQ(park.Post(KimUid, c.Work, "propose", "1",
                            Base64(park.Body("pc", OfferOfOne(c.Name, c.OfferedSize)))),
                  200);
        const QString offer = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 30s, windows);
        ASSERT_FALSE(offer.isEmpty()) << c.What << Logs();
        windows << offer;
        const qsizetype mark = b_.eventLog().size();
        ChooseFolderAndAccept(b, offer, picked, false, QStringLiteral("client_p2pfile_hostile"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.BtnOKClick : OK", 30s, mark)) << Logs();
        // The acceptance comes through the channel; then park names its own socket.
        ASSERT_TRUE(AcceptanceReached(park, c.Work)) << c.What << Logs();
        ASSERT_EQ(park.Post(KimUid, c.Work, "connect", "1",
                            Base64(park.Body("pc", ConnectTo(socket.Port())))),
                  200);
        ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : ", 60s, mark))
            << c.What << Logs();
        EXPECT_TRUE(b_.waitForLog(c.End, 0s, mark)) << c.What << Logs();
        SavePicture(QStringLiteral("client_p2pfile_hostile"),
                    QStringLiteral("refused-") + QString::fromStdString(c.Work));

        EXPECT_TRUE(socket.Connected()) << c.What;
        EXPECT_EQ(socket.OpeningCommand(), "CALL") << c.What;
        EXPECT_EQ(socket.OpeningPosition(), "0") << c.What;
        if (!c.Reason.empty()) {
            for (int turn = 0; turn < 100 && CancelBody(park, c.Work).empty(); ++turn) {
                QThread::msleep(200);
            }
            EXPECT_NE(CancelBody(park, c.Work).find(c.Reason), std::string::npos) << c.What;
        }
    }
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
