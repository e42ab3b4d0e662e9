#include "P2PClients.h"

#include "DisplayTools.h"
#include "Process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fstream>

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
