#pragma once
// TCommonClass: network state, local ports, the firewall and the hand-over to a running
// client (uCommon_network.cpp).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The copy-data kind of a handed-over command line.
constexpr quint32 COPYDATA_CMDLINE = 1307;

namespace TCommonClass {

bool IsNetworkPresent();  // an interface other than the loopback one is up
bool IsWinsockReady();
bool IsNetworkAvailable();
bool IsInternetConnected();  // a default route exists
// Appends the IPv4 addresses of the interfaces that are up, loopback left out.
void GetLocalIPList(QStringList& list);
int GetAlivePort();
int IsAlivePort(int port);

// Registers the program where the platform keeps a list of allowed programs (Linux has none;
// the call is logged and does nothing).
void AddFirewallException(const QString& name, const QString& exePath);

// Sends text to the window of windowClass (kind COPYDATA_CMDLINE); the frame carries its
// length, so no terminating zero is sent. std::nullopt when no such window listens, else its
// reply.
std::optional<qint64> SendCopyData(const QString& windowClass, const QByteArray& text);

}  // namespace TCommonClass
