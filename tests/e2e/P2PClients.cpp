#include "P2PClients.h"

#include "DisplayTools.h"
#include "LoginFormForTest.h"
#include "Process.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace p2pe2e {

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

std::int64_t IoCounter(qint64 pid, const std::string& name) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == name + ":") {
            return value;
        }
    }
    return -1;
}

std::string Base64(const std::string& text) {
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

TChannelPoster::TChannelPoster(int port, const char* id, const char* password, std::string uid)
    : FPort(port),
      FHttp(std::make_unique<httplib::Client>("127.0.0.1", port)),
      FUid(std::move(uid)) {
    const auto login =
        FHttp->Post("/nemrix/loginProcess",
                    demoservertest::formBody(demoservertest::loginFields("DEMO", id, password)),
                    "application/x-www-form-urlencoded");
    const std::string setCookie = login ? login->get_header_value("Set-Cookie") : "";
    FCookie = {{"Cookie", setCookie.substr(0, setCookie.find(';'))}};
}

int TChannelPoster::Post(const std::string& toUid, const std::string& workId,
                         const std::string& kind, const std::string& status,
                         const std::string& base64Body) {
    const nlohmann::json packet = {
        {"args", {"file", workId, toUid, kind, "s2r", status, base64Body, "d", "f"}}};
    const auto result =
        FHttp->Post("/nemrix/api/channel/send", FCookie, packet.dump(), "application/json");
    return result ? result->status : -1;
}

bool TChannelPoster::WaitUntilOnline(const std::string& toUid) {
    for (int turn = 0; turn < 100; ++turn) {
        if (Post(toUid, "000000000000000000000000", "bogus", "1", Base64(Body("pc"))) == 200) {
            return true;
        }
        QThread::msleep(200);
    }
    return false;
}

void TChannelPoster::StayOnline() {
    FPoller = std::thread([this] {
        httplib::Client http("127.0.0.1", FPort);
        while (!FStop) {
            Poll(http);
            for (int wait = 0; wait < 20 && !FStop; ++wait) {
                QThread::msleep(100);
            }
        }
    });
}

TChannelPoster::~TChannelPoster() {
    FStop = true;
    if (FPoller.joinable()) {
        FPoller.join();
    }
}

std::vector<std::vector<std::string>> TChannelPoster::Received() const {
    std::lock_guard lock(FMutex);
    return FReceived;
}

void TChannelPoster::Poll(httplib::Client& http) {
    const auto result = http.Get("/nemrix/api/channel/poll", FCookie);
    const nlohmann::json reply =
        result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    if (!reply.is_object() || !reply.contains("MESSAGES") || !reply["MESSAGES"].is_array()) {
        return;
    }
    std::lock_guard lock(FMutex);
    for (const nlohmann::json& message : reply["MESSAGES"]) {
        const nlohmann::json args =
            message.is_object() ? message.value("args", nlohmann::json()) : nlohmann::json();
        std::vector<std::string> texts;
        for (const nlohmann::json& arg : args.is_array() ? args : nlohmann::json::array()) {
            texts.push_back(arg.is_string() ? arg.get<std::string>() : arg.dump());
        }
        FReceived.push_back(std::move(texts));
    }
}

std::string TChannelPoster::Body(const std::string& clientType, const std::string& more) const {
    return R"({"sender":{"uid":")" + FUid + R"(","nick":"n","userid":"u","clienttype":")" +
           clientType + R"("})" + more + "}";
}

THostileDataPeer::THostileDataPeer(std::string answer) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(FListen, 4) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "hostile peer cannot listen: " << std::strerror(errno);
        return;
    }
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, answer = std::move(answer)] {
        pollfd wait{FListen, POLLIN, 0};
        while (!FStop && ::poll(&wait, 1, 100) == 0) {
        }
        if (FStop) {
            return;
        }
        const int connection = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        FConnected = true;
        std::string opening(203, '\0');
        std::size_t got = 0;
        while (got < opening.size()) {
            const auto n = ::recv(connection, opening.data() + got, opening.size() - got, 0);
            if (n <= 0) {
                break;
            }
            got += std::size_t(n);
        }
        {
            std::lock_guard lock(FMutex);
            FOpening = opening.substr(0, got);
        }
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        // Until the client closes: its answer, or nothing, is no concern of the test.
        char sink[4096];
        pollfd more{connection, POLLIN, 0};
        while (!FStop && ::poll(&more, 1, 100) >= 0) {
            if (more.revents != 0 && ::recv(connection, sink, sizeof(sink), 0) <= 0) {
                break;
            }
        }
        ::close(connection);
    });
}

THostileDataPeer::~THostileDataPeer() {
    FStop = true;
    if (FThread.joinable()) {
        FThread.join();
    }
    if (FListen >= 0) {
        ::close(FListen);
    }
}

namespace {

// The text of one header field: up to its first NUL.
std::string Field(const std::string& header, std::size_t offset, std::size_t width) {
    if (header.size() < offset + width) {
        return {};
    }
    const std::string field = header.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

}  // namespace

std::string THostileDataPeer::OpeningCommand() const {
    std::lock_guard lock(FMutex);
    return Field(FOpening, 75, 11);
}

std::string THostileDataPeer::OpeningPosition() const {
    std::lock_guard lock(FMutex);
    return Field(FOpening, 107, 21);
}

std::string THostileDataPeer::Header(const std::string& workId, const std::string& fromUid,
                                     const std::string& toUid, const std::string& command,
                                     std::int64_t index, std::int64_t position, std::int64_t size,
                                     const std::string& crc, const std::string& type) {
    const std::pair<std::string, std::size_t> fields[] = {{workId, 25},
                                                          {fromUid, 25},
                                                          {toUid, 25},
                                                          {command, 11},
                                                          {std::to_string(index), 21},
                                                          {std::to_string(position), 21},
                                                          {std::to_string(size), 21},
                                                          {crc, 51},
                                                          {type, 3}};
    std::string header;
    for (const auto& [value, width] : fields) {
        std::string field = value.substr(0, width);
        field.resize(width, '\0');
        header += field;
    }
    return header;
}

std::string THostileDataPeer::Segment(const std::string& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::string segment = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    return segment + bytes;
}

void P2PClients::SetUp() {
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

bool P2PClients::XDo(const QStringList& arguments, std::string* output) {
    return e2e::XDo(display_->display(), arguments, output);
}

QString P2PClients::WaitForWindow(const ClientProcess& client, const QString& text,
                                  std::chrono::seconds limit, const QStringList& known) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        std::string found;
        XDo({"search", "--all", "--onlyvisible", "--pid", QString::number(client.pid()), "--name",
             text},
            &found);
        for (const QString& window :
             QString::fromStdString(found).split('\n', Qt::SkipEmptyParts)) {
            if (!known.contains(window)) {
                return window;
            }
        }
        QThread::msleep(100);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

bool P2PClients::Activate(const QString& window) {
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

ClientProcess& P2PClients::LogOn(ClientSandbox& sandbox, const QString& id,
                                 const QString& password) {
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

QString P2PClients::MainWindow(const ClientProcess& client) {
    return WaitForWindow(client, QString::fromUtf8("제플로 메신저"));
}

void P2PClients::SendFromPage(const QString& mainWindow, const QStringList& keysToPathBox,
                              const QString& path, int tabsToSendAction) {
    ASSERT_TRUE(Activate(mainWindow));
    ASSERT_TRUE(XDo(QStringList{"key", "--delay", "100"} + keysToPathBox));
    ASSERT_TRUE(XDo({"key", "--delay", "50", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(XDo({"type", "--delay", "20", path}));
    for (int tab = 0; tab < tabsToSendAction; ++tab) {
        ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab"}));
    }
    ASSERT_TRUE(XDo({"key", "space"}));
}

QString P2PClients::OfferFromPage(const ClientProcess& a, const ClientProcess& b,
                                  const QString& offer) {
    QThread::msleep(3000);  // both pages' own start after the log-on
    const QString mainA = MainWindow(a);
    XDo({"windowmove", mainA, "0", "0"});
    XDo({"windowmove", MainWindow(b), "640", "0"});
    SendFromPage(mainA, {"Tab", "Tab", "Tab", "Tab"}, offer, 1);
    return WaitForWindow(a, QString::fromUtf8("대용량 파일 보내기"));
}

void P2PClients::TickAndSend(const QString& sendWindow) {
    ASSERT_TRUE(Activate(sendWindow));
    ASSERT_TRUE(XDo({"key", "--delay", "100", "space", "Tab", "space"}));
}

void P2PClients::ChooseFolderAndAccept(const ClientProcess& client, const QString& receiveWindow,
                                       const QString& folder, bool resume,
                                       const QString& pictures) {
    const QString title = QString::fromUtf8("받은 파일을 저장할 폴더");
    ASSERT_TRUE(Activate(receiveWindow));
    // Back from the receive button to the folder button.
    ASSERT_TRUE(XDo({"key", "--delay", "100", "shift+Tab", "space"}));
    const QString dialog = WaitForWindow(client, title, 20s);
    ASSERT_FALSE(dialog.isEmpty()) << Logs();
    ASSERT_TRUE(Activate(dialog));
    // The dialog opens with its keyboard in the name box.
    ASSERT_TRUE(XDo({"key", "--delay", "50", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(XDo({"type", "--delay", "20", folder}));
    SavePicture(pictures,
                resume ? QStringLiteral("folder-dialog-resume") : QStringLiteral("folder-dialog"));
    // The name box's completion list may take the first Return.
    for (int press = 0; press < 5 && !WaitForWindow(client, title, 0s).isEmpty(); ++press) {
        XDo({"key", "Return"});
        QThread::msleep(500);
    }
    ASSERT_TRUE(WaitForWindow(client, title, 0s).isEmpty());
    ASSERT_TRUE(Activate(receiveWindow));
    if (resume) {
        // The resume box comes just before the folder button.
        ASSERT_TRUE(XDo({"key", "--delay", "100", "shift+Tab", "space", "Tab"}));
    }
    ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab", "space"}));
}

void P2PClients::SavePicture(const QString& folder, const QString& name) const {
    e2e::SaveDisplayPicture(display_->display(), folder, name);
}

std::string P2PClients::Logs() const {
    return a_.eventLog().join('\n').toStdString() + "\n=====\n" +
           b_.eventLog().join('\n').toStdString() + "\n=====\n" + server_->errorOutput() +
           Boxes(a_) + Boxes(b_);
}

}  // namespace p2pe2e
