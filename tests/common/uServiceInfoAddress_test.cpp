// The service information's address: the machine setting, the configured host, and https for
// every host but this machine.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Registry.h"
#include "uServiceInfoAddress.h"

namespace {

// Plain http only from this machine: the answer decides which pages get the bridge.
TEST(ServiceInfoAddress, Port7880OfTheConfiguredHostOverHttpsUnlessItIsThisMachine) {
    // With no host configured the address falls back to 127.0.0.1. The variable belongs to the
    // whole process, so each step replaces the previous one's value.
    qunsetenv("NEMRIX_SERVER_HOST");
    EXPECT_EQ(GetServiceInfoUrl(), "http://127.0.0.1:7880/nemrix/os/windows/nemrix.json");
    qputenv("NEMRIX_SERVER_HOST", "messenger.example.com");
    EXPECT_EQ(GetServiceInfoUrl(),
              "https://messenger.example.com:7880/nemrix/os/windows/nemrix.json");
    qputenv("NEMRIX_SERVER_HOST", "localhost");
    EXPECT_EQ(GetServiceInfoUrl(), "http://localhost:7880/nemrix/os/windows/nemrix.json");
    qputenv("NEMRIX_SERVER_HOST", "127.1.2.3");
    EXPECT_EQ(GetServiceInfoUrl(), "http://127.1.2.3:7880/nemrix/os/windows/nemrix.json");
    qputenv("NEMRIX_SERVER_HOST", "128.0.0.1");
    EXPECT_EQ(GetServiceInfoUrl(), "https://128.0.0.1:7880/nemrix/os/windows/nemrix.json");
    // A port given with the host replaces 7880 instead of being followed by it. For IPv6 the
    // brackets separate the address's own colons from the port.
    qputenv("NEMRIX_SERVER_HOST", "127.0.0.1:41234");
    EXPECT_EQ(GetServiceInfoUrl(), "http://127.0.0.1:41234/nemrix/os/windows/nemrix.json");
    qputenv("NEMRIX_SERVER_HOST", "[::1]:8080");
    EXPECT_EQ(GetServiceInfoUrl(), "http://[::1]:8080/nemrix/os/windows/nemrix.json");
    qputenv("NEMRIX_SERVER_HOST", "evil.example/x?y");
    EXPECT_FALSE(GetServiceInfoUrl().contains(QLatin1String("?y")));
    EXPECT_TRUE(GetServiceInfoUrl().startsWith(QLatin1String("https://")));
    qunsetenv("NEMRIX_SERVER_HOST");
    EXPECT_FALSE(UseHttps());
}

TEST(ServiceInfoAddress, TheMachineSettingReplacesTheBuiltInAddress) {
    QTemporaryDir machine;
    qputenv("NEMRIX_HKLM_PATH", (machine.path() + "/HKLM.db").toUtf8());
    qputenv("NEMRIX_SERVER_HOST", "fallback.example.com");
    const QString fallback = "https://fallback.example.com:7880/nemrix/os/windows/nemrix.json";
    EXPECT_EQ(GetServiceInfoUrl(), fallback);  // no hive yet
    auto key = platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                             "Software\\Zephlor", true);
    // Plain http becomes https with host, port and path kept, unless the host is this machine. The
    // scheme is matched without regard to case, and a setting that is no web address gives way to
    // the fallback.
    const std::pair<const char*, QString> cases[] = {
        {"https://messenger.example.com/nemrix/os/windows/nemrix.json",
         "https://messenger.example.com/nemrix/os/windows/nemrix.json"},
        {"http://10.1.2.3:8080/n.json", "https://10.1.2.3:8080/n.json"},
        {"HTTP://messenger.example.com/n.json", "https://messenger.example.com/n.json"},
        {"http://127.0.0.1:8080/n.json", "http://127.0.0.1:8080/n.json"},
        {"http://[::1]:8080/n.json", "http://[::1]:8080/n.json"},
        {"", fallback},
        {"file:///etc/passwd", fallback},
        {"not an address", fallback},
    };
    for (const auto& [setting, expected] : cases) {
        SCOPED_TRACE(setting);
        // The same key is rewritten each round and the answer must follow, so the setting cannot
        // be cached from the first call.
        key->writeString("ServiceInfoUrl", setting);
        EXPECT_EQ(GetServiceInfoUrl(), expected);
    }
    // The environment outlives the test and would otherwise point later ones at a deleted folder.
    qunsetenv("NEMRIX_SERVER_HOST");
    qunsetenv("NEMRIX_HKLM_PATH");
}

}  // namespace
