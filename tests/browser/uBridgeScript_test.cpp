#include "uBridgeScript.h"

#include "uProductInfo.h"

#include <gtest/gtest.h>

TEST(BridgeScript, OriginsAreSchemeHostAndPortOfTheGivenAddresses) {
    TProductUrlInfo urls;
    urls.Homepage = QStringLiteral("https://app.example:443/home/");
    urls.NemrixRoot = QStringLiteral("https://APP.example/nemrix/");
    urls.FileRoot = QStringLiteral("http://files.example:8080/upload/");
    const QStringList origins = BridgeOrigins(urls);
    EXPECT_EQ(origins, (QStringList{"https://app.example:443", "http://files.example:8080"}));

    struct Case {
        const char* url;
        bool bound;
    };
    const Case cases[] = {
        {"https://app.example/pc/main", true},
        {"https://app.example:443/x", true},
        {"http://app.example/pc/main", false},  // another scheme
        {"https://app.example:8443/", false},
        {"https://evil.app.example/", false},
        {"http://files.example:8080/a.html", true},
        {"http://files.example/a.html", false},
        {"about:blank", false},
        {"data:text/html,x", false},
        {"file:///home/a.html", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBridgeOrigin(QUrl(c.url), origins), c.bound) << c.url;
    }
}

TEST(BridgeScript, NoAddressesBindNothing) {
    EXPECT_TRUE(BridgeOrigins(TProductUrlInfo{}).isEmpty());
    EXPECT_FALSE(IsBridgeOrigin(QUrl("http://127.0.0.1/"), {}));
}
