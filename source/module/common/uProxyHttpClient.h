#pragma once
// The HTTP client of the proxy test: its proxy settings (an HTTP proxy or a SOCKS 4/5 server)
// and one blocking GET through them. Call Get from a worker thread, not the UI thread.

#include <QString>

class TProxyHttpClient {
public:
    // HTTP proxy; user and password are sent only with BasicAuthentication.
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUsername;
    QString ProxyPassword;
    bool BasicAuthentication = false;

    // SOCKS server; SocksVersion 0 means none.
    int SocksVersion = 0;
    QString SocksHost;
    int SocksPort = 0;
    bool SocksAuthentication = false;
    QString SocksUsername;
    QString SocksPassword;

    int TimeoutMs = 30000;

    // The HTTP status of a GET of url, or -1 with error set when no answer came.
    int Get(const QString& url, QString* error) const;
};
