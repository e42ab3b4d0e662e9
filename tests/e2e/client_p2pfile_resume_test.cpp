// A receiver whose client is killed half-way through a large file starts again and accepts the
// same offer with "이어받기" ticked, in a folder it picks in the receive window's folder dialog:
// the file ends whole, and the part it had is neither sent nor written again.

#include "LoginFormForTest.h"
#include "P2PClients.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

using namespace p2pe2e;

TEST_F(P2PClients, AReceiverKilledHalfWayResumesTheSameOfferWithoutTheBytesItHas) {
    const QString pictures = QStringLiteral("client_p2pfile_resume");
    const qint64 size = 300ll << 20;
    const QString offer = a_.path("offer");
    QDir().mkpath(offer);
    WriteFile(offer + "/large.bin", size);
    // Not the received-files folder: the one the receiver picks.
    const QString chosen = b_.path("picked");
    QDir().mkpath(chosen);
    const QString received = chosen + "/offer/large.bin";

    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    ClientProcess* b = &LogOn(b_, "kim", "kim1234");
    // Both pages poll the channel: each client learns the other is online.
    QThread::msleep(3000);
    const QString mainA = MainWindow(a);
    XDo({"windowmove", mainA, "0", "0"});
    XDo({"windowmove", MainWindow(*b), "640", "0"});
    // The page opens with the lock's PIN field focused: the path box is four keys on.
    SendFromPage(mainA, {"Tab", "Tab", "Tab", "Tab"}, offer, 1);
    const QString firstSend = WaitForWindow(a, QString::fromUtf8("대용량 파일 보내기"));
    ASSERT_FALSE(firstSend.isEmpty()) << Logs();
    TickAndSend(firstSend);
    ASSERT_FALSE(HasFatalFailure());
    const QString firstReceive = WaitForWindow(*b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(firstReceive.isEmpty()) << Logs();
    ChooseFolderAndAccept(*b, firstReceive, chosen, false, pictures);
    ASSERT_FALSE(HasFatalFailure());

    // Half-way through, the receiver's client is killed.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (QFileInfo(received).size() < size / 3 && std::chrono::steady_clock::now() < deadline) {
        QThread::usleep(500);
    }
    b->kill();
    ASSERT_TRUE(b->wait(30s));
    const qint64 part = QFileInfo(received).size();
    SavePicture(pictures, "receiver-killed");
    ASSERT_GE(part, size / 3) << Logs();
    ASSERT_LT(part, size) << "the file came whole before the client was killed";
    ASSERT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : False", 60s)) << Logs();

    // The receiver starts again; the sender offers the same folder again from its page, whose
    // path box is just before the "send files to" buttons.
    b = &LogOn(b_, "kim", "kim1234");
    QThread::msleep(3000);
    const qsizetype markA = a_.eventLog().size();
    SendFromPage(mainA, {"shift+Tab"}, offer, 1);
    const QString secondSend =
        WaitForWindow(a, QString::fromUtf8("대용량 파일 보내기"), 30s, {firstSend});
    ASSERT_FALSE(secondSend.isEmpty()) << Logs();
    TickAndSend(secondSend);
    ASSERT_FALSE(HasFatalFailure());
    const QString secondReceive = WaitForWindow(*b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(secondReceive.isEmpty()) << Logs();
    const std::int64_t readBefore = IoCounter(a.pid(), "rchar");
    ChooseFolderAndAccept(*b, secondReceive, chosen, true, pictures);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : True", 120s, markA))
        << Logs();
    ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : True", 60s)) << Logs();
    const std::int64_t read = IoCounter(a.pid(), "rchar") - readBefore;
    const std::int64_t written = IoCounter(b->pid(), "write_bytes");
    SavePicture(pictures, "resumed-end");
    RecordProperty("part", std::to_string(part));
    RecordProperty("read", std::to_string(read));
    RecordProperty("written", std::to_string(written));

    EXPECT_EQ(Sha256(received), Sha256(offer + "/large.bin"));
    EXPECT_EQ(QDir(chosen + "/offer").entryList(QDir::Files), QStringList{"large.bin"});
    // The rest is sent and written once; what was there is not (the rest of the run reads and
    // writes far less than the part).
    const std::int64_t rest = size - part;
    const std::int64_t page = 1 << 20, slack = 16ll << 20;
    EXPECT_GE(read, rest - page);
    EXPECT_LT(read, rest + slack) << "part " << part;
    EXPECT_GE(written, rest - page);
    EXPECT_LT(written, rest + slack) << "part " << part;

    a.terminate();
    b->terminate();
    EXPECT_TRUE(a.wait(60s));
    EXPECT_TRUE(b->wait(60s));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
