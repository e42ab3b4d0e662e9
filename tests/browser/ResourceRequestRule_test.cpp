/*
 * Checks two rules applied to requests before they are sent. The first sends a server image to its
 * local copy when one exists, tested on real files in a temporary folder. The second notices that
 * the login page is requested in a state where the user is already logged on, and a companion
 * check decides from the request's origin whether it counts at all.
 */
#include "ResourceRequestRule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Local copies of two server folders: the emoticons (with one file) and the chat backgrounds
// (no folder at all).
class LocalCopies : public ::testing::Test {
protected:
    // A failed assertion here is fatal and keeps the test body from running on a half-made folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resources = dir.filePath("res");
        images = dir.filePath("img");
        ASSERT_TRUE(QDir().mkpath(images + "/images/new_emoticon/set"));
        QFile file(images + "/images/new_emoticon/set/smile.PNG");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This file really exists where the climbing address leads: from
        // "img/images/new_emoticon", three steps up reach the folder that holds "secret.png". The
        // refusal therefore can't come from a missing file.
        QFile outside(dir.filePath("secret.png"));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    }
    std::optional<QUrl> Rewrite(const QString& url, TRequestKind kind = TRequestKind::Image,
                                bool useHttps = false) {
        return LocalResourceRewrite(url, kind, useHttps,
                                    LocalCopyRoots("http://f", "http://r", resources, images));
    }

    QTemporaryDir dir;
    QString resources, images;
};

TEST_F(LocalCopies, ServerImagesWithALocalCopyAreReadFromIt) {
    // Slashes are left out of the percent encoding. The path starts with one, so the address gets
    // the three slashes of a local address.
    const QUrl local =
        QUrl::fromEncoded("localres://" + QUrl::toPercentEncoding(
                                              images + "/images/new_emoticon/set/smile.PNG", "/"));
    EXPECT_EQ(Rewrite("http://r/images/new_emoticon/set/smile.PNG"), local);
    EXPECT_EQ(Rewrite("http://r/images/new_emoticon/set/smile.PNG", TRequestKind::Xhr), local);

    // Each row departs from the rewritten request in one respect: a query, another request kind,
    // https in use, no local file, a climb out of the folder, a folder without a copy, or another
    // server.
    const struct {
        const char* url;
        TRequestKind kind;
        bool useHttps;
    } untouched[] = {
        {"http://r/images/new_emoticon/set/smile.PNG?v=1", TRequestKind::Image, false},
        {"http://r/images/new_emoticon/set/smile.PNG", TRequestKind::Font, false},
        {"http://r/images/new_emoticon/set/smile.PNG", TRequestKind::Other, false},
        {"http://r/images/new_emoticon/set/smile.PNG", TRequestKind::Image, true},
        {"http://r/images/new_emoticon/set/frown.png", TRequestKind::Image, false},
        {"http://r/images/new_emoticon/../../../secret.png", TRequestKind::Image, false},
        {"http://f/upload/chatbg/smile.PNG", TRequestKind::Image, false},  // no such folder
        {"http://other/images/new_emoticon/set/smile.PNG", TRequestKind::Image, false},
    };
    for (const auto& c : untouched) {
        EXPECT_EQ(Rewrite(c.url, c.kind, c.useHttps), std::nullopt) << c.url;
    }
    // An address that is already local is not rewritten again, so a redirected request does not
    // loop.
    EXPECT_EQ(Rewrite(local.toString()), std::nullopt);
}

TEST(SilentLogout, TheLogInPageWhileLoggedOnLogsOut) {
    const QString root = "http://s/nemrix/";
    // The address is matched by its end, so "x?r=" before the login address still counts while
    // "login?next=1" does not. States 0 and 1 are an ordinary login and state 2 its check; in the
    // rows with states 3 and 5 the same page means a logout.
    const struct {
        QString url;
        int state;
        std::optional<bool> loggedOut;  // none: not watched
        QString line;
    } cases[] = {
        {root + "login", 0, false, "BeforeResourceLoad lsLogin : 0"},
        {root + "login", 1, false, "BeforeResourceLoad lsLogin : 1"},
        {root + "login", 2, false, "BeforeResourceLoad lsLoginCheck : 2"},
        {root + "login", 5, true,
         "BeforeResourceLoad FAIL 0 - " + root + "login - main - " + root + " : 5"},
        {"x?r=" + root + "loginpc?lang=ko", 3, true,
         "BeforeResourceLoad FAIL 0 - x?r=" + root + "loginpc?lang=ko - main - " + root + " : 3"},
        {root + "login?next=1", 5, std::nullopt, ""},
        {root + "loginpc", 5, std::nullopt, ""},
        {root + "main", 5, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<TLogoutWatch> watch = WatchSilentLogout(c.url, root, c.state, "main");
        // Stopping here on a mismatch also guards the read of c.loggedOut below, which holds a
        // value only when a watch is expected.
        ASSERT_EQ(watch.has_value(), c.loggedOut.has_value()) << c.url.toStdString();
        if (watch) {
            EXPECT_EQ(watch->LoggedOut, *c.loggedOut) << c.url.toStdString();
            EXPECT_EQ(watch->LogLine, c.line);
        }
    }
    // With an empty root the bare text "login" would equal root plus "login", so the empty root
    // has to be refused first.
    EXPECT_EQ(WatchSilentLogout("login", "", 5, "main"), std::nullopt) << "no root yet";
}

TEST(SilentLogout, HeedsOnlyTheApplicationsOwnRequests) {
    const QStringList app{"https://h:443"};
    struct Case {
        const char* name;
        const char* initiator;
        const char* firstParty;
        bool topPageLoad;
        bool counts;
    };
    const Case cases[] = {
        {"the application's script", "https://h", "https://h/pc/main", false, true},
        {"the browser loads the top page", "", "https://h/login", true, true},
        {"a foreign top page", "https://evil.test", "https://evil.test/", false, false},
        {"a foreign frame in the application", "https://evil.test", "https://h/pc/main", false,
         false},
        {"a sandboxed frame", "null", "https://h/pc/main", false, false},
        {"a frame nobody names", "", "https://h/pc/main", false, false},
        {"a foreign page sends the top page there", "https://evil.test", "https://h/login", true,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsApplicationRequest(QUrl(c.initiator), QUrl(c.firstParty), c.topPageLoad, app),
                  c.counts)
            << c.name;
    }
}

}  // namespace
