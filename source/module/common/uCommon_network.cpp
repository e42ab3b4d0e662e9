// Network state, local addresses and free ports.

#include "uCommon_network.h"
#include "FireWall.h"
#include "uGlobal.h"

#include "TcpSocket.h"

#include <QFile>
#include <QNetworkInterface>

#include <algorithm>

#include <cerrno>
#include <cstring>

bool TCommonClass::IsNetworkPresent() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& face) {
        return face.flags().testFlag(QNetworkInterface::IsUp) &&
               !face.flags().testFlag(QNetworkInterface::IsLoopBack);
    });
}

bool TCommonClass::IsWinsockReady() {
    return platform::tcp::socketsAvailable();
}

bool TCommonClass::IsNetworkAvailable() {
    return IsNetworkPresent() && IsWinsockReady();
}

namespace {

// /proc files report no size: read them whole rather than testing for their end.
QList<QByteArray> ProcLines(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().split('\n');
}

// A default route in /proc/net/route (destination 00000000) or /proc/net/ipv6_route (prefix
// ::/0) on an interface other than the loopback one.
bool HasDefaultRoute() {
    for (const QByteArray& line : ProcLines("/proc/net/route")) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1] == "00000000" && fields[0] != "lo") {
            return true;
        }
    }
    for (const QByteArray& line : ProcLines("/proc/net/ipv6_route")) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 10 && fields[0] == QByteArray(32, '0') && fields[1] == "00" &&
            fields[9] != "lo") {
            return true;
        }
    }
    return false;
}

}  // namespace

bool TCommonClass::IsInternetConnected() {
    return HasDefaultRoute();
}

// The addresses of the interfaces that are up: resolving the host name gives only a loopback
// address on many Linux systems.
void TCommonClass::GetLocalIPList(QStringList& list) {
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                list << entry.ip().toString();
            }
        }
    }
}

namespace {

// Opens a listening TCP socket on port (0: any) of every local address, as the P2P listener
// does; the port it got, or 0 with errno kept.
int ListenOnce(int port) {
    const auto listener = platform::tcp::listen("0.0.0.0", port, 1);
    return listener ? listener->port : 0;
}

}  // namespace

int TCommonClass::GetAlivePort() {
    const int port = ListenOnce(0);
    if (port == 0) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("GetAlivePort Error: ") + QString::fromUtf8(strerror(errno)));
    }
    return port;
}

int TCommonClass::IsAlivePort(int port) {
    if (port <= 0 || port > 65535) {
        return 0;
    }
    errno = 0;
    if (ListenOnce(port) != 0) {
        return port;
    }
    if (errno != EADDRINUSE) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("IsAlivePort Error: ") + QString::fromUtf8(strerror(errno)));
    }
    return 0;
}

void TCommonClass::AddFirewallException(const QString& name, const QString& exePath) {
    AddApplicationToFirewall(name, exePath);
}

bool TCommonClass::IsLoopbackHost(const QString& host) {
    const QString name = host.toLower();
    if (name == u"localhost" || name == u"::1") {
        return true;
    }
    const QStringList parts = name.split(u'.');
    if (parts.size() != 4 || parts[0] != u"127") {
        return false;
    }
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255) {
            return false;
        }
    }
    return true;
}
