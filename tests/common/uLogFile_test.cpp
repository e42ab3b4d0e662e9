// The daily log files, written through the class writers on real files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include "ScriptedLogClock.h"
#include "uCommon_log.h"
#include "uGlobal.h"

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty, and shows up in
// the failure message.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the writers a documents folder inside a temporary one. Its path must end in a slash, since
// the log subfolder is appended directly. The global record is cleared afterwards so no other test
// writes into a deleted folder.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Not created yet: the first line creates it with its parents.
        AppInfo.DocumentsPath = root.path() + "/Documents/Zephlor/";
    }
    void TearDown() override { AppInfo = TAppInfo{}; }

    QString LogFolder() const { return AppInfo.DocumentsPath + "log/nemrix"; }

    QTemporaryDir root;
};

TEST_F(LogFileTest, LinesAreStampedUtf8WithCrLfAppendedInAFolderMadeWithItsParents) {
    // The scripted times are handed out in order, one for each line written, so the stamps can be
    // compared exactly.
    ScriptedLogClock clock(
        {LocalTime(2024, 3, 1, 13, 5, 9, 42), LocalTime(2024, 3, 1, 13, 5, 10, 0)});

    TCommonClass::WriteEventLog("log/nemrix", "###START###");
    TCommonClass::WriteEventLog("log/nemrix", QString::fromUtf8("로그인 성공"));

    // The Korean text is spelled out as bytes to prove that the file holds UTF-8. Milliseconds
    // follow a colon and are padded to three digits: 42 becomes 042.
    EXPECT_EQ(ReadAll(LogFolder() + "/EVENT20240301.log"),
              QByteArray("[2024-03-01 13:05:09:042] ###START###\r\n"
                         "[2024-03-01 13:05:10:000] \xEB\xA1\x9C\xEA\xB7\xB8\xEC\x9D\xB8 "
                         "\xEC\x84\xB1\xEA\xB3\xB5\r\n"));
    EXPECT_EQ(TCommonClass::GetDateFileName(".log"), "20240301.log");
}

TEST_F(LogFileTest, EachCategoryAndDayHasItsOwnFileAndMidnightSplitsThem) {
    // Three times for three lines: file name and stamp must come from the same reading. With a
    // second reading per line, the one from 23:59:59:999 could land in the next day's file and the
    // later stamps would shift.
    ScriptedLogClock clock({LocalTime(2024, 2, 29, 23, 59, 59, 999),
                            LocalTime(2024, 3, 1, 0, 0, 0, 1), LocalTime(2024, 3, 1, 0, 0, 0, 2)});

    TCommonClass::WriteEventLog("log/nemrix", "before midnight");
    TCommonClass::WriteEventLog("log/nemrix", "after midnight");
    TCommonClass::WriteErrorLog("log/nemrix", "an error");

    const struct {
        const char* file;
        QByteArray content;
    } expected[] = {
        {"EVENT20240229.log", "[2024-02-29 23:59:59:999] before midnight\r\n"},
        {"EVENT20240301.log", "[2024-03-01 00:00:00:001] after midnight\r\n"},
        {"ERROR20240301.log", "[2024-03-01 00:00:00:002] an error\r\n"},
    };
    for (const auto& [file, content] : expected) {
        EXPECT_EQ(ReadAll(LogFolder() + "/" + file), content) << file;
    }
    // The count catches a stray file that the comparisons by name would miss.
    EXPECT_EQ(QDir(LogFolder()).entryList(QDir::Files).size(), std::size(expected));
}

TEST_F(LogFileTest, AFailedWriteThrowsNamingWhatCouldNotBeWritten) {
    ScriptedLogClock clock({LocalTime(2024, 3, 1, 12, 0, 0, 0)});
    // A folder under the log file's name makes opening it fail for every user, while missing write
    // permission would not stop root.
    ASSERT_TRUE(QDir().mkpath(LogFolder() + "/EVENT20240301.log"));
    try {
        TCommonClass::WriteEventLog("log/nemrix", "lost");
        FAIL() << "a folder in place of the file was written to";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("EVENT20240301.log"), std::string::npos)
            << failure.what();
    }
}

TEST_F(LogFileTest, NothingIsWrittenBeforeTheDocumentsFolderIsKnown) {
    AppInfo.DocumentsPath.clear();
    const QString workingFolder = QDir::currentPath();
    // With an empty documents path, "log/nemrix" would be relative to the working folder. Moving
    // that into the temporary folder makes such a stray write visible to the check below.
    ASSERT_TRUE(QDir::setCurrent(root.path()));

    EXPECT_THROW(TCommonClass::WriteEventLog("log/nemrix", "early"), std::runtime_error);
    EXPECT_FALSE(QDir(root.path() + "/log").exists());
    // The working folder belongs to the whole process, and root is deleted after the test, so it
    // must not stay there.
    QDir::setCurrent(workingFolder);
}

}  // namespace
