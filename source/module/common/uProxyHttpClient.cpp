// One GET through the configured proxy with libcurl, which speaks HTTP proxies, SOCKS 4 and
// SOCKS 5 with user and password alike.

#include "uProxyHttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct CurlCloser {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

void SetProxy(CURL* curl, const TProxyHttpClient& client) {
    // An empty proxy also keeps the environment's proxy variables out of the test.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    if (client.SocksVersion == 4 || client.SocksVersion == 5) {
        curl_easy_setopt(curl, CURLOPT_PROXY, client.SocksHost.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(client.SocksPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE,
                         client.SocksVersion == 4 ? CURLPROXY_SOCKS4 : CURLPROXY_SOCKS5_HOSTNAME);
        if (client.SocksAuthentication) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME,
                             client.SocksUsername.toUtf8().constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD,
                             client.SocksPassword.toUtf8().constData());
        }
    } else if (!client.ProxyServer.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, client.ProxyServer.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(client.ProxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        if (client.BasicAuthentication) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME,
                             client.ProxyUsername.toUtf8().constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD,
                             client.ProxyPassword.toUtf8().constData());
        }
    }
}

}  // namespace

int TProxyHttpClient::Get(const QString& url, QString* error) const {
    InitCurlOnce();
    std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
    if (!curl) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot make an HTTP client");
        }
        return -1;
    }
    // curl copies every text option, so the temporaries below may go at once.
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMs));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DiscardBody);
    SetProxy(curl.get(), *this);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        if (error != nullptr) {
            *error = QString::fromUtf8(curl_easy_strerror(result));
        }
        return -1;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}
