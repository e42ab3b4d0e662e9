// The desktop's proxy configuration and the proxy test of the settings window.

#include "uCommon_proxy.h"
#include "uGlobal.h"
#include "uPathText.h"
#include "uProxyHttpClient.h"

#include "Process.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The limit applies to each run of gsettings. Manual mode makes four runs one after another (mode,
// host, port, ignore-hosts), so the waits can add up to 12 seconds.
constexpr std::chrono::milliseconds GSettingsWait{3000};

// One key of the desktop's settings as gsettings prints it; std::nullopt when gsettings is
// missing or the schema is not installed.
std::optional<QString> ReadGSetting(const QString& gsettings, const QString& schema,
                                    const QString& key) {
    const auto result = platform::process::run(
        {QStringToPath(gsettings), {"get", schema.toStdString(), key.toStdString()}},
        GSettingsWait);
    if (!result || result->exitCode != 0) {
        return std::nullopt;
    }
    return QString::fromStdString(result->output).trimmed();
}

// gsettings prints strings in single quotes, such as 'manual', but numbers bare. Text without both
// quotes comes back unchanged, and the size check keeps a lone quote from counting as both ends.
QString UnquoteGVariantString(const QString& text) {
    if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'') {
        return text.mid(1, text.size() - 2);
    }
    return text;
}

// "['localhost', '127.0.0.0/8']" or "@as []" -> "localhost;127.0.0.0/8".
QString GVariantStringListToBypass(const QString& text) {
    // Only text between single quotes is collected, so the type prefix, brackets and commas drop
    // out and an empty list gives an empty string.
    static const QRegularExpression item(QStringLiteral("'([^']*)'"));
    QStringList hosts;
    for (auto match = item.globalMatch(text); match.hasNext();) {
        hosts << match.next().captured(1);
    }
    return hosts.join(u';');
}

std::optional<TIEProxyConfig> DesktopProxyConfig() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) {
        return std::nullopt;
    }
    const QString schema = QStringLiteral("org.gnome.system.proxy");
    const auto mode = ReadGSetting(gsettings, schema, QStringLiteral("mode"));
    // Without a readable mode there is no desktop configuration, which lets GetIEProxyConfig go on
    // to the environment.
    if (!mode) {
        return std::nullopt;
    }
    // A mode other than auto or manual returns this config empty, not std::nullopt: a desktop set
    // to use no proxy therefore overrides the proxy variables of the environment.
    TIEProxyConfig config;
    const QString modeName = UnquoteGVariantString(*mode);
    if (modeName == QLatin1String("auto")) {
        config.AutoDetect = true;
        config.AutoConfigUrl = UnquoteGVariantString(
            ReadGSetting(gsettings, schema, QStringLiteral("autoconfig-url")).value_or(QString()));
    } else if (modeName == QLatin1String("manual")) {
        const QString httpSchema = schema + QLatin1String(".http");
        const QString host = UnquoteGVariantString(
            ReadGSetting(gsettings, httpSchema, QStringLiteral("host")).value_or(QString()));
        const QString port =
            ReadGSetting(gsettings, httpSchema, QStringLiteral("port")).value_or(QString());
        if (!host.isEmpty()) {
            // Port 0 counts as unset: host "proxy" with port 8080 gives "proxy:8080", with port 0
            // just "proxy".
            config.Proxy = port.isEmpty() || port == QLatin1String("0") ? host : host + u':' + port;
        }
        config.ProxyBypass = GVariantStringListToBypass(
            ReadGSetting(gsettings, schema, QStringLiteral("ignore-hosts")).value_or(QString()));
    }
    return config;
}

// The order of the names is their priority, and a variable holding only blanks is passed over like
// an unset one.
QString FirstEnvironmentValue(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

// The proxy variables of the environment; credentials in them are never taken over.
std::optional<TIEProxyConfig> EnvironmentProxyConfig() {
    const QString proxy = FirstEnvironmentValue(
        {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    if (proxy.isEmpty()) {
        return std::nullopt;
    }
    // fromUserInput also accepts a value without a scheme, such as "proxy:3128".
    const QUrl url = QUrl::fromUserInput(proxy);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    TIEProxyConfig config;
    // QUrl::port() is -1 when the address names no port; the host then stands alone.
    config.Proxy = url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
    const QString bypass = FirstEnvironmentValue({"no_proxy", "NO_PROXY"});
    // Turns the comma list into the semicolon form that the desktop branch also yields:
    // "localhost, .lan" becomes "localhost;.lan".
    config.ProxyBypass = bypass.split(u',', Qt::SkipEmptyParts).join(u';').remove(u' ');
    return config;
}

}  // namespace

std::optional<TIEProxyConfig> TCommonClass::GetIEProxyConfig() {
    if (auto desktop = DesktopProxyConfig()) {
        return desktop;
    }
    return EnvironmentProxyConfig();
}

// Resets the addresses, ports and SOCKS version only. User names, passwords and the authentication
// flags stay on the client.
void TCommonClass::ClearProxy(TProxyHttpClient& client) {
    client.ProxyServer.clear();
    client.ProxyPort = 0;
    client.SocksVersion = 0;
    client.SocksHost.clear();
    client.SocksPort = 0;
}

// Sets the proxy on the client and fetches testAddress through it. The client is cleared before
// the arguments are checked and again after a failed request, so a false return leaves no proxy
// set, not even the one it had before.
bool TCommonClass::TestProxyConnection(TProxyHttpClient& client, int proxyType,
                                       const QString& testAddress, const QString& host,
                                       const QString& port, const QString& user,
                                       const QString& password) {
    ClearProxy(client);
    bool portIsNumber = false;
    const int portNumber = port.toInt(&portIsNumber);
    // Missing arguments or an unknown type fail without a log entry; a bad port is logged below.
    if (testAddress.isEmpty() || host.isEmpty() || port.isEmpty() || proxyType < 0 ||
        proxyType > 2) {
        return false;
    }
    if (!portIsNumber || portNumber <= 0 || portNumber > 65535) {
        LogThread->Log(
            QStringLiteral("EVENT"),
            QStringLiteral("TCommonClass.TestProxyConnection Error: invalid port ") + port);
        return false;
    }
    if (proxyType == 0) {
        client.ProxyServer = host;
        client.ProxyPort = portNumber;
        client.ProxyUsername = user;
        client.ProxyPassword = password;
        // Basic authentication needs both a user and a password; with either one empty it stays
        // off.
        client.BasicAuthentication = !user.isEmpty() && !password.isEmpty();
    } else {
        client.SocksVersion = proxyType == 1 ? 4 : 5;
        client.SocksHost = host;
        client.SocksPort = portNumber;
        // Only SOCKS 5 gets the credentials. For SOCKS 4 they are blanked, which also removes
        // those left from an earlier SOCKS 5 test.
        client.SocksAuthentication = proxyType == 2;
        client.SocksUsername = proxyType == 2 ? user : QString();
        client.SocksPassword = proxyType == 2 ? password : QString();
    }
    QString error;
    const int status = client.Get(testAddress, &error);
    // Only status 200 passes; a 204 or a 407 from the proxy counts as failure. Such HTTP answers
    // are not logged, only negative statuses are, with the client's error text.
    if (status == 200) {
        return true;
    }
    ClearProxy(client);
    if (status < 0) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("TCommonClass.TestProxyConnection Error: ") + error);
    }
    return false;
}
