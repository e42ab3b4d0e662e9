// The P2P windows and the user's keyboard and lock, on real clients logged on to the demo server:
// a send window a page opens waits for the user (no keyboard taken, nothing ticked), and a
// peer's offer that arrives while the application is locked shows only once it is unlocked.

#include "P2PClients.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace p2pe2e;

const QString SendTitle = QString::fromUtf8("대용량 파일 보내기");
const QString ReceiveTitle = QString::fromUtf8("대용량 파일 받기");

// The demo server's data with a main page whose script, at the user's first "x", opens a send
// window offering path to kim, as a script slipped into the application's page could.
std::filesystem::path OfferOnKeyData(const std::filesystem::path& folder, const QString& path) {
    namespace fs = std::filesystem;
    fs::copy(demoservertest::DemoServerProcess::defaultDataFolder(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(folder / "web" / "main.html");
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    page.replace(page.find("</body>"), 7,
                 "<script>document.addEventListener('keydown', function (event) {"
                 " if (event.key === 'x' && !window.offered) { window.offered = true;"
                 " pcFuncOpenP2PFileSendForm2('demo', '7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0002',"
                 " 'kim', 'kim', false, '" +
                     path.toStdString() + "'); } });</script></body>");
    std::ofstream(folder / "web" / "main.html", std::ios::trunc) << page;
    return folder;
}

class P2PWindows : public P2PClients {
protected:
    void SavePicture(const QString& name) const {
        P2PClients::SavePicture(QStringLiteral("client_p2pfile_windows"), name);
    }
    unsigned long Active() const {
        return testsupport::ReadWindowState(display_->display()).active;
    }
};

TEST_F(P2PWindows, AFileThePageNamesWaitsUntickedAndKeysTypedInThePageSendNothing) {
    const QString secret = a_.path("secret.txt");
    WriteFile(secret, 1000);
    const int port = server_->port();
    server_->stop();
    server_ = std::make_unique<demoservertest::DemoServerProcess>(std::vector<std::string>{
        "--port", std::to_string(port), "--data",
        OfferOnKeyData(a_.path("page-data").toStdString(), secret).string()});

    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    const QString main = MainWindow(a);
    ASSERT_TRUE(Activate(main));
    // Typing in the page's field: the page opens the send window under the user's hands.
    ASSERT_TRUE(XDo({"type", "x"}));
    const QString send = WaitForWindow(a, SendTitle);
    ASSERT_FALSE(send.isEmpty()) << Logs();
    QThread::msleep(700);
    SavePicture("send-window-from-the-page");
    EXPECT_EQ(Active(), main.toULong()) << "the send window took the keyboard";
    EXPECT_NE(testsupport::ReadWindowState(display_->display()).focus, send.toULong());
    ASSERT_TRUE(XDo({"key", "--delay", "100", "space", "Return", "space"}));
    EXPECT_FALSE(a_.waitForLog("OKClick StartSend", 3s)) << Logs();
    EXPECT_EQ(Active(), main.toULong());

    // Brought up by the user, the window offers nothing until the row is ticked (the other
    // transfer tests tick it and send).
    ASSERT_TRUE(Activate(send));
    ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab", "space"}));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (Boxes(a_).find("보낼 파일을 추가해주세요.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(100);
    }
    EXPECT_NE(Boxes(a_).find("보낼 파일을 추가해주세요."), std::string::npos) << Boxes(a_);
    EXPECT_FALSE(a_.waitForLog("OKClick StartSend", 0s));
    a.terminate();
    EXPECT_TRUE(a.wait(60s));
}

TEST_F(P2PWindows, AnOfferThatArrivesWhileLockedShowsOnlyAfterTheUnlock) {
    const QString offer = a_.path("offer");
    QDir().mkpath(offer);
    WriteFile(offer + "/report.txt", 5000);
    ClientProcess& a = LogOn(a_, "demo", demoservertest::demoPassword);
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    // Both pages poll the channel: each client learns the other is online.
    QThread::msleep(3000);
    const QString mainA = MainWindow(a);
    const QString mainB = MainWindow(b);
    XDo({"windowmove", mainA, "0", "0"});
    XDo({"windowmove", mainB, "640", "0"});

    // Kim locks from the page: from the PIN field past two buttons to "Lock".
    ASSERT_TRUE(Activate(mainB));
    ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(b_.waitForLog("SetAppLock: 5, False, True, False, False", 20s)) << Logs();

    SendFromPage(mainA, {"Tab", "Tab", "Tab", "Tab"}, offer, 1);
    const QString send = WaitForWindow(a, SendTitle);
    ASSERT_FALSE(send.isEmpty()) << Logs();
    TickAndSend(send);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(b_.waitForLog(", propose, s2r, 1", 30s)) << Logs();
    EXPECT_TRUE(WaitForWindow(b, ReceiveTitle, 5s).isEmpty()) << "the offer shows over the lock";
    SavePicture("offer-while-locked");

    // The password typed into the lock page unlocks; the offer shows then.
    ASSERT_TRUE(Activate(mainB));
    ASSERT_TRUE(XDo({"key", "--delay", "50", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(XDo({"type", "--delay", "30", "kim1234"}));
    ASSERT_TRUE(XDo({"key", "Return"}));
    ASSERT_TRUE(b_.waitForLog("SetAppLock: 5, True, False, False, False", 20s)) << Logs();
    EXPECT_FALSE(WaitForWindow(b, ReceiveTitle, 20s).isEmpty()) << Logs();
    SavePicture("offer-after-unlock");
    a.terminate();
    b.terminate();
    EXPECT_TRUE(a.wait(60s));
    EXPECT_TRUE(b.wait(60s));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
