// A week of log files is kept; older ones go, counted in calendar days.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "uLogRetention.h"

namespace {

// Writes a file and then sets its modification time. The flush has to come first: data still
// buffered would be written on closing and set the time back to now.
void WriteFileDated(const QString& path, const QDateTime& lastWrite) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.write("line\r\n") > 0 && file.flush());
    ASSERT_TRUE(file.setFileTime(lastWrite, QFileDevice::FileModificationTime));
}

TEST(LogRetention, FilesMoreThanSevenCalendarDaysOldAreDeleted) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDate today(2024, 3, 10);
    // Seven days before 10 March is 3 March, and that whole day is kept, even one second after its
    // midnight. One second before that midnight is 2 March and goes. The time of day plays no
    // part. Dates in the future, names ending in upper-case .LOG, other extensions and files in
    // subfolders are left alone.
    const struct {
        const char* name;
        QDateTime lastWrite;
        bool kept;
    } cases[] = {
        {"EVENT20240304.log", QDateTime(QDate(2024, 3, 4), QTime(12, 0)), true},
        {"EVENT20240303.log", QDateTime(QDate(2024, 3, 3), QTime(0, 0, 1)), true},
        {"EVENT20240302.log", QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59)), false},
        {"ERROR20240101.log", QDateTime(QDate(2024, 1, 1), QTime(12, 0)), false},
        {"OLD.LOG", QDateTime(QDate(2024, 3, 1), QTime(12, 0)), true},
        {"written-tomorrow.log", QDateTime(QDate(2024, 3, 11), QTime(12, 0)), true},
        {"notes.txt", QDateTime(QDate(2024, 1, 1), QTime(12, 0)), true},
        {"sub/EVENT20240101.log", QDateTime(QDate(2024, 1, 1), QTime(12, 0)), true},
    };
    for (const auto& file : cases) {
        WriteFileDated(folder.filePath(file.name), file.lastWrite);
    }

    // An empty result means that nothing went wrong; it does not tell whether files were deleted.
    EXPECT_EQ(DeleteOldLogFiles(folder.path(), today), std::nullopt);

    for (const auto& file : cases) {
        EXPECT_EQ(QFile::exists(folder.filePath(file.name)), file.kept) << file.name;
    }
}

// A first run has no log folder yet, so its absence gives the same result as a successful pass.
TEST(LogRetention, AMissingFolderHasNothingToDelete) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(DeleteOldLogFiles(folder.filePath("log/nemrix"), QDate(2024, 3, 10)), std::nullopt);
}

}  // namespace
