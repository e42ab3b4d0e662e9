/*
 * Runs real downloads from a local HTTP server through a web engine page and checks the files on
 * disk and the reports to the page. A script starts a navigation, the shared profile hands the
 * download to TDownloadHost, and the host's calls run as script in the main page. That page stores
 * them in window.calls, which the tests poll. Folders and addresses come from the globals MyInfo
 * and ProductUrlInfo, so SetUp sets them before the page loads.
 */
#include "DownloadHost.h"
#include "BrowserTestSupport.h"
#include "TestRuntimeSettings.h"
#include "WebPage.h"
#include "uDCEF3.h"
#include "uPopupChromiumInfo.h"
#include "uProductInfo.h"

#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Serves the app page, a file whose suggested name tries to leave the folder and break the
// page's script, and a download that never ends.
class DownloadServer {
public:
    DownloadServer() {
        // Each call's arguments are kept as one array, so the tests can read them by index. The
        // handler must exist before a download starts, or its calls are lost.
        server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "<html><body><script>window.calls = [];"
                "window.onDownloadUpdated = (...a) => window.calls.push(a);"
                "</script></body></html>",
                "text/html");
        });
        server_.Get("/files/F77/get", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition",
                                "attachment; filename=\"..%2F..%2Fsay%22hi%22%0A.txt\"");
            response.set_content("hello", "application/octet-stream");
        });
        // The file server marks its downloads in the header it sends a logged-on user only.
        const auto marked = [](const char* marker, const char* name) {
            // The handler outlives this constructor, so it copies the two pointers, which point to
            // string literals.
            return [=](const httplib::Request& request, httplib::Response& response) {
                const bool loggedOn =
                    request.get_header_value("Cookie").find("session=1") != std::string::npos;
                response.set_header(
                    "Content-Disposition",
                    std::string(loggedOn ? marker : "attachment;") + " filename=\"" + name + "\"");
                response.set_content("marked", "application/octet-stream");
            };
        };
        server_.Get("/files/D1/a/inline", marked("inline;", "a.txt"));
        server_.Get("/files/M2/b/multi", marked("multi;", "b.txt"));
        server_.Get("/lib", [](const httplib::Request&, httplib::Response& response) {
            // The header always says attachment; an inline marker can come only from the address
            // the test asks for.
            response.set_header("Content-Disposition", "attachment; filename=\"libqevil.so\"");
            response.set_content("ELF", "application/octet-stream");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition", "attachment; filename=\"slow.bin\"");
            // A chunked answer carries no length. The library calls the provider again and again
            // until it returns false, here about 20 chunks of 1 KB a second.
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                    const std::string chunk(1024, 'x');
                    sink.write(chunk.data(), chunk.size());
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return !stopping_;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop that comes before the accept loop runs is dropped, and the destructor's join
        // would then never return.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~DownloadServer() {
        // Set before the join: the listening thread ends only after its workers, and one of them
        // may still be sending /slow.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    QUrl url(const char* path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }

private:
    httplib::Server server_;
    // Written by the test's thread and read by a server worker.
    std::atomic<bool> stopping_ = false;
    int port_ = 0;
    std::thread thread_;
};

class Downloads : public ::testing::Test {
protected:
    // Built once for the suite, before the first fixture object, because the page member takes its
    // profile from here.
    static void SetUpTestSuite() { runtime = new TCefRuntime(TestRuntimeSettings(folders), {}); }
    static void TearDownTestSuite() {
        delete runtime;
        runtime = nullptr;
    }
    void SetUp() override {
        // A new folder for each test, so file counts start at zero.
        MyInfo.ReceivedFileFolder = received.path();
        MyInfo.IsDirectFileDownload = true;
        // The path part after this root is the file id the page hears: /files/F77/get is reported
        // as F77.
        ProductUrlInfo.FileRoot = server.url("/files").toString();
        page.setRole(TBrowserRole::Main);
        host.Attach(runtime->Profile());
        ASSERT_EQ(LoadAndWait(page, server.url("/page")), true);
    }

    // Starts a download from the page as a link click would.
    void Download(const QUrl& url) {
        // A navigation that turns into a download leaves the page in place, so window.calls
        // survives it.
        RunScript(page, QStringLiteral("location.href = '%1';").arg(url.toString()));
    }
    // The calls the page received: [window, id, fileId, path, inline, multi, valid, progress,
    // complete, cancelled, speed, percent, total, received].
    QVariantList Calls() { return RunScript(page, "window.calls").toList(); }
    // Polls the page (never from inside another wait) until done() holds or 15 s pass.
    template <typename Done>
    bool PollPage(Done done) {
        for (int i = 0; i < 300; ++i) {
            if (done()) {
                return true;
            }
            // A condition that never holds makes this a 50 ms pause that keeps the event loop, and
            // with it the download, running.
            WaitFor([] { return false; }, 50);
        }
        return done();
    }
    int Ends() {
        int ends = 0;
        for (const QVariant& call : Calls()) {
            const QVariantList values = call.toList();
            // Counts calls that report complete or cancelled, not downloads, so an end reported
            // twice for one download shows as 2.
            ends += values.value(8).toBool() || values.value(9).toBool();
        }
        return ends;
    }

    static inline QTemporaryDir folders;
    static inline TCefRuntime* runtime = nullptr;
    DownloadServer server;
    QTemporaryDir received;
    WebPage page{runtime->Profile()};
    int asked = 0;
    // The host's callbacks use page and asked. It is declared after both and so is destroyed
    // first.
    TDownloadHost host{[this](const QString& script) { page.runJavaScript(script); },
                       [this](const QString&) {
                           // Stands for the user's choice of a path: the empty answer is a cancel,
                           // and the counter shows how often the user was asked.
                           ++asked;
                           return QString();
                       }};
};

TEST_F(Downloads, HostileNameLandsInTheFolderAndThePageHearsTheEndOnce) {
    Download(server.url("/files/F77/get"));
    ASSERT_TRUE(PollPage([&] { return Ends() > 0; }));
    const QStringList files = QDir(received.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    // The exact name is left open; the test only requires one file directly in the folder, without
    // quote, line break or slash.
    EXPECT_FALSE(files.first().contains('"') || files.first().contains('\n') ||
                 files.first().contains('/'))
        << files.first().toStdString();
    const QString saved = QDir(received.path()).filePath(files.first());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello");

    const QVariantList last = Calls().last().toList();
    EXPECT_EQ(last.value(0).toString(), "app-main:0");
    EXPECT_EQ(last.value(2).toString(), "F77");
    EXPECT_EQ(QFileInfo(last.value(3).toString()).canonicalFilePath(),
              QFileInfo(saved).canonicalFilePath());
    EXPECT_TRUE(last.value(8).toBool());
    // The received bytes: "hello" has 5.
    EXPECT_EQ(last.value(13).toLongLong(), 5);
    // Leaves time for a second end to arrive; without the pause the next check would prove only
    // that one came.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Ends(), 1);
}

TEST_F(Downloads, TheFileServersInlineAndMultiMarkersAreReadWithThePagesCookies) {
    MyInfo.IsDirectFileDownload = false;
    // Takes the name a.txt, so the inline download below has to become a(1).txt.
    QFile existing(QDir(received.path()).filePath("a.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // Without the session cookie the server marks nothing: the user is asked (and cancels, which
    // the page hears as a call with no path).
    Download(server.url("/files/D1/a/inline"));
    ASSERT_TRUE(PollPage([&] { return Calls().size() == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Calls().first().toList().value(3).toString(), "");

    RunScript(page, "document.cookie = 'session=1; path=/'");
    Download(server.url("/files/D1/a/inline"));
    // Ends counts since the page was loaded, so the steps expect 1, 2 and 3. The download
    // cancelled at the question adds none.
    ASSERT_TRUE(PollPage([&] { return Ends() == 1; }));
    EXPECT_EQ(asked, 1) << "an inline download is saved beside the existing file";
    EXPECT_TRUE(QFileInfo::exists(QDir(received.path()).filePath("a(1).txt")));
    QVariantList last = Calls().last().toList();
    EXPECT_EQ(last.value(2).toString(), "D1");
    EXPECT_TRUE(last.value(4).toBool());
    EXPECT_FALSE(last.value(5).toBool());

    QTemporaryDir multiFolder;
    // The folder is set for one window name, the same "app-main:0" the page gets as the first
    // value of its calls.
    host.SetMultiDownloadFolder("app-main:0", multiFolder.path());
    Download(server.url("/files/M2/b/multi"));
    ASSERT_TRUE(PollPage([&] { return Ends() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(QDir(multiFolder.path()).filePath("b.txt")));
    last = Calls().last().toList();
    EXPECT_EQ(last.value(2).toString(), "M2");
    EXPECT_TRUE(last.value(5).toBool());

    // The multi-file download ended: its files go to the received-file folder again.
    host.SetMultiDownloadFolder("app-main:0", {});
    Download(server.url("/files/M2/b/multi"));
    ASSERT_TRUE(PollPage([&] { return Ends() == 3; }));
    EXPECT_TRUE(QFileInfo::exists(QDir(received.path()).filePath("b.txt")));
    EXPECT_EQ(asked, 1);
}

TEST_F(Downloads, TheAddressesInlineMarkerSavesWithoutAskingOnlyFromTheFileServersOrigin) {
    MyInfo.IsDirectFileDownload = false;
    const QString saved = QDir(received.path()).filePath("libqevil.so");
    // Another server (another origin of the same machine): the user is asked, and cancels.
    QUrl foreign = server.url("/lib?id=1&ContentDisposition=inline");
    // Only the host changes; port, path and marker stay the same, so the origin alone decides the
    // outcome.
    foreign.setHost("localhost");
    Download(foreign);
    ASSERT_TRUE(PollPage([&] { return Calls().size() == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(saved));

    // /lib is not below the file root /files, yet nobody is asked: the origin counts, not the
    // path.
    Download(server.url("/lib?id=1&ContentDisposition=inline"));
    ASSERT_TRUE(PollPage([&] { return Ends() == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(saved));
}

TEST_F(Downloads, ADownloadInATalkWindowLandsInTheFolderAndIsReportedUnderItsName) {
    // Uses the same profile, so its downloads reach the same host object.
    WebPage talk(runtime->Profile());
    talk.setRole(TBrowserRole::Popup, pkChat);
    talk.setDirectName("chat:7");
    ASSERT_EQ(LoadAndWait(talk, server.url("/page")), true);
    // Download() would start it from the main page, so the script runs in the talk window itself.
    RunScript(talk,
              QStringLiteral("location.href = '%1';").arg(server.url("/files/F77/get").toString()));
    ASSERT_TRUE(PollPage([&] { return Ends() > 0; }));
    // Calls() reads the main page: the report goes there, with the talk window's name in front.
    EXPECT_EQ(Calls().last().toList().value(0).toString(), "chat:7");
    EXPECT_EQ(QDir(received.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(Downloads, LogOutCancelsARunningDownloadAndItsPageHearsNoMore) {
    Download(server.url("/slow"));
    // One call heard means the download is running, so there is something to cancel.
    ASSERT_TRUE(PollPage([&] { return !Calls().isEmpty(); }));
    host.CancelPendingDownloads();
    // Calls already on their way may still arrive in this pause. The count after it is the
    // baseline that must not grow in the second pause.
    WaitFor([] { return false; }, 500);
    const int heard = Calls().size();
    // A log-out cancel is not reported as an end, unlike the page's own cancel in the next test.
    EXPECT_EQ(Ends(), 0);
    // Nothing of it stays in the folder, and nothing more reaches a page.
    EXPECT_TRUE(PollPage([&] { return QDir(received.path()).entryList(QDir::Files).isEmpty(); }))
        << QDir(received.path()).entryList(QDir::Files).join(", ").toStdString();
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(Calls().size(), heard);

    // The next session's downloads are reported as before.
    Download(server.url("/files/F77/get"));
    ASSERT_TRUE(PollPage([&] { return Ends() == 1; }));
}

TEST_F(Downloads, CancelFromThePageEndsTheDownloadOnce) {
    Download(server.url("/slow"));
    ASSERT_TRUE(PollPage([&] { return !Calls().isEmpty(); }));
    const quint32 id = Calls().first().toList().value(1).toUInt();
    host.Items().CancelDownloadItem(id);
    ASSERT_TRUE(PollPage([&] { return Ends() > 0; }));
    // Cancelling an id that has already ended must not produce a second end.
    host.Items().CancelDownloadItem(id);
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Ends(), 1);
    EXPECT_TRUE(Calls().last().toList().value(9).toBool());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt WebEngine accepts custom schemes only before the application object exists, so this call
    // stays first.
    OnRegisterCustomSchemes();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // No exec() is needed: the waits inside the tests run the event loop.
    return RUN_ALL_TESTS();
}
