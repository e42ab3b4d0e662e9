#pragma once
// Two real clients on one private display, both logged on to one demo server as two users, and
// the user's means of driving them: xdotool on their windows, the page's send action, the
// receive window's folder dialog.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "XvfbSession.h"

#include <QString>
#include <QStringList>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Readable failure messages for the trees and names the tests compare.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace p2pe2e {

using namespace std::chrono_literals;

QString Sha256(const QString& path);
// Relative path -> digest, or "D" for a folder.
std::map<QString, QString> Tree(const QString& root);
void WriteFile(const QString& path, qint64 size);
// The message boxes a client showed, as its box log holds them.
std::string Boxes(const ClientSandbox& sandbox);
// A counter of /proc/<pid>/io ("rchar", "write_bytes", ...); -1 when it cannot be read.
std::int64_t IoCounter(qint64 pid, const std::string& name);

std::string Base64(const std::string& text);

// A logged-on user's page session on the demo server, posting to the channel as that user: a
// second user who speaks the channel directly, with no client of ours.
class TChannelPoster {
public:
    TChannelPoster(int port, const char* id, const char* password, std::string uid);

    // The channel's status for an s2r packet to toUid, -1 when it did not answer.
    int Post(const std::string& toUid, const std::string& workId, const std::string& kind,
             const std::string& status, const std::string& base64Body);
    // Posts until the channel takes packets for toUid (its page polls); false when it never did.
    bool WaitUntilOnline(const std::string& toUid);
    // From now on polls the channel as a page does, so this user is online; the packets that
    // came so far, as their page arguments ("file", work id, target, kind, direction, ...).
    void StayOnline();
    std::vector<std::vector<std::string>> Received() const;
    ~TChannelPoster();

    // A body of the sender's own uid, as a client of ours writes it, with more fields after it.
    std::string Body(const std::string& clientType, const std::string& more = {}) const;

private:
    void Poll(httplib::Client& http);

    int FPort;
    std::unique_ptr<httplib::Client> FHttp;
    httplib::Headers FCookie;
    std::string FUid;
    mutable std::mutex FMutex;
    std::vector<std::vector<std::string>> FReceived;
    std::atomic<bool> FStop{false};
    std::thread FPoller;
};

// A data connection's far end of a peer's own making: it listens on 127.0.0.1, takes one
// connection, reads its opening header and answers with the bytes it was given.
class THostileDataPeer {
public:
    explicit THostileDataPeer(std::string answer);
    ~THostileDataPeer();
    int Port() const { return FPort; }
    // Whether a connection came.
    bool Connected() const { return FConnected; }
    // The opening header's Command and Position fields as the client wrote them.
    std::string OpeningCommand() const;
    std::string OpeningPosition() const;
    // A header as the wire carries it (nine NUL-padded fields, 203 bytes).
    static std::string Header(const std::string& workId, const std::string& fromUid,
                              const std::string& toUid, const std::string& command,
                              std::int64_t index, std::int64_t position, std::int64_t size,
                              const std::string& crc, const std::string& type);
    // One data segment: its 4-byte big-endian length and the bytes.
    static std::string Segment(const std::string& bytes);

private:
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    std::string FOpening;
    std::thread FThread;
};

class P2PClients : public testing::Test {
protected:
    void SetUp() override;

    bool XDo(const QStringList& arguments, std::string* output = nullptr);
    // A visible window of client whose title contains text, other than those known, once it
    // shows.
    QString WaitForWindow(const ClientProcess& client, const QString& text,
                          std::chrono::seconds limit = 30s, const QStringList& known = {});
    bool Activate(const QString& window);
    // Starts a client, types the log-in into its view and waits for the main page.
    ClientProcess& LogOn(ClientSandbox& sandbox, const QString& id, const QString& password);
    // The client's main window, once it shows.
    QString MainWindow(const ClientProcess& client);
    // In the main window's page: keysToPathBox reach the path box, which gets path, then the Tab
    // key moves tabsToSendAction times on to a "send files to" button, which is pressed.
    void SendFromPage(const QString& mainWindow, const QStringList& keysToPathBox,
                      const QString& path, int tabsToSendAction);
    // Both users' main windows side by side (a's on the left); a's page offers the offer folder to
    // the first user of its list; the send window that opens, empty when none did.
    QString OfferFromPage(const ClientProcess& a, const ClientProcess& b, const QString& offer);
    // In a send window the page opened, brought up by the user: the keyboard starts on its file
    // list, whose first row the space bar ticks; the next key stop is the send button.
    void TickAndSend(const QString& sendWindow);
    // In the receive window, whose keyboard starts on its receive button: the folder button opens
    // the folder dialog, folder is typed into it, the resume box is ticked when resume, and the
    // receive button is pressed.
    // The dialog's picture goes to the pictures folder.
    void ChooseFolderAndAccept(const ClientProcess& client, const QString& receiveWindow,
                               const QString& folder, bool resume, const QString& pictures);
    void SavePicture(const QString& folder, const QString& name) const;
    std::string Logs() const;

    std::unique_ptr<testsupport::XvfbSession> display_;
    std::unique_ptr<demoservertest::DemoServerProcess> server_;
    ClientSandbox a_, b_;
};

}  // namespace p2pe2e
