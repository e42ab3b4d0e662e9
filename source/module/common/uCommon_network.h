#pragma once
// TCommonClass: network state, local ports and the firewall (uCommon_network.cpp).

#include <QString>
#include <QStringList>

namespace TCommonClass {

bool IsNetworkPresent();  // an interface other than the loopback one is up
bool IsWinsockReady();
bool IsNetworkAvailable();
bool IsInternetConnected();  // a default route exists
// Appends the IPv4 addresses of the interfaces that are up, loopback left out.
void GetLocalIPList(QStringList& list);
int GetAlivePort();
int IsAlivePort(int port);
// localhost, ::1 or an address of 127.0.0.0/8 (a host name as a URL gives it).
bool IsLoopbackHost(const QString& host);

// Registers the program where the platform keeps a list of allowed programs (Linux has none;
// the call is logged and does nothing).
void AddFirewallException(const QString& name, const QString& exePath);

}  // namespace TCommonClass
