/*
 * Checks which page addresses may have the bridge. BridgeOrigins derives a list of origins from
 * the product's configured addresses, and IsBridgeOrigin compares a page's address with that list.
 */
#include "uBridgeScript.h"

#include "uProductInfo.h"

#include <gtest/gtest.h>

TEST(BridgeScript, OriginsAreSchemeHostAndPortOfTheApplicationsOwnAddresses) {
    TProductUrlInfo urls;
    urls.Homepage = QStringLiteral("https://app.example:443/home/");
    urls.NemrixRoot = QStringLiteral("https://APP.example/nemrix/");
    urls.ServiceRoot = QStringLiteral("https://service.example/");
    urls.FileRoot = QStringLiteral("https://files.example:8080/upload/");
    urls.ResourceRoot = QStringLiteral("https://res.example/");
    const QStringList origins = BridgeOrigins(urls);
    // Homepage and NemrixRoot become one entry once the host is in lower case and the default
    // https port is written out. The service, file and resource roots add none.
    EXPECT_EQ(origins, QStringList{"https://app.example:443"});

    struct Case {
        const char* url;
        bool bound;
    };
    // An address without a port matches through its scheme's default, 443. A different port,
    // scheme or subdomain makes it another origin.
    const Case cases[] = {
        {"https://app.example/pc/main", true},
        {"https://app.example:443/x", true},
        {"http://app.example/pc/main", false},  // another scheme
        {"https://app.example:8443/", false},
        {"https://evil.app.example/", false},
        {"https://files.example:8080/a.html", false},  // what users uploaded
        {"https://res.example/a.html", false},
        {"https://service.example/", false},
        {"about:blank", false},
        {"data:text/html,x", false},
        {"file:///home/a.html", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBridgeOrigin(QUrl(c.url), origins), c.bound) << c.url;
    }
}

TEST(BridgeScript, PlainHttpOnlyForServersOnThisMachine) {
    struct Case {
        const char* root;
        bool bound;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/nemrix/", true},
        {"http://127.9.1.2/", true},
        {"http://localhost:3000/", true},
        {"http://[::1]:3000/", true},
        {"http://app.example/nemrix/", false},
        {"http://10.0.0.1/", false},
        {"http://127.0.0.1.evil.net/", false},
        {"http://128.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
    };
    for (const Case& c : cases) {
        TProductUrlInfo urls;
        urls.NemrixRoot = QString::fromLatin1(c.root);
        // Only NemrixRoot is set, so the list holds one origin or none.
        EXPECT_EQ(BridgeOrigins(urls).size(), c.bound ? 1 : 0) << c.root;
    }
}

TEST(BridgeScript, NoAddressesBindNothing) {
    EXPECT_TRUE(BridgeOrigins(TProductUrlInfo{}).isEmpty());
    // An empty list matches nothing, not even a loopback address.
    EXPECT_FALSE(IsBridgeOrigin(QUrl("http://127.0.0.1/"), {}));
}
