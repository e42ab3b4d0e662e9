// Two real clients on one display log on to the demo server as two users; the first offers a
// folder to the second through the page's "send files to ..." action and its send window, the
// second accepts in its receive window, and every file arrives byte for byte. Packets no client
// of ours sends, posted to the page-to-page channel, are dropped by the receiving client.

#include "LoginFormForTest.h"
#include "P2PClients.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QThread>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

namespace {

using namespace p2pe2e;

struct TRoute {
    const char* Name;
    const char* SenderId;
    const char* SenderPassword;
    const char* ReceiverId;
    const char* ReceiverPassword;
    int TabsToSendAction;  // from the path box to the receiver's "send files to" button
    qint64 LargeFile;
    bool ThroughRelay;
};

void PrintTo(const TRoute& route, std::ostream* out) {
    *out << route.Name;
}

class P2PFileTransfer : public P2PClients, public testing::WithParamInterface<TRoute> {};

TEST_P(P2PFileTransfer, AFolderOfferedThroughThePageArrivesWholeInTheReceiversFolder) {
    const TRoute& route = GetParam();
    const QString pictures = QStringLiteral("client_p2pfile");
    const QString offer = a_.path("offer");
    QDir().mkpath(offer + "/하위 폴더/더 깊이");
    WriteFile(offer + "/empty.txt", 0);
    WriteFile(offer + "/이름 있는 파일 한글.bin", 70001);
    WriteFile(offer + "/하위 폴더/nested.dat", 5 << 20);
    WriteFile(offer + "/하위 폴더/더 깊이/large.bin", route.LargeFile);

    ClientProcess& a = LogOn(a_, route.SenderId, route.SenderPassword);
    ClientProcess& b = LogOn(b_, route.ReceiverId, route.ReceiverPassword);
    // Both pages poll the channel: each client learns the other is online.
    QThread::msleep(3000);

    const QString mainA = MainWindow(a);
    const QString mainB = MainWindow(b);
    // Side by side, as a user would put them.
    XDo({"windowmove", mainA, "0", "0"});
    XDo({"windowmove", mainB, "640", "0"});
    // The page opens with the lock's PIN field focused: the path box is four keys on.
    SendFromPage(mainA, {"Tab", "Tab", "Tab", "Tab"}, offer, route.TabsToSendAction);
    SavePicture(pictures, QString::fromLatin1(route.Name) + "-page-send-action");
    const QString send = WaitForWindow(a, QString::fromUtf8("대용량 파일 보내기"));
    ASSERT_FALSE(send.isEmpty()) << a_.clientErrors() << server_->errorOutput();
    SavePicture(pictures, QString::fromLatin1(route.Name) + "-send-window-start");
    TickAndSend(send);
    ASSERT_FALSE(HasFatalFailure());

    // B: the offer opens without taking the focus; B brings it up and accepts.
    const QString recv = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(recv.isEmpty()) << Logs();
    EXPECT_NE(testsupport::ReadWindowState(display_->display()).active, recv.toULong());
    SavePicture(pictures, QString::fromLatin1(route.Name) + "-receive-window-offer");
    ASSERT_TRUE(Activate(recv));
    ASSERT_TRUE(XDo({"key", "space"}));

    ASSERT_TRUE(b_.waitForLog("TP2PFileWorkTCPThread", 30s) ||
                a_.waitForLog("TP2PFileWorkTCPThread", 1s))
        << Logs();
    QThread::msleep(700);
    SavePicture(pictures, QString::fromLatin1(route.Name) + "-transfer-during");
    ASSERT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : True", 120s))
        << a_.clientErrors();
    ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : True", 120s))
        << b_.clientErrors();
    QThread::msleep(700);
    SavePicture(pictures, QString::fromLatin1(route.Name) + "-transfer-end");

    QString received;
    QDirIterator it(b_.path("home"), {"offer"}, QDir::Dirs, QDirIterator::Subdirectories);
    if (it.hasNext()) {
        received = it.next();
    }
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(Tree(received), Tree(offer));
    const bool relayed = server_->errorOutput().find("p2p relay: paired work") != std::string::npos;
    EXPECT_EQ(relayed, route.ThroughRelay) << server_->errorOutput();
    // The session ends with the transfer windows still open: both clients end.
    a.terminate();
    b.terminate();
    const auto endA = a.wait(60s);
    const auto endB = b.wait(60s);
    EXPECT_TRUE(endA && *endA != -1) << (endA ? *endA : 999);
    EXPECT_TRUE(endB && *endB != -1) << (endB ? *endB : 999);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, P2PFileTransfer,
    testing::Values(TRoute{"direct", "demo", demoservertest::demoPassword, "kim", "kim1234", 1,
                           300ll << 20, false},
                    // Neither may listen: both go through the demo server's relay.
                    TRoute{"relay", "park", "park1234", "lee", "lee1234", 3, 6ll << 20, true}),
    [](const testing::TestParamInfo<TRoute>& info) { return std::string(info.param.Name); });

// File names a Linux sender may have that read as paths elsewhere arrive under their last part,
// inside the folder the receiver picked, and nothing is written beside it; a colon past a drive
// is part of the name.
TEST_F(P2PClients, NamesThatReadAsPathsLandInsideThePickedFolder) {
    const QString offer = a_.path("offer");
    QDir().mkpath(offer);
    const std::map<QString, QString> names = {{"C:\\x.bin", "x.bin"},
                                              {"sub\\..\\..\\y.dat", "y.dat"},
                                              {"report 10:30.txt", "report 10:30.txt"}};
    std::map<QString, QString> expected = {{"offer", "D"}};
    for (const auto& [name, landed] : names) {
        WriteFile(offer + "/" + name, 1000 + landed.size());
        expected["offer/" + landed] = Sha256(offer + "/" + name);
    }
    const QString picked = b_.path("picked");
    QDir().mkpath(picked);

    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    const QString send = OfferFromPage(a, b, offer);
    ASSERT_FALSE(send.isEmpty()) << Logs();
    TickAndSend(send);
    ASSERT_FALSE(HasFatalFailure());
    const QString recv = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(recv.isEmpty()) << Logs();
    ChooseFolderAndAccept(b, recv, picked, false, QStringLiteral("client_p2pfile_names"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : True", 60s)) << Logs();
    SavePicture(QStringLiteral("client_p2pfile_names"), QStringLiteral("end"));

    EXPECT_EQ(Tree(picked), expected) << Logs();
    QDirIterator everything(b_.path(""), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        const QString path = everything.next();
        for (const auto& [name, landed] : names) {
            EXPECT_FALSE(path.endsWith("/" + landed) && !path.startsWith(picked + "/offer/"))
                << path.toStdString();
        }
    }
    a.terminate();
    b.terminate();
    EXPECT_TRUE(a.wait(60s));
    EXPECT_TRUE(b.wait(60s));
}

// A send that failed because the receiver was not on line, sent again from the same window once
// the receiver is, is a transfer of its own: closing the window cancels it at the receiver.
TEST_F(P2PClients, ASecondSendAfterAFailedOfferIsCancelledWhenTheWindowCloses) {
    const QString offer = a_.path("offer");
    QDir().mkpath(offer);
    WriteFile(offer + "/a.bin", 1000);
    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    QThread::msleep(3000);
    const QString mainA = MainWindow(a);
    XDo({"windowmove", mainA, "0", "0"});
    SendFromPage(mainA, {"Tab", "Tab", "Tab", "Tab"}, offer, 1);
    const QString send = WaitForWindow(a, QString::fromUtf8("대용량 파일 보내기"));
    ASSERT_FALSE(send.isEmpty()) << Logs();
    TickAndSend(send);
    ASSERT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : False : 7009", 30s))
        << Logs();

    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    XDo({"windowmove", MainWindow(b), "640", "0"});
    // The controls are back; the user clicks "보내기" again, left of the bottom right's "닫기".
    ASSERT_TRUE(Activate(send));
    SavePicture(QStringLiteral("client_p2pfile_again"), QStringLiteral("after-failure"));
    std::string geometry;
    ASSERT_TRUE(XDo({"getwindowgeometry", "--shell", send}, &geometry));
    const QString shell = QString::fromStdString(geometry);
    const auto value = [&](const char* key) {
        return shell.section(QString::fromLatin1(key) + '=', 1).section('\n', 0, 0).toInt();
    };
    // Until the sender's page has heard that kim came online, a send fails again as the first
    // did; the user then clicks once more.
    const QString failed = QStringLiteral("TFrmP2PFileSend.OnNotifyActionEndEvent : False : 7009");
    QString recv;
    for (int click = 0; click < 6 && recv.isEmpty(); ++click) {
        const qsizetype failures = a_.eventLog().filter(failed).size();
        ASSERT_TRUE(XDo({"mousemove", "--window", send, QString::number(value("WIDTH") - 135),
                         QString::number(value("HEIGHT") - 22), "click", "1"}));
        for (int wait = 0; wait < 100 && recv.isEmpty(); ++wait) {
            recv = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 0s);
            if (a_.eventLog().filter(failed).size() > failures) {
                break;
            }
            QThread::msleep(200);
        }
    }
    ASSERT_FALSE(recv.isEmpty()) << Logs();
    QThread::msleep(700);
    SavePicture(QStringLiteral("client_p2pfile_again"), QStringLiteral("second-offer"));
    ASSERT_TRUE(Activate(send));
    ASSERT_TRUE(XDo({"key", "Escape"}));
    EXPECT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : False : 5004", 30s))
        << Logs();
    a.terminate();
    b.terminate();
    EXPECT_TRUE(a.wait(60s));
    EXPECT_TRUE(b.wait(60s));
}

// The demo server's data with one of kim's permissions changed.
std::filesystem::path DataWithKimsPermission(const std::filesystem::path& folder,
                                             const char* permission, const char* value) {
    namespace fs = std::filesystem;
    fs::copy(demoservertest::DemoServerProcess::defaultDataFolder(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(folder / "users.json");
    nlohmann::json users = nlohmann::json::parse(in);
    for (auto& user : users["Users"]) {
        if (user["UserID"] == "kim") {
            user["PERMISSION"][permission] = value;
        }
    }
    std::ofstream(folder / "users.json", std::ios::trunc) << users.dump(2);
    return folder;
}

// A receiver who may not take large files refuses the offer: the sender's window ends with the
// peer's cancel instead of waiting.
TEST_F(P2PClients, AnOfferToAUserWithoutThePermissionEndsTheSendersWindow) {
    const auto data =
        DataWithKimsPermission(a_.path("server-data").toStdString(), "GPS_P2PFILE_USE", "N");
    const int port = server_->port();
    server_->stop();
    server_ = std::make_unique<demoservertest::DemoServerProcess>(
        std::vector<std::string>{"--port", std::to_string(port), "--data", data.string()});
    const QString offer = a_.path("offer");
    QDir().mkpath(offer);
    WriteFile(offer + "/a.bin", 1000);
    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    const QString send = OfferFromPage(a, b, offer);
    ASSERT_FALSE(send.isEmpty()) << Logs();
    TickAndSend(send);
    EXPECT_TRUE(b_.waitForLog("offer refused", 30s)) << Logs();
    EXPECT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : False : 5004", 30s))
        << Logs();
    QThread::msleep(700);
    SavePicture(QStringLiteral("client_p2pfile_refused"), QStringLiteral("sender-end"));
    EXPECT_TRUE(WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 0s).isEmpty());
    a.terminate();
    b.terminate();
    EXPECT_TRUE(a.wait(60s));
    EXPECT_TRUE(b.wait(60s));
}

// A receiver whose service limit is below what the sender may send accepts, then refuses the
// file as it comes: its window and the sender's both end with the limit as the reason.
TEST_F(P2PClients, ARefusalForTheSizeLimitShowsItsReasonOnBothSides) {
    const auto data =
        DataWithKimsPermission(a_.path("server-data").toStdString(), "GPS_P2PFILE_SIZE", "1");
    const int port = server_->port();
    server_->stop();
    server_ = std::make_unique<demoservertest::DemoServerProcess>(
        std::vector<std::string>{"--port", std::to_string(port), "--data", data.string()});
    const QString offer = a_.path("offer");
    QDir().mkpath(offer);
    WriteFile(offer + "/two-megabytes.bin", 2 << 20);
    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    const QString send = OfferFromPage(a, b, offer);
    ASSERT_FALSE(send.isEmpty()) << Logs();
    TickAndSend(send);
    ASSERT_FALSE(HasFatalFailure());
    const QString recv = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(recv.isEmpty()) << Logs();
    ASSERT_TRUE(Activate(recv));
    ASSERT_TRUE(XDo({"key", "space"}));

    EXPECT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : False : 7008", 60s))
        << Logs();
    EXPECT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : False : 7008", 60s))
        << Logs();
    XDo({"windowmove", send, "0", "420"});
    XDo({"windowmove", recv, "640", "420"});
    QThread::msleep(700);
    SavePicture(QStringLiteral("client_p2pfile_size_refused"), QStringLiteral("both-windows"));
    a.terminate();
    b.terminate();
    EXPECT_TRUE(a.wait(60s));
    EXPECT_TRUE(b.wait(60s));
}

// Packets a page could send, posted to the channel as other logged-on users: each is logged and
// dropped, the receiver keeps running and no transfer starts.
TEST_F(P2PClients, BadPacketsThroughTheChannelAreDroppedAndTheReceiverGoesOn) {
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    const std::string kimUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0002";
    TChannelPoster demo(server_->port(), "demo", demoservertest::demoPassword,
                        "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0001");
    TChannelPoster park(server_->port(), "park", "park1234",
                        "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0003");
    // Once kim's page polls, kim is online and the channel takes packets for kim.
    int status = 0;
    for (int turn = 0; turn < 100 && status != 200; ++turn) {
        status =
            demo.Post(kimUid, "000000000000000000000000", "bogus", "1", Base64(demo.Body("pc")));
        QThread::msleep(200);
    }
    ASSERT_EQ(status, 200);
    // A real offer of park's is waiting in kim's receive window.
    const std::string parksWork = "0a0a0a0a0a0a0a0a0a0a0a0a";
    const std::string oneFile =
        R"(,"file":[{"index":0,"dirpath":"","name":"f","size":1,"crc":"1","type":"F"}])";
    ASSERT_EQ(park.Post(kimUid, parksWork, "propose", "1", Base64(park.Body("pc", oneFile))), 200);
    const QString parksWindow = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(parksWindow.isEmpty()) << Logs();

    std::string many;
    for (int i = 0; i < 101; ++i) {
        many += (i ? "," : "") + std::string(R"({"index":)") + std::to_string(i) +
                R"(,"dirpath":"","name":"f)" + std::to_string(i) +
                R"(","size":1,"crc":"1","type":"F"})";
    }
    struct TBad {
        const char* What;
        std::string WorkId, Kind, Status, Body;
        std::string Logged;
    };
    const std::string pc = Base64(demo.Body("pc"));
    const TBad cases[] = {
        {"unknown kind", "b00000000000000000000001", "bogus", "1", pc,
         "Recv : Not Found P2PFileWorkInfo : b00000000000000000000001"},
        {"unknown status", "b00000000000000000000002", "propose", "9", pc,
         "OnSocketIOP2PFile : b00000000000000000000002, " + kimUid + ", propose, s2r, 9"},
        {"no such transfer", "b00000000000000000000003", "connect", "1", pc,
         "Recv : Not Found P2PFileWorkInfo : b00000000000000000000003"},
        {"body not JSON", "b00000000000000000000004", "propose", "1",
         Base64(demo.Body("pc", R"(,"file": [nonsense)")), "OnSocketIOP2PFile Error: "},
        // The channel reads past what is not Base64; the client does not.
        {"body not Base64", "b00000000000000000000005", "propose", "1", pc + "!",
         "OnSocketIOP2PFile Error: Base64"},
        {"not a PC client", "b00000000000000000000006", "propose", "1", Base64(demo.Body("web")),
         "not match ClientType"},
        {"101 entries", "b00000000000000000000007", "propose", "1",
         Base64(demo.Body("pc", R"(,"file":[)" + many + "]")),
         "offer refused : b00000000000000000000007, 101"},
        // The window would list shown.txt alone, and hidden\x would be written unseen.
        {"an entry in a folder the offer does not list", "b00000000000000000000008", "propose", "1",
         Base64(demo.Body(
             "pc", R"(,"file":[{"index":0,"dirpath":"","name":"shown.txt","size":1,"crc":"1",)"
                   R"("type":"F"},{"index":1,"dirpath":"hidden","name":"x","size":1,"crc":"1",)"
                   R"("type":"F"}])")),
         "offer refused : b00000000000000000000008, entry outside the listed folders"},
        {"cancel of park's transfer", parksWork, "message", "0", pc,
         "Recv : Not Found P2PFileWorkInfo : " + parksWork},
        {"connect of park's transfer", parksWork, "connect", "1", pc,
         "Recv : Not Found P2PFileWorkInfo : " + parksWork},
    };
    for (const TBad& bad : cases) {
        const qsizetype mark = b_.eventLog().size();
        EXPECT_EQ(demo.Post(kimUid, bad.WorkId, bad.Kind, bad.Status, bad.Body), 200) << bad.What;
        EXPECT_TRUE(b_.waitForLog(QString::fromStdString(bad.Logged), 30s, mark))
            << bad.What << ": " << bad.Logged;
    }
    // A flood, then one more packet: it is still read.
    for (int i = 0; i < 300; ++i) {
        demo.Post(kimUid, "f00000000000000000000000", "result", "1", pc);
    }
    const qsizetype mark = b_.eventLog().size();
    for (int turn = 0;
         turn < 100 && demo.Post(kimUid, "e00000000000000000000000", "bogus", "1", pc) != 200;
         ++turn) {
        QThread::msleep(200);
    }
    EXPECT_TRUE(b_.waitForLog("Not Found P2PFileWorkInfo : e00000000000000000000000", 60s, mark));
    EXPECT_TRUE(b.running());
    // Park's offer is still open and untouched; nothing else opened.
    EXPECT_TRUE(
        WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 2s, {parksWindow}).isEmpty());
    EXPECT_FALSE(WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 0s).isEmpty());
    EXPECT_FALSE(b_.waitForLog("OnNotifyActionEndEvent", 0s));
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
