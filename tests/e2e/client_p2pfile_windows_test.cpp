// The P2P windows and the user's keyboard, on real clients logged on to the demo server: a send
// window a page opens waits for the user (no keyboard taken, nothing ticked).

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
