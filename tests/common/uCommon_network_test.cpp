#include "uCommon_network.h"
#include "uCommon_proxy.h"
#include "uProxyHttpClient.h"

#include "LoopbackServers.h"
#include "Process.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace {

using loopback::OriginServer;
using loopback::Proxy;
using loopback::ProxyKind;

QString Port(const Proxy& proxy) {
    return QString::number(proxy.port());
}

class ProxyTest : public ::testing::Test {
protected:
    bool Test(int type, const Proxy& proxy, const QString& user, const QString& password,
              const std::string& path = "/ok") {
        return TCommonClass::TestProxyConnection(client_, type,
                                                 QString::fromStdString(origin_.url(path)),
                                                 "127.0.0.1", Port(proxy), user, password);
    }

    bool ProxyCleared() const {
        return client_.ProxyServer.isEmpty() && client_.SocksVersion == 0 &&
               client_.SocksHost.isEmpty();
    }

    OriginServer origin_;
    TProxyHttpClient client_;
};

TEST_F(ProxyTest, EachKindOfProxyCarriesTheRequestAndStaysSet) {
    struct Case {
        int type;
        ProxyKind kind;
        std::string user, password;
    };
    const std::vector<Case> cases = {
        {0, ProxyKind::Http, "", ""},
        {0, ProxyKind::Http, "kim", "s3cret:pw"},
        {1, ProxyKind::Socks4, "", ""},
        {2, ProxyKind::Socks5, "", ""},
        {2, ProxyKind::Socks5, "kim", "s3cret"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.type * 10 + int(item.user.empty()));
        Proxy proxy(item.kind, item.user, item.password);
        EXPECT_TRUE(Test(item.type, proxy, QString::fromStdString(item.user),
                         QString::fromStdString(item.password)));
        EXPECT_EQ(proxy.relayed(), 1);
        EXPECT_FALSE(ProxyCleared());
    }
    EXPECT_EQ(client_.SocksVersion, 5);
    EXPECT_EQ(client_.SocksUsername, "kim");
}

TEST_F(ProxyTest, RefusedOrUnsuccessfulRequestsClearTheProxy) {
    Proxy httpWithLogin(ProxyKind::Http, "kim", "right");
    EXPECT_FALSE(Test(0, httpWithLogin, "kim", "wrong"));
    EXPECT_TRUE(ProxyCleared());

    Proxy socksWithLogin(ProxyKind::Socks5, "kim", "right");
    EXPECT_FALSE(Test(2, socksWithLogin, "kim", "wrong"));
    EXPECT_TRUE(ProxyCleared());

    Proxy open(ProxyKind::Socks4);
    EXPECT_FALSE(Test(1, open, "", "", "/missing"));  // 404 through the proxy
    EXPECT_EQ(open.relayed(), 1);
    EXPECT_TRUE(ProxyCleared());

    const int closedPort = TCommonClass::GetAlivePort();
    EXPECT_FALSE(
        TCommonClass::TestProxyConnection(client_, 0, QString::fromStdString(origin_.url("/ok")),
                                          "127.0.0.1", QString::number(closedPort), "", ""));
    EXPECT_TRUE(ProxyCleared());
}

TEST_F(ProxyTest, IncompleteSettingsSendNothing) {
    Proxy proxy(ProxyKind::Http);
    const QString address = QString::fromStdString(origin_.url("/ok"));
    EXPECT_FALSE(
        TCommonClass::TestProxyConnection(client_, 3, address, "127.0.0.1", Port(proxy), "", ""));
    EXPECT_FALSE(
        TCommonClass::TestProxyConnection(client_, -1, address, "127.0.0.1", Port(proxy), "", ""));
    EXPECT_FALSE(
        TCommonClass::TestProxyConnection(client_, 0, "", "127.0.0.1", Port(proxy), "", ""));
    EXPECT_FALSE(TCommonClass::TestProxyConnection(client_, 0, address, "", Port(proxy), "", ""));
    EXPECT_FALSE(TCommonClass::TestProxyConnection(client_, 0, address, "127.0.0.1", "", "", ""));
    EXPECT_FALSE(
        TCommonClass::TestProxyConnection(client_, 0, address, "127.0.0.1", "port", "", ""));
    EXPECT_EQ(proxy.relayed(), 0);
    EXPECT_TRUE(ProxyCleared());
}

TEST(Ports, FreePortIsFoundAndABusyOneIsRefused) {
    const int port = TCommonClass::GetAlivePort();
    ASSERT_GT(port, 0);
    EXPECT_EQ(TCommonClass::IsAlivePort(port), port);

    loopback::Server busy([](int) {});
    EXPECT_EQ(TCommonClass::IsAlivePort(busy.port()), 0);
    EXPECT_EQ(TCommonClass::IsAlivePort(0), 0);
    EXPECT_EQ(TCommonClass::IsAlivePort(70000), 0);
}

// Runs check in a child process inside a network namespace of its own, which starts with only
// the loopback interface; setup (shell commands) runs there first. The child's exit code:
// 0 when check held, 1 when not, 2 when the namespace could not be made.
int InFreshNetworkNamespace(const char* setup, const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0 || std::system(setup) != 0) {
            _exit(2);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

TEST(NetworkState, FollowsTheInterfacesAndRoutesOfTheNamespace) {
    const int isolated = InFreshNetworkNamespace("true", [] {
        QStringList addresses;
        TCommonClass::GetLocalIPList(addresses);
        return !TCommonClass::IsNetworkPresent() && !TCommonClass::IsInternetConnected() &&
               addresses.isEmpty() && TCommonClass::IsWinsockReady();
    });
    if (isolated == 2) {
        GTEST_SKIP() << "no rights to make a network namespace";
    }
    EXPECT_EQ(isolated, 0);

    const int connected = InFreshNetworkNamespace(
        "ip link add v0 type veth peer name v1 && ip addr add 10.9.9.2/24 dev v0 && "
        "ip link set v0 up && ip link set v1 up && ip link set lo up && "
        "ip route add default via 10.9.9.1",
        [] {
            QStringList addresses;
            TCommonClass::GetLocalIPList(addresses);
            return TCommonClass::IsNetworkAvailable() && TCommonClass::IsInternetConnected() &&
                   addresses == QStringList{"10.9.9.2"};
        });
    if (connected == 2) {
        GTEST_SKIP() << "cannot make a veth pair (ip or the veth driver missing)";
    }
    EXPECT_EQ(connected, 0);
}

TEST(LocalAddresses, LoopbackIsNeverListed) {
    QStringList addresses{"kept"};
    TCommonClass::GetLocalIPList(addresses);
    EXPECT_EQ(addresses.first(), "kept");
    for (const QString& address : addresses.mid(1)) {
        EXPECT_FALSE(address.startsWith("127.")) << address.toStdString();
        EXPECT_EQ(address.count(u'.'), 3) << address.toStdString();
    }
}

// The desktop's settings through the real gsettings, kept in a key file of a private folder.
class DesktopProxy : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            qunsetenv(name);
        }
        if (!GSettings({"list-keys", "org.gnome.system.proxy"})) {
            GTEST_SKIP() << "gsettings or the desktop's proxy schema is not installed";
        }
    }

    static bool GSettings(const std::vector<std::string>& arguments) {
        const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (gsettings.isEmpty()) {
            return false;
        }
        const auto done =
            platform::process::run({gsettings.toStdString(), arguments}, std::chrono::seconds(10));
        return done && done->exitCode == 0;
    }

    QTemporaryDir config_;
};

TEST_F(DesktopProxy, AutomaticDetectionCarriesItsConfigurationAddress) {
    ASSERT_TRUE(GSettings({"set", "org.gnome.system.proxy", "mode", "auto"}));
    ASSERT_TRUE(GSettings(
        {"set", "org.gnome.system.proxy", "autoconfig-url", "http://wpad.example/proxy.pac"}));

    const auto config = TCommonClass::GetIEProxyConfig();
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->AutoDetect);
    EXPECT_EQ(config->AutoConfigUrl, "http://wpad.example/proxy.pac");
}

TEST_F(DesktopProxy, ManualProxyGivesHostPortAndBypassList) {
    ASSERT_TRUE(GSettings({"set", "org.gnome.system.proxy", "mode", "manual"}));
    ASSERT_TRUE(GSettings({"set", "org.gnome.system.proxy.http", "host", "proxy.example"}));
    ASSERT_TRUE(GSettings({"set", "org.gnome.system.proxy.http", "port", "3128"}));
    ASSERT_TRUE(GSettings(
        {"set", "org.gnome.system.proxy", "ignore-hosts", "['localhost', '10.0.0.0/8']"}));

    const auto config = TCommonClass::GetIEProxyConfig();
    ASSERT_TRUE(config.has_value());
    EXPECT_FALSE(config->AutoDetect);
    EXPECT_EQ(config->Proxy, "proxy.example:3128");
    EXPECT_EQ(config->ProxyBypass, "localhost;10.0.0.0/8");
}

TEST(EnvironmentProxy, VariablesAreReadWithoutTheirCredentials) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");  // no gsettings: the environment decides
    qunsetenv("HTTP_PROXY");
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    qunsetenv("all_proxy");
    qunsetenv("ALL_PROXY");
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    EXPECT_EQ(TCommonClass::GetIEProxyConfig(), std::nullopt);

    qputenv("http_proxy", "http://user:pass@proxy.example:8080/");
    qputenv("no_proxy", "localhost, .corp");
    const auto config = TCommonClass::GetIEProxyConfig();
    qputenv("PATH", path);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->Proxy, "proxy.example:8080");
    EXPECT_EQ(config->ProxyBypass, "localhost;.corp");
    EXPECT_FALSE(config->AutoDetect);
}

}  // namespace
