// Two real clients on one display log on to the demo server as two users; the first offers a
// folder to the second through the page's "send files to ..." action and its send window, the
// second accepts in its receive window, and every file arrives byte for byte.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "LoginFormForTest.h"
#include "Process.h"
#include "XvfbSession.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using demoservertest::DemoServerProcess;

QString Sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Relative path -> digest, or "D" for a folder.
std::map<QString, QString> Tree(const QString& root) {
    std::map<QString, QString> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        tree[relative] = QFileInfo(path).isDir() ? QStringLiteral("D") : Sha256(path);
    }
    return tree;
}

void WriteFile(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) {
        block[i] = char((i * 131 + size) & 0xff);
    }
    for (qint64 left = size; left > 0; left -= block.size()) {
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
}

std::string Boxes(const ClientSandbox& sandbox) {
    QFile file(sandbox.path("boxes.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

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

class P2PClients : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = testsupport::XvfbSession::Start({}, &error);
        ASSERT_TRUE(display_) << error;
        server_ = std::make_unique<DemoServerProcess>(std::vector<std::string>{});
        for (ClientSandbox* sandbox : {&a_, &b_}) {
            // Two installations: a client's start ends other runs of its own program file.
            sandbox->useInstalledCopy();
            sandbox->environment().insert("DISPLAY", QString::fromStdString(display_->display()));
            sandbox->environment().insert("QT_QPA_PLATFORM", "xcb");
            sandbox->environment().insert("NEMRIX_MESSAGE_BOX_LOG", sandbox->path("boxes.txt"));
            sandbox->environment().insert("NEMRIX_SERVER_HOST",
                                          QStringLiteral("127.0.0.1:%1").arg(server_->port()));
        }
    }

    bool XDo(const QStringList& arguments, std::string* output = nullptr) {
        platform::process::StartOptions options(
            QStandardPaths::findExecutable("xdotool").toStdString());
        for (const QString& argument : arguments) {
            options.args.push_back(argument.toStdString());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display_->display()));
        options.environment = EnvironmentEntries(environment);
        const auto done = platform::process::run(options, 20s);
        if (done && output) {
            *output = done->output;
        }
        return done && done->exitCode == 0;
    }

    // The visible window of client whose title contains text, once it shows.
    QString WaitForWindow(const ClientProcess& client, const QString& text,
                          std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string found;
            XDo({"search", "--all", "--onlyvisible", "--pid", QString::number(client.pid()),
                 "--name", text},
                &found);
            const QStringList windows =
                QString::fromStdString(found).split('\n', Qt::SkipEmptyParts);
            if (!windows.isEmpty()) {
                return windows.first();
            }
            QThread::msleep(100);
        }
        return {};
    }

    bool Activate(const QString& window) {
        for (int i = 0; i < 50; ++i) {
            XDo({"windowactivate", window});
            XDo({"windowfocus", window});
            if (testsupport::ReadWindowState(display_->display()).focus == window.toULong()) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    // Starts a client, types the log-in into its view and waits for the main page.
    ClientProcess& LogOn(ClientSandbox& sandbox, const QString& id, const QString& password) {
        const qsizetype mark = sandbox.eventLog().size();
        ClientProcess& client = sandbox.start();
        EXPECT_TRUE(sandbox.waitForLog("LoadEnd MAIN lsLogin : 200", 60s, mark))
            << sandbox.clientErrors();
        sandbox.run({"/nemrix_show"}, 30s);
        std::string found;
        XDo({"search", "--onlyvisible", "--pid", QString::number(client.pid())}, &found);
        const QString window = QString::fromStdString(found).section('\n', 0, 0);
        EXPECT_TRUE(Activate(window));
        for (const auto& [key, text] :
             {std::pair{QStringLiteral("shift+Tab"), QStringLiteral("DEMO")},
              std::pair{QStringLiteral("Tab"), id}, std::pair{QStringLiteral("Tab"), password}}) {
            XDo({"key", "--delay", "50", key, "ctrl+a", "BackSpace"});
            XDo({"type", "--delay", "30", text});
        }
        XDo({"key", "Return"});
        EXPECT_TRUE(sandbox.waitForLog("LoadEnd MAIN Waiting Main : 200", 60s, mark))
            << sandbox.clientErrors();
        return client;
    }

    void SavePicture(const QString& name) const {
        const QString folder = QStringLiteral(NEMRIX_SCREENSHOT_DIR "/client_p2pfile");
        QDir().mkpath(folder);
        EXPECT_TRUE(
            testsupport::GrabDisplay(display_->display()).save(folder + "/" + name + ".png"));
    }

    std::unique_ptr<testsupport::XvfbSession> display_;
    std::unique_ptr<DemoServerProcess> server_;
    ClientSandbox a_, b_;
};

class P2PFileTransfer : public P2PClients, public testing::WithParamInterface<TRoute> {};

TEST_P(P2PFileTransfer, AFolderOfferedThroughThePageArrivesWholeInTheReceiversFolder) {
    const TRoute& route = GetParam();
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

    // A: the page's path box, then its "send files to 김데모" button.
    const QString mainA = WaitForWindow(a, QString::fromUtf8("제플로 메신저"));
    const QString mainB = WaitForWindow(b, QString::fromUtf8("제플로 메신저"));
    // Side by side, as a user would put them.
    XDo({"windowmove", mainA, "0", "0"});
    XDo({"windowmove", mainB, "640", "0"});
    ASSERT_TRUE(Activate(mainA));
    // The page opens with the lock's PIN field focused: past its three buttons to the path box.
    ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab", "Tab", "Tab", "Tab"}));
    ASSERT_TRUE(XDo({"type", "--delay", "20", offer}));
    for (int tab = 0; tab < route.TabsToSendAction; ++tab) {
        ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab"}));
    }
    ASSERT_TRUE(XDo({"key", "space"}));
    SavePicture(QString::fromLatin1(route.Name) + "-page-send-action");
    const QString send = WaitForWindow(a, QString::fromUtf8("대용량 파일 보내기"));
    ASSERT_FALSE(send.isEmpty()) << a_.clientErrors() << server_->errorOutput();
    SavePicture(QString::fromLatin1(route.Name) + "-send-window-start");
    // The keyboard starts on the send button.
    ASSERT_TRUE(Activate(send));
    ASSERT_TRUE(XDo({"key", "space"}));

    // B: the offer opens without taking the focus; B brings it up and accepts.
    const QString recv = WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"));
    ASSERT_FALSE(recv.isEmpty()) << a_.eventLog().join('\n').toStdString() << "\n=====\n"
                                 << b_.eventLog().join('\n').toStdString() << server_->errorOutput()
                                 << Boxes(a_) << Boxes(b_);
    EXPECT_NE(testsupport::ReadWindowState(display_->display()).active, recv.toULong());
    SavePicture(QString::fromLatin1(route.Name) + "-receive-window-offer");
    ASSERT_TRUE(Activate(recv));
    ASSERT_TRUE(XDo({"key", "space"}));

    ASSERT_TRUE(b_.waitForLog("TP2PFileWorkTCPThread", 30s) ||
                a_.waitForLog("TP2PFileWorkTCPThread", 1s))
        << a_.eventLog().join('\n').toStdString() << b_.eventLog().join('\n').toStdString()
        << server_->errorOutput();
    QThread::msleep(700);
    SavePicture(QString::fromLatin1(route.Name) + "-transfer-during");
    ASSERT_TRUE(a_.waitForLog("TFrmP2PFileSend.OnNotifyActionEndEvent : True", 120s))
        << a_.clientErrors();
    ASSERT_TRUE(b_.waitForLog("TFrmP2PFileRecv.OnNotifyActionEndEvent : True", 120s))
        << b_.clientErrors();
    QThread::msleep(700);
    SavePicture(QString::fromLatin1(route.Name) + "-transfer-end");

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

// Packets a page could send, posted to the channel as another logged-on user: each is logged and
// dropped, the receiver keeps running and writes nothing.
TEST_F(P2PClients, BadPacketsThroughTheChannelAreDroppedAndTheReceiverGoesOn) {
    ClientProcess& b = LogOn(b_, "kim", "kim1234");
    httplib::Client http("127.0.0.1", server_->port());
    const auto login = http.Post("/nemrix/loginProcess",
                                 demoservertest::formBody(demoservertest::loginFields(
                                     "DEMO", "demo", demoservertest::demoPassword)),
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    const std::string setCookie = login->get_header_value("Set-Cookie");
    const httplib::Headers cookie{{"Cookie", setCookie.substr(0, setCookie.find(';'))}};
    const std::string demoUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0001";
    const std::string kimUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0002";
    const std::string sender = R"("sender":{"uid":")" + demoUid + R"(","nick":"d","userid":"demo")";
    const auto post = [&](const std::string& kind, const std::string& status,
                          const std::string& body) {
        const nlohmann::json packet = {
            {"args",
             {"file", "0123456789abcdef01234567", kimUid, kind, "s2r", status,
              QByteArray::fromStdString(body).toBase64().toStdString(), "d", "f"}}};
        const auto result =
            http.Post("/nemrix/api/channel/send", cookie, packet.dump(), "application/json");
        return result ? result->status : -1;
    };
    std::string many;
    for (int i = 0; i < 101; ++i) {
        many += (i ? "," : "") + std::string(R"({"index":)") + std::to_string(i) +
                R"(,"dirpath":"","name":"f)" + std::to_string(i) +
                R"(","size":1,"crc":"1","type":"F"})";
    }
    const std::string pc = R"(,"clienttype":"pc"})";
    // Once kim's page polls, kim is online and the channel takes packets for kim.
    int status = 0;
    for (int turn = 0; turn < 100 && status != 200; ++turn) {
        status = post("bogus", "1", "{" + sender + pc + "}");
        QThread::msleep(200);
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(post("propose", "9", "{" + sender + pc + "}"), 200);
    EXPECT_EQ(post("connect", "1", "{" + sender + pc + "}"), 200);  // no such transfer
    EXPECT_EQ(post("propose", "1", "{" + sender + pc + R"( "file": [nonsense)"), 200);
    EXPECT_EQ(post("propose", "1", "{" + sender + R"(,"clienttype":"web"}})"), 200);
    EXPECT_EQ(post("propose", "1", "{" + sender + pc + R"(,"file":[)" + many + "]}"), 200);
    for (int i = 0; i < 300; ++i) {
        post("result", "1", "{" + sender + pc + "}");
    }
    for (const char* line :
         {"OnSocketIOP2PFile Error: ", "not match ClientType",
          "offer refused : ", "Recv : Not Found P2PFileWorkInfo : 0123456789abcdef01234567"}) {
        EXPECT_TRUE(b_.waitForLog(line, 30s)) << line;
    }
    EXPECT_TRUE(b.running());
    EXPECT_TRUE(WaitForWindow(b, QString::fromUtf8("대용량 파일 받기"), 2s).isEmpty());
    b.terminate();
    const auto end = b.wait(60s);
    EXPECT_TRUE(end && *end != -1);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, P2PFileTransfer,
    testing::Values(TRoute{"direct", "demo", demoservertest::demoPassword, "kim", "kim1234", 1,
                           300ll << 20, false},
                    // Neither may listen: both go through the demo server's relay.
                    TRoute{"relay", "park", "park1234", "lee", "lee1234", 3, 6ll << 20, true}),
    [](const testing::TestParamInfo<TRoute>& info) { return std::string(info.param.Name); });

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
