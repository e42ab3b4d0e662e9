/*
 * Checks the list of engine switches built from the installation language and an optional proxy
 * configuration, and the flags text made from such a list. No engine is started; the functions are
 * called directly. Positions are checked as well as contents: the language comes first, then the
 * proxy switches if there are any, then the fixed ones.
 */
#include "uDCEF3.h"

#include <gtest/gtest.h>

namespace {

// Compared as a list, so the order counts too; a switch added to the runtime has to be added here
// at the same place.
const QStringList FixedSwitches{"enable-media-stream",
                                "enable-usermedia-screen-capturing",
                                "disable-direct-write",
                                "disable-directwrite-for-UI",
                                "disable-gpu",
                                "disable-gpu-compositing",
                                "enable-begin-frame-scheduling"};

// Drops the values, so a comparison of names does not notice a changed value.
QStringList Names(const QList<TCefSwitch>& switches) {
    QStringList names;
    for (const TCefSwitch& option : switches) {
        names.append(option.Name);
    }
    return names;
}

TEST(RuntimeSwitches, LanguageFollowsTheInstallationLanguage) {
    const struct {
        const char* installLang;
        // Unknown codes fall back to en-US, among them the empty one and "042", which is only the
        // tail of 1042.
        const char* expected;
    } cases[] = {
        {"1042", "ko"}, {"1041", "ja"}, {"1033", "en-US"}, {"", "en-US"}, {"042", "en-US"}};
    for (const auto& c : cases) {
        const auto switches = OnBeforeCommandLineProcessing(QString::fromLatin1(c.installLang), {});
        ASSERT_FALSE(switches.isEmpty());
        EXPECT_EQ(switches.first(), (TCefSwitch{"lang", QString::fromLatin1(c.expected)}))
            << c.installLang;
        EXPECT_EQ(Names(switches.mid(1)), FixedSwitches) << c.installLang;
    }
}

TEST(RuntimeSwitches, AutomaticProxyDetectionAddsTheProxyTrioBeforeTheFixedSwitches) {
    // The empty address is a case of its own: AutoDetect alone brings in the three switches, and
    // proxy-server then carries an empty value.
    for (const QString& pacUrl : {QStringLiteral("http://proxy.example/auto.pac"), QString()}) {
        TIEProxyConfig proxy;
        proxy.AutoDetect = true;
        proxy.AutoConfigUrl = pacUrl;
        const auto switches = OnBeforeCommandLineProcessing("1042", proxy);
        // Four switches come before the fixed ones: lang and the three proxy switches.
        ASSERT_EQ(switches.size(), 4 + FixedSwitches.size());
        EXPECT_EQ(switches[1], (TCefSwitch{"proxy-server", pacUrl}));
        EXPECT_EQ(switches[2], (TCefSwitch{"no-proxy-server", std::nullopt}));
        EXPECT_EQ(switches[3], (TCefSwitch{"no-referrers", std::nullopt}));
        EXPECT_EQ(Names(switches.mid(4)), FixedSwitches);
    }
}

// AutoDetect keeps its default here; a configured address or proxy does not add switches by
// itself.
TEST(RuntimeSwitches, ProxyConfigurationWithoutAutomaticDetectionAddsNothing) {
    TIEProxyConfig proxy;
    proxy.AutoConfigUrl = QStringLiteral("http://proxy.example/auto.pac");
    proxy.Proxy = QStringLiteral("proxy.example:3128");
    EXPECT_EQ(Names(OnBeforeCommandLineProcessing("1042", proxy).mid(1)), FixedSwitches);
}

TEST(RuntimeSwitches, SecurityWeakeningSwitchesAreNeverAdded) {
    TIEProxyConfig proxy;
    // Turned on so that the longer list, with the proxy switches, is the one searched.
    proxy.AutoDetect = true;
    const QStringList names = Names(OnBeforeCommandLineProcessing("1042", proxy));
    for (const char* unsafe : {"no-sandbox", "allow-file-access-from-files", "disable-web-security",
                               "allow-http-screen-capture"}) {
        EXPECT_FALSE(names.contains(QString::fromLatin1(unsafe))) << unsafe;
    }
}

TEST(RuntimeSwitches, FlagsTextKeepsEmptyValuesAndBlanksInsideValues) {
    const QList<TCefSwitch> switches{{"lang", "ko"},
                                     {"proxy-server", QString()},
                                     {"proxy-server", "http://h/a b.pac"},
                                     {"no-referrers", std::nullopt}};
    // A switch without a value is a bare name, while an empty value keeps its equals sign. The
    // blank in "a b.pac" becomes %20, so the value stays one piece in text that separates flags by
    // blanks.
    EXPECT_EQ(CefSwitchesToFlags(switches),
              "--lang=ko --proxy-server= --proxy-server=http://h/a%20b.pac --no-referrers");
}

}  // namespace
