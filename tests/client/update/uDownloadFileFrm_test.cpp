// The update download window against a server on 127.0.0.1, on a real display: progress, the
// files it writes, and the failures that stop it with a box.

#include "uDownloadFileFrm.h"

#include "TestHttpServer.h"
#include "WindowTestSupport.h"
#include "uGlobal.h"

#include <httplib.h>

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// A file that cannot be opened reads as empty, so a missing download fails the content comparison.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One download window with a record of its outcome. The boxes are collected as texts, so no dialog
// stops the test, and finished stays empty until the window reports its end.
struct DownloadRun {
    QStringList boxes;
    std::optional<bool> finished;
    QPointer<TFrmFileDownload> form;

    DownloadRun() {
        form = new TFrmFileDownload([this](const QString&, const QString& text) { boxes << text; });
        QObject::connect(form, &TFrmFileDownload::Finished, [this](bool ok) { finished = ok; });
    }
    // The window may have freed itself already; the pointer is then null and the delete does
    // nothing.
    ~DownloadRun() { delete form; }
};

class DownloadWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The log goes into the test's own folder, where Logged can search it.
        LogThread->SetLogFolder(folder.filePath("logs"));
        server.Routes().Get("/a.zip", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content(std::string(1000, 'a'), "application/zip");
        });
        // Half at once, the rest after a pause, so the window is seen half-way.
        server.Routes().Get("/b.zip", [this](const httplib::Request&, httplib::Response& reply) {
            reply.set_content_provider(
                2000, "application/zip", [this](size_t offset, size_t, httplib::DataSink& sink) {
                    // The provider is called again with a growing offset until 2000 bytes are
                    // sent. At offset 0 it sends the first half, and at offset 1000 it waits below
                    // before sending the rest.
                    if (offset == 0) {
                        sink.write(std::string(1000, 'b').data(), 1000);
                        return true;
                    }
                    // Holds the server's thread until the test has looked at the half-way state.
                    // The flag is atomic because the test sets it from another thread.
                    while (!release) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    sink.write(std::string(1000, 'b').data(), 1000);
                    return true;
                });
        });
        server.Routes().Get("/missing.zip", [](const httplib::Request&, httplib::Response& reply) {
            reply.status = 404;
            reply.set_content("no such file", "text/plain");
        });
        server.Routes().Get("/unsized.zip", [](const httplib::Request&, httplib::Response& reply) {
            // A chunked reply carries no Content-Length, which is the case the window must treat
            // as a failure.
            reply.set_chunked_content_provider("application/zip",
                                               [](size_t, httplib::DataSink& sink) {
                                                   sink.write("xyz", 3);
                                                   sink.done();
                                                   return true;
                                               });
        });
        server.Start();
    }
    // Lets a handler that is still waiting return even when the test stopped early, so the server
    // is not destroyed with a blocked request.
    void TearDown() override { release = true; }

    // Nothing in the test creates the "work" folder, so a successful download also shows that the
    // window creates it.
    QString Target(const QString& name) const { return folder.filePath("work/" + name); }

    // Whether the window's "EVENT" log has the line, once it does.
    bool Logged(const QString& line) const {
        // Polled, because the line may reach the file some time after the window has logged it.
        return QTest::qWaitFor(
            [&] {
                for (QDirIterator it(folder.filePath("logs"), {QStringLiteral("EVENT*.log")});
                     it.hasNext();) {
                    QFile file(it.next());
                    if (file.open(QIODevice::ReadOnly) &&
                        QString::fromUtf8(file.readAll())
                            .contains(QStringLiteral(" TFrmFileDownload ") + line + "\r\n")) {
                        return true;
                    }
                }
                return false;
            },
            5000);
    }

    QTemporaryDir folder;
    TestHttpServer server;
    std::atomic<bool> release{false};
};

TEST_F(DownloadWindow, DownloadsEveryFileInTurnAndEndsOk) {
    DownloadRun run;
    // AddFile returns the number of files queued. The entry with an empty address is left out, so
    // the count stays at 1 and the next file makes it 2.
    EXPECT_EQ(run.form->AddFile(server.Url("/a.zip"), Target("a.zip")), 1);
    EXPECT_EQ(run.form->AddFile(QString(), Target("none.zip")), 1);
    EXPECT_EQ(run.form->AddFile(server.Url("/b.zip"), Target("b.zip")), 2);
    run.form->StartDownload();
    run.form->show();
    EXPECT_EQ(run.form->size(), QSize(303, 119));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run.form->LblCaption->text().endsWith("(2/2)"); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return run.form->LblCurrent->text() == QStringLiteral("진행률 : 50%"); }, 20000));
    // The bar gives each file 100 steps, so two files make 200. With the first complete and 1000
    // of 2000 bytes of the second received, it stands at 100 + 50 = 150.
    EXPECT_EQ(run.form->GagWork->maximum(), 200);
    EXPECT_EQ(run.form->GagWork->value(), 150);
    EXPECT_EQ(run.form->LblFile->text(), QStringLiteral("b.zip"));
    // Once the run has started, a new file is turned away with 0, and its target must not exist at
    // the end.
    EXPECT_EQ(run.form->AddFile(server.Url("/a.zip"), Target("late.zip")), 0);
    QTest::qWait(300);
    EXPECT_TRUE(windowtest::Grab(*run.form).save(
        windowtest::ScreenshotPath(QStringLiteral("client/download-progress"))));
    // Set only after the half-way checks and the screenshot, since it lets the server send the
    // second half.
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished.has_value(); }, 20000));
    EXPECT_TRUE(*run.finished);
    EXPECT_TRUE(run.boxes.isEmpty());
    EXPECT_EQ(ReadFile(Target("a.zip")), QByteArray(1000, 'a'));
    EXPECT_EQ(ReadFile(Target("b.zip")), QByteArray(2000, 'b'));
    EXPECT_FALSE(QFile::exists(Target("late.zip")));
}

TEST_F(DownloadWindow, AFailureStopsTheRunWithABoxUntilTheUserCancels) {
    struct Case {
        const char* path;
        const char* box;
        QStringList log;  // %1 the target, %2 the address
    };
    // Each case puts a failing file first and a good one second, so the run must stop before the
    // second is fetched. The first fails by its status, the other by its missing length although
    // its status is 200.
    const Case failures[] = {
        {"/missing.zip",
         "다운로드 실패 : #2 : 404 : Not Found",
         {"HttpCliDownloadFilesRequestDone Error #2 : %1 : %2 : 404 : Not Found"}},
        // The length check's line carries the same number as the status check's.
        {"/unsized.zip",
         "다운로드 실패 : #3",
         {"HttpCliDownloadFilesRequestDone : 1 : GET : 0 : Ready : 200 : OK : %2 : %2 : 3 : 0",
          "HttpCliDownloadFilesRequestDone Error #2 : %1 : %2"}},
    };
    for (const Case& failure : failures) {
        DownloadRun run;
        run.form->AddFile(server.Url(failure.path), Target("first.zip"));
        run.form->AddFile(server.Url("/a.zip"), Target("second.zip"));
        run.form->StartDownload();
        run.form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.boxes.isEmpty(); }, 20000)) << failure.path;
        // Compared as a whole list, so a second box for the same failure would be noticed.
        EXPECT_EQ(run.boxes, QStringList{QString::fromUtf8(failure.box)});
        for (const QString& line : failure.log) {
            const QString expected = QString(line)
                                         .replace("%1", Target("first.zip"))
                                         .replace("%2", server.Url(failure.path));
            EXPECT_TRUE(Logged(expected)) << expected.toStdString();
        }
        // Long enough for a window that closed itself or went on to the next file to show it.
        QTest::qWait(1500);
        EXPECT_FALSE(run.finished.has_value()) << "the window waits for the user";
        EXPECT_FALSE(QFile::exists(Target("second.zip")));
        // Only this click ends the run, and it reports not ok.
        QTest::mouseClick(run.form->LblBtnClose, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished.has_value(); }, 5000));
        EXPECT_FALSE(*run.finished);
    }
}

// Showing the window with nothing running makes it finish by itself with false. That holds for a
// file that was queued but never started, and for a start with an empty queue.
TEST_F(DownloadWindow, WithoutAStartItClosesAtOnceNotOk) {
    DownloadRun idle;
    idle.form->AddFile(server.Url("/a.zip"), Target("a.zip"));
    idle.form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle.finished.has_value(); }, 5000));
    EXPECT_FALSE(*idle.finished);
    EXPECT_FALSE(QFile::exists(Target("a.zip")));

    DownloadRun empty;
    empty.form->StartDownload();
    empty.form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty.finished.has_value(); }, 5000));
    EXPECT_FALSE(*empty.finished);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
