#pragma once
// Two real clients on one private display, both logged on to one demo server as two users, and
// the user's means of driving them: xdotool on their windows, the page's send action, the
// receive window's folder dialog.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "XvfbSession.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>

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
