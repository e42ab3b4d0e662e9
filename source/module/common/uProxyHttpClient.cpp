// One GET through the configured proxy with libcurl, which speaks HTTP proxies, SOCKS 4 and
// SOCKS 5 with user and password alike. libcurl and the TLS stack behind it are loaded on the
// first test rather than with the program: loading them costs every start several milliseconds.

#include "uProxyHttpClient.h"

#include "SharedLibrary.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace {

// The libcurl routines this client calls.
struct TCurlApi {
    std::unique_ptr<platform::SharedLibrary> Library;
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    CURLcode (*EasySetopt)(CURL*, CURLoption, ...) = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    std::string Error;
};

std::unique_ptr<TCurlApi> LoadCurl() {
    auto api = std::make_unique<TCurlApi>();
    api->Library = platform::SharedLibrary::open("libcurl.so.4", &api->Error);
    if (!api->Library) {
        return api;
    }
    const platform::SharedLibrary& library = *api->Library;
    library.bind(api->GlobalInit, "curl_global_init", api->Error);
    library.bind(api->EasyInit, "curl_easy_init", api->Error);
    library.bind(api->EasySetopt, "curl_easy_setopt", api->Error);
    library.bind(api->EasyPerform, "curl_easy_perform", api->Error);
    library.bind(api->EasyGetinfo, "curl_easy_getinfo", api->Error);
    library.bind(api->EasyStrerror, "curl_easy_strerror", api->Error);
    library.bind(api->EasyCleanup, "curl_easy_cleanup", api->Error);
    if (api->Error.empty()) {
        api->GlobalInit(CURL_GLOBAL_DEFAULT);
    }
    return api;
}

// Loaded once and kept to the end of the program: a test may still run on a worker thread
// while the program exits.
const TCurlApi& Curl() {
    static const TCurlApi* api = LoadCurl().release();
    return *api;
}

struct CurlCloser {
    void operator()(CURL* handle) const { Curl().EasyCleanup(handle); }
};

size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

void SetProxy(CURL* curl, const TProxyHttpClient& client) {
    const auto setopt = Curl().EasySetopt;
    // An empty proxy also keeps the environment's proxy variables out of the test.
    setopt(curl, CURLOPT_PROXY, "");
    setopt(curl, CURLOPT_NOPROXY, "");
    if (client.SocksVersion == 4 || client.SocksVersion == 5) {
        setopt(curl, CURLOPT_PROXY, client.SocksHost.toUtf8().constData());
        setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(client.SocksPort));
        setopt(curl, CURLOPT_PROXYTYPE,
               client.SocksVersion == 4 ? CURLPROXY_SOCKS4 : CURLPROXY_SOCKS5_HOSTNAME);
        if (client.SocksAuthentication) {
            setopt(curl, CURLOPT_PROXYUSERNAME, client.SocksUsername.toUtf8().constData());
            setopt(curl, CURLOPT_PROXYPASSWORD, client.SocksPassword.toUtf8().constData());
        }
    } else if (!client.ProxyServer.isEmpty()) {
        setopt(curl, CURLOPT_PROXY, client.ProxyServer.toUtf8().constData());
        setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(client.ProxyPort));
        setopt(curl, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        if (client.BasicAuthentication) {
            setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            setopt(curl, CURLOPT_PROXYUSERNAME, client.ProxyUsername.toUtf8().constData());
            setopt(curl, CURLOPT_PROXYPASSWORD, client.ProxyPassword.toUtf8().constData());
        }
    }
}

}  // namespace

int TProxyHttpClient::Get(const QString& url, QString* error) const {
    const TCurlApi& api = Curl();
    if (!api.Error.empty()) {
        if (error != nullptr) {
            *error = QString::fromStdString(api.Error);
        }
        return -1;
    }
    const auto setopt = api.EasySetopt;
    std::unique_ptr<CURL, CurlCloser> curl(api.EasyInit());
    if (!curl) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot make an HTTP client");
        }
        return -1;
    }
    // curl copies every text option, so the temporaries below may go at once.
    setopt(curl.get(), CURLOPT_URL, url.toUtf8().constData());
    setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMs));
    setopt(curl.get(), CURLOPT_WRITEFUNCTION, DiscardBody);
    SetProxy(curl.get(), *this);
    const CURLcode result = api.EasyPerform(curl.get());
    if (result != CURLE_OK) {
        if (error != nullptr) {
            *error = QString::fromUtf8(api.EasyStrerror(result));
        }
        return -1;
    }
    long status = 0;
    api.EasyGetinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}
