// Which program opens a link: the browser of the settings where it is installed and not the
// default already, else the desktop's default handler.

#include "uOpenUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(ChooseUrlOpener, TheChosenBrowserOnlyWhenItIsInstalledAndNotTheDefault) {
    struct Case {
        const char* chosen;
        const char* defaultBrowser;
        bool edge, chrome;
        TUrlOpener opener;
    };
    // With Chrome chosen and Firefox the default, chrome true gives Chrome and chrome false gives
    // Shell. IE has no installed flag and is taken even with both flags false. An empty choice or
    // a name such as Opera falls to Shell, as does a choice that is already the default.
    const Case cases[] = {
        {"Chrome", "Chrome", true, true, TUrlOpener::Shell},
        {"Chrome", "Firefox", true, true, TUrlOpener::Chrome},
        {"Chrome", "Firefox", true, false, TUrlOpener::Shell},
        {"Edge", "Chrome", true, true, TUrlOpener::Edge},
        {"Edge", "Chrome", false, true, TUrlOpener::Shell},
        {"Edge", "Edge", true, true, TUrlOpener::Shell},
        {"IE", "Chrome", false, false, TUrlOpener::IE},
        {"IE", "IE", false, false, TUrlOpener::Shell},
        {"", "Chrome", true, true, TUrlOpener::Shell},
        {"Opera", "Firefox", true, true, TUrlOpener::Shell},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseUrlOpener(QString::fromLatin1(c.chosen),
                                  QString::fromLatin1(c.defaultBrowser), c.edge, c.chrome),
                  c.opener)
            << c.chosen << " / " << c.defaultBrowser;
    }
}

TEST(DefaultServerPage, TheServiceInformationHostWithThePagesPath) {
    qputenv("NEMRIX_SERVER_HOST", "127.0.0.1:7999");
    EXPECT_EQ(DefaultServerPage("/nemrix/nxnotice"), "http://127.0.0.1:7999/nemrix/nxnotice");
}

}  // namespace
