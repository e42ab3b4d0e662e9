// The log thread on real files and real threads.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ScriptedLogClock.h"
#include "uLogThread.h"

namespace {

// One fixed time for all lines sends them to the files of 20240301, whatever day the test runs on.
const QDateTime fixedNow = LocalTime(2024, 3, 1, 9, 30, 0, 0);

// The texts of the lines of a log file, each checked to be one whole stamped line.
QStringList TextsOf(const QString& path) {
    // A file that cannot be opened gives an empty list, the same as a file without lines, so
    // callers compare with the texts they expect.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.isEmpty() || content.endsWith("\r\n")) << path.toStdString();
    static const QRegularExpression stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
    QStringList texts;
    // The last CRLF leaves an empty piece behind it, which is skipped. A line broken up by another
    // thread's text would leave a piece without a stamp and fail the match.
    for (const QString& line : content.split("\r\n", Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = stamp.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        texts << line.mid(match.capturedLength());
    }
    return texts;
}

// Members are destroyed in reverse order, so the log thread goes first, while the clock it reads
// and the folder it writes to still exist.
class LogThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString Folder() const { return root.path() + "/Documents/Zephlor/log/nemrix"; }
    QString File(const char* name) const { return Folder() + "/" + name; }

    QTemporaryDir root;
    ScriptedLogClock clock{{fixedNow}};
    TLogThread logThread;
};

TEST_F(LogThreadTest, EventAndErrorLinesAreWrittenOtherKindsAcceptedAndDropped) {
    logThread.SetLogFolder(Folder());
    const struct {
        const char* kind;
        const char* text;
    } lines[] = {{"EVENT", "event line"},
                 {"DEBUG", "debug line"},
                 {"ERROR", "error line"},
                 {"event", "lower-case kind"}};
    // Log accepts every kind, so true does not promise a line in a file. Kinds are compared with
    // their case: "event" is dropped like "DEBUG".
    for (const auto& [kind, text] : lines) {
        EXPECT_TRUE(logThread.Log(kind, text)) << kind;
    }
    // Returns only when the queue has been worked off, so the files can be read without waiting.
    logThread.Terminate();

    EXPECT_EQ(TextsOf(File("EVENT20240301.log")), QStringList{"event line"});
    EXPECT_EQ(TextsOf(File("ERROR20240301.log")), QStringList{"error line"});
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 2);
}

TEST_F(LogThreadTest, LinesFromTwoThreadsAreWholeAndInTheOrderOfTheirLogCalls) {
    logThread.SetLogFolder(Folder());
    std::mutex orderLock;
    QStringList logOrder;
    auto writer = [&](const QString& name) {
        for (int i = 0; i < 1000; ++i) {
            const QString text = name + QString::number(i) + " " + QString(200, QChar('x'));
            // Held over both the Log call and the note of it, so logOrder is the true order of the
            // calls. Without it a thread could be interrupted between the two and the lists would
            // differ by chance.
            std::lock_guard lock(orderLock);
            ASSERT_TRUE(logThread.Log("EVENT", text));
            logOrder << text;
        }
    };
    std::thread first(writer, "first ");
    std::thread second(writer, "second ");
    first.join();
    second.join();
    // Both writers are joined before this, so none of their lines can be refused.
    logThread.Terminate();

    EXPECT_EQ(TextsOf(File("EVENT20240301.log")), logOrder);
}

TEST_F(LogThreadTest, EveryLineAcceptedBeforeTheEndIsWrittenAndLaterOnesAreRefused) {
    logThread.SetLogFolder(Folder());
    std::atomic<bool> started = false;
    // Sized before the threads start and never resized, and each thread appends only to its own
    // list, so no lock is needed.
    std::vector<QStringList> acceptedPerThread(4);
    std::vector<std::thread> writers;
    for (std::size_t t = 0; t < acceptedPerThread.size(); ++t) {
        // The index is captured by value because the loop changes it while the threads run.
        writers.emplace_back([&, t] {
            for (int i = 0;; ++i) {
                const QString text = QString("writer %1 line %2").arg(t).arg(i);
                if (!logThread.Log("EVENT", text)) {
                    return;
                }
                acceptedPerThread[t] << text;
                started = true;
            }
        });
    }
    // Waits for the first accepted line, so that the end begins while the writers are busy and not
    // before they have started.
    while (!started) {
        std::this_thread::yield();
    }
    logThread.Terminate();
    // The writers stop only when a line is refused, so joining them before Terminate would wait
    // forever.
    for (std::thread& writer : writers) {
        writer.join();
    }

    QStringList accepted;
    for (const QStringList& lines : acceptedPerThread) {
        accepted << lines;
    }
    QStringList written = TextsOf(File("EVENT20240301.log"));
    // The order between the threads was not recorded, so only the sets of lines are compared. A
    // line that was accepted but lost, or refused but written, would still make them differ.
    accepted.sort();
    written.sort();
    EXPECT_EQ(written, accepted);
    EXPECT_FALSE(logThread.Log("EVENT", "after the end"));
}

// The lines wait for the folder; the end then begins with all of them still queued, from a
// thread that runs no event loop.
TEST_F(LogThreadTest, LinesQueuedWhenTheEndBeginsAreAllWritten) {
    QStringList logged;
    for (int i = 0; i < 5000; ++i) {
        logged << "queued " + QString::number(i);
        // Lines are accepted before a folder is named and kept in the queue until SetLogFolder is
        // called.
        ASSERT_TRUE(logThread.Log("EVENT", logged.back()));
    }
    logThread.SetLogFolder(Folder());
    logThread.Terminate();

    EXPECT_EQ(TextsOf(File("EVENT20240301.log")), logged);
}

// With no folder the queued line cannot be written, and waiting for one would hang the program on
// exit. The line is given up although Log accepted it.
TEST_F(LogThreadTest, TheEndDoesNotWaitForAFolderThatWasNeverNamed) {
    ASSERT_TRUE(logThread.Log("EVENT", "nowhere to go"));
    logThread.Terminate();
    EXPECT_FALSE(QDir(root.path() + "/Documents").exists());
}

TEST_F(LogThreadTest, AFailedWriteIsReportedInTheErrorFileAndLaterLinesStillWork) {
    const QDateTime nextDay = fixedNow.addDays(1);
    // The line on the first day, its failure line, then the next day's line.
    ScriptedLogClock days({fixedNow, fixedNow, nextDay});
    // A folder in place of the first day's event file makes the write of "lost line" fail. The
    // error file and the next day's event file are not blocked.
    ASSERT_TRUE(QDir().mkpath(File("EVENT20240301.log")));
    logThread.SetLogFolder(Folder());

    logThread.Log("EVENT", "lost line");
    logThread.Log("EVENT", "next line");
    // Must come before days goes out of scope, since the thread reads that clock for each line.
    logThread.Terminate();

    const QStringList errors = TextsOf(File("ERROR20240301.log"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("TLogThread.LogWork - cannot open the log file " +
                                     File("EVENT20240301.log")))
        << errors[0].toStdString();
    // The report ends with the kind and text of the failed line, so its content survives in the
    // error file.
    EXPECT_TRUE(errors[0].endsWith(" - EVENT_1:lost line")) << errors[0].toStdString();
    EXPECT_EQ(TextsOf(File("EVENT20240302.log")), QStringList{"next line"});
}

}  // namespace
