#pragma once
// TCommonClass: the desktop's proxy settings and proxy tests (uCommon_proxy.cpp).

#include <QString>

#include <optional>

class TProxyHttpClient;

// The desktop's proxy configuration, as far as the client reads it.
struct TIEProxyConfig {
    bool AutoDetect = false;
    QString AutoConfigUrl;
    QString Proxy;
    QString ProxyBypass;
};

namespace TCommonClass {

// GNOME's settings through gsettings ("auto" mode sets AutoDetect and AutoConfigUrl), else the
// environment's proxy variables; std::nullopt when neither exists.
std::optional<TIEProxyConfig> GetIEProxyConfig();
void ClearProxy(TProxyHttpClient& client);
// proxyType 0: HTTP proxy, 1: SOCKS 4, 2: SOCKS 5. Blocks for up to client.TimeoutMs: call it
// from a worker thread. On success the proxy stays set on client.
bool TestProxyConnection(TProxyHttpClient& client, int proxyType, const QString& testAddress,
                         const QString& host, const QString& port, const QString& user,
                         const QString& password);

}  // namespace TCommonClass
