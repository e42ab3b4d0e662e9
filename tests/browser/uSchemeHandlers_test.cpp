/*
 * Runs the local and localres scheme handlers, the request interceptor and the file cache against
 * real web pages and a small test server. A fixture shares one browser runtime across its tests
 * and gives each test its own server, image folder and handlers. The tests load a page from the
 * application's origin or from "localhost", let it request an image, and tell by the reported
 * pixel size which file arrived, or by "error" that none did. The handlers ask the fixture for the
 * access rules through a callback, so a test can change the rules after set-up.
 */
#include "uSchemeHandlers.h"
#include "BrowserTestSupport.h"
#include "JsString.h"
#include "TestRuntimeSettings.h"
#include "TestWebServer.h"
#include "uBridgeScript.h"
#include "uDCEF3.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

// A failed save ends only this helper, not the calling test. Callers give images different sizes
// because the size is what identifies a file later.
void WritePng(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// A page of the test server on 127.0.0.1 and the same server named "localhost", a second
// origin; a root folder with images and an image beside it, outside the root.
class LocalSchemes : public ::testing::Test {
protected:
    // The runtime is built from the static folder and serves the whole suite, so what a test
    // installs on its profile has to be taken off again.
    static void SetUpTestSuite() { runtime = new TCefRuntime(TestRuntimeSettings(folders), {}); }
    static void TearDownTestSuite() {
        delete runtime;
        runtime = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        root = QDir(files.path()).filePath("root");
        ASSERT_TRUE(QDir().mkpath(root + "/img"));
        WritePng(root + "/img/pic 1.png", 7, 5);
        WritePng(files.path() + "/outside.png", 9, 9);
        server.page("/nemrix/page.html", "<html><body>app</body></html>");
        access = [this] { return TLocalSchemeAccess{server.url("/nemrix/"), {root}}; };
        profile()->installUrlSchemeHandler("local", &fileScheme);
        profile()->installUrlSchemeHandler("localres", &resourceScheme);
    }
    // The handlers are members of one test's fixture while the profile lives on, so they are
    // detached before they are destroyed. The next test installs its own under the same two names.
    void TearDown() override {
        profile()->removeUrlSchemeHandler(&fileScheme);
        profile()->removeUrlSchemeHandler(&resourceScheme);
    }

    static QWebEngineProfile* profile() { return runtime->Profile(); }

    // Loads the app page from host ("127.0.0.1" is the app's origin).
    void Open(QWebEnginePage& page, const QString& host = QStringLiteral("127.0.0.1")) {
        QUrl url = server.url("/nemrix/page.html");
        // Only the host changes and the port stays, so the same server answers but the browser
        // sees a different origin.
        url.setHost(host);
        ASSERT_EQ(LoadAndWait(page, url), true);
    }

    QString Url(const char* scheme, const QString& path) const {
        return QString::fromLatin1(scheme) + QStringLiteral("://") +
               QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
    }

    static inline QTemporaryDir folders;
    static inline TCefRuntime* runtime = nullptr;
    TestWebServer server;
    QTemporaryDir files;
    QString root;
    TLocalSchemeAccessSource access;
    // The lambda looks up the access member on every call instead of copying it, which lets a test
    // assign new rules after SetUp has installed the handlers.
    TFileScheme fileScheme{[this] { return access(); }};
    TFileResourceScheme resourceScheme{[this] { return access(); }};
};

TEST_F(LocalSchemes, AppPageShowsImagesOfTheRootsThroughBothSchemes) {
    QWebEnginePage page(profile());
    Open(page);
    EXPECT_EQ(ImageSize(page, Url("local", root + "/img/pic 1.png")), "7x5");
    // The query must not be taken as part of the file name.
    EXPECT_EQ(ImageSize(page, Url("localres", root + "/img/pic 1.png") + "?v=2"), "7x5");
}

TEST_F(LocalSchemes, OtherOriginsAndPathsOutsideTheRootsGetNothing) {
    QWebEnginePage other(profile());
    Open(other, QStringLiteral("localhost"));
    EXPECT_EQ(ImageSize(other, Url("local", root + "/img/pic 1.png")), "error");
    EXPECT_EQ(ImageSize(other, Url("localres", root + "/img/pic 1.png")), "error");

    QWebEnginePage app(profile());
    Open(app);
    for (const char* scheme : {"local", "localres"}) {
        EXPECT_EQ(ImageSize(app, Url(scheme, files.path() + "/outside.png")), "error") << scheme;
        EXPECT_EQ(ImageSize(app, Url(scheme, root + "/../outside.png")), "error") << scheme;
        // The escaped dots are appended after Url(), which would otherwise turn each % into %25.
        // Decoded, root/img/../../outside.png is the existing 9x9 image, so "error" means the path
        // was refused and not that the file was absent.
        EXPECT_EQ(ImageSize(app, Url(scheme, root) + "/img/%2E%2E/%2E%2E/outside.png"), "error")
            << scheme;
    }
}

TEST_F(LocalSchemes, AFileTheUserChoseIsShownThroughLocalOnly) {
    const QString chosen = files.path() + "/outside.png";
    // The third list names single files granted in addition to the roots; this one lies outside
    // root.
    access = [this, chosen] {
        return TLocalSchemeAccess{server.url("/nemrix/"), {root}, {chosen}};
    };
    QWebEnginePage page(profile());
    Open(page);
    EXPECT_EQ(ImageSize(page, Url("local", chosen)), "9x9");
    EXPECT_EQ(ImageSize(page, Url("localres", chosen)), "error");
}

TEST_F(LocalSchemes, LocalReadsAfreshWhileLocalresKeepsItsFirstCopyUntilTheFileGoes) {
    QWebEnginePage page(profile());
    Open(page);
    const QString path = root + "/img/pic 1.png";
    // Each request carries a different n, so the page's own image cache cannot answer and the
    // handler is asked again. The copy kept by localres is found whatever the query says, as n=3
    // shows.
    EXPECT_EQ(ImageSize(page, Url("localres", path) + "?n=1"), "7x5");
    WritePng(path, 4, 3);
    EXPECT_EQ(ImageSize(page, Url("local", path) + "?n=2"), "4x3");
    EXPECT_EQ(ImageSize(page, Url("localres", path) + "?n=3"), "7x5");
    ASSERT_TRUE(QFile::remove(path));
    // A kept copy must not outlive its file.
    EXPECT_EQ(ImageSize(page, Url("localres", path) + "?n=4"), "error");
}

TEST_F(LocalSchemes, ServerImagesComeFromTheirLocalCopyAndTheLogInPageWhileLoggedOnLogsOut) {
    ASSERT_TRUE(QDir().mkpath(root + "/img/images/new_emoticon"));
    // The server's /res is mapped to root/img below, so /res/images/new_emoticon/smile.png has to
    // be found at this path.
    WritePng(root + "/img/images/new_emoticon/smile.png", 6, 4);
    int loginState = lsLoggedOn;
    int loggedOut = 0;
    // Both callbacks capture by reference: later changes to loginState reach the interceptor, and
    // log-outs are counted in loggedOut.
    TRequestInterceptor interceptor(
        [&] {
            return TRequestContext{
                false, LocalCopyRoots("", server.url("/res").toString(), root, root + "/img"),
                server.url("/nemrix/").toString(), QStringList{BridgeOriginOf(server.url("/"))},
                loginState};
        },
        [&] { ++loggedOut; });
    profile()->setUrlRequestInterceptor(&interceptor);
    QWebEnginePage page(profile());
    Open(page);
    // The server has no such images: only the local copy can show.
    EXPECT_EQ(ImageSize(page, server.url("/res/images/new_emoticon/smile.png").toString()), "6x4");
    EXPECT_EQ(ImageSize(page, server.url("/res/images/new_emoticon/frown.png").toString()),
              "error");

    // Success and failure both settle to 0, since only the request itself matters and not the
    // server's answer.
    const QString fetchLogin = QStringLiteral("fetch(%1).then(() => 0, () => 0)")
                                   .arg(JsString(server.url("/nemrix/login").toString()));
    RunScript(page, fetchLogin);
    EXPECT_TRUE(WaitFor([&] { return loggedOut == 1; }));
    loginState = lsLoginCheck;
    RunScript(page, fetchLogin);
    // A condition that stays false makes this a plain 500 ms pause, giving an unwanted log-out
    // time to appear.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(loggedOut, 1) << "only logged during the log-in check";

    // Nobody else's request for it counts: a foreign page, a foreign frame in the application,
    // a sandboxed frame of the application's own address.
    loginState = lsLoggedOn;
    const QString image = QStringLiteral("new Image().src = %1; true")
                              .arg(JsString(server.url("/nemrix/login").toString()));
    QWebEnginePage foreign(profile());
    Open(foreign, QStringLiteral("localhost"));
    RunScript(foreign, image);
    // The no-cors mode lets the request go out from a frame of another origin without the server's
    // consent.
    server.page("/nemrix/frame.html",
                "<html><body><script>fetch('" +
                    server.url("/nemrix/login").toString().toStdString() +
                    "', {mode: 'no-cors'}).then(() => 0, () => 0);</script></body></html>");
    QUrl foreignFrame = server.url("/nemrix/frame.html");
    foreignFrame.setHost("localhost");
    // The first frame has an empty sandbox value, so the attribute is not set and its host alone
    // makes it foreign. The second has the application's address, but allow-scripts without
    // allow-same-origin gives it an opaque origin.
    RunScript(page, QStringLiteral("for (const [src, sandbox] of [[%1, ''], [%2, 'allow-scripts']])"
                                   " { const f = document.createElement('iframe');"
                                   " if (sandbox) f.sandbox = sandbox; f.src = src;"
                                   " document.body.appendChild(f); } true")
                        .arg(JsString(foreignFrame.toString()),
                             JsString(server.url("/nemrix/frame.html").toString())));
    // The application's own request afterwards is the one that counts.
    WaitFor([] { return false; }, 1000);
    RunScript(page, fetchLogin);
    EXPECT_TRUE(WaitFor([&] { return loggedOut == 2; }));
    // Had a foreign request counted as well, the total would pass 2; the pause catches one that
    // arrives late.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(loggedOut, 2);
    // The interceptor is local to this test, so the shared profile must let go of it before it is
    // destroyed.
    profile()->setUrlRequestInterceptor(nullptr);
}

TEST(FileResourceCache, KeepsSmallImagesAndDropsTheLeastRecentlyUsed) {
    TFileResourceCache cache;
    // One byte over the limit is refused, while entries of exactly MaxEntryBytes are accepted
    // below. The tiny clip is refused for its type, not its size.
    const QByteArray big(TFileResourceCache::MaxEntryBytes + 1, 'x');
    cache.Add("/r/big.png", big);
    cache.Add("/r/clip.mp4", "video");
    EXPECT_EQ(cache.Find("/r/big.png"), std::nullopt);
    EXPECT_EQ(cache.Find("/r/clip.mp4"), std::nullopt);

    const QByteArray full(TFileResourceCache::MaxEntryBytes, 'y');
    // Rounds down, so the space left after the loop is smaller than one full entry: limits of 10
    // and 3 would give 3 entries and 1 byte over. Adding another full entry must therefore push
    // one out.
    const int fitting = TFileResourceCache::MaxTotalBytes / TFileResourceCache::MaxEntryBytes;
    for (int i = 0; i < fitting; ++i) {
        cache.Add(QStringLiteral("/r/%1.png").arg(i), full);
    }
    ASSERT_TRUE(cache.Find("/r/0.png"));  // now the most recently used
    cache.Add("/r/extra.gif", full);
    EXPECT_TRUE(cache.Find("/r/0.png"));
    EXPECT_TRUE(cache.Find("/r/extra.gif"));
    // Finding entry 0 made entry 1 the least recently used, so that is the one dropped.
    EXPECT_EQ(cache.Find("/r/1.png"), std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt WebEngine expects custom schemes to be registered before the application object exists,
    // so this call stays first.
    OnRegisterCustomSchemes();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
