/*
 * Writes small archives to disk, runs ExtractZipFile on them and checks both the returned result
 * and what is left in the folders. A damaged or refused entry ends the walk with a Failed status,
 * while Count and Names keep the files written before it. Data that is no archive gives NotZip,
 * and a file that cannot be opened or created raises TZipError instead. Where a test needs an
 * archive that WriteZip would not produce, it patches the bytes afterwards.
 */
#include "untUnzip.h"

#include "ZipFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UnzipTest : public ::testing::Test {
protected:
    QString ArchivePath() const { return dir_.filePath(QStringLiteral("archive.zip")); }
    // Not created here: a test that needs the folder beforehand makes it, and otherwise the
    // extraction has to.
    QString Target() const { return dir_.filePath(QStringLiteral("target")); }
    // A sibling of the target, which is where a name starting with "../" would land.
    QString Outside(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(UnzipTest, ExtractsFilesInOrderAndMakesTheirFolders) {
    // Five entries but a Count of 4, as the folder entry "sub/" is not counted. The binary content
    // needs its explicit length, because a plain literal would end at the first zero byte. 0100755
    // is octal for a regular file with execute rights, which must survive extraction.
    WriteZip(ArchivePath(),
             {{"sub/", ""},
              {"sub/first.txt", "one"},
              {"second.bin", std::string("\0\1\2", 3)},
              {"sub/deeper/run.sh", "#!/bin/sh\n", 0100755},
              // a name as archivers on Windows write it: listed as the file was written
              {"sub\\windows\\made.txt", "four"}});

    const TZipExtractResult result = ExtractZipFile(ArchivePath(), Target());

    EXPECT_TRUE(result.IsComplete()) << result.Error.toStdString();
    EXPECT_EQ(result.Count, 4);
    EXPECT_EQ(result.Names, QStringList({"sub/first.txt", "second.bin", "sub/deeper/run.sh",
                                         "sub/windows/made.txt"}));
    EXPECT_EQ(ReadAll(Target() + "/sub/windows/made.txt"), "four");
    EXPECT_EQ(ReadAll(Target() + "/sub/first.txt"), "one");
    EXPECT_EQ(ReadAll(Target() + "/second.bin"), QByteArray("\0\1\2", 3));
    EXPECT_TRUE(QFileInfo(Target() + "/sub/deeper/run.sh").isExecutable());
    EXPECT_FALSE(QFileInfo(Target() + "/sub/first.txt").isExecutable());
}

TEST_F(UnzipTest, OverwritesAnExistingFile) {
    QDir().mkpath(Target());
    // Longer than the new content, so a file that was overwritten but not truncated would keep a
    // tail.
    WriteAll(Target() + "/a.txt", "old content that is longer");
    WriteZip(ArchivePath(), {{"a.txt", "new"}});

    EXPECT_TRUE(ExtractZipFile(ArchivePath(), Target()).IsComplete());
    EXPECT_EQ(ReadAll(Target() + "/a.txt"), "new");
}

TEST_F(UnzipTest, CorruptedSecondEntryStopsTheWalkAndLeavesNoPartialFile) {
    WriteZip(ArchivePath(), {{"good.txt", "first entry data"},
                             {"bad.txt", "SECOND-ENTRY-DATA"},
                             {"later.txt", "never reached"}});
    QByteArray bytes = ReadAll(ArchivePath());
    // The text can be found in the raw archive only if the entry is stored uncompressed; the
    // assertion stops the test if it is not.
    const qsizetype data = bytes.indexOf("SECOND-ENTRY-DATA");
    ASSERT_GE(data, 0);
    bytes[data + 3] = 'x';  // same size, wrong CRC
    WriteAll(ArchivePath(), bytes);

    const TZipExtractResult result = ExtractZipFile(ArchivePath(), Target());

    EXPECT_EQ(result.Status, TZipStatus::Failed);
    EXPECT_EQ(result.Count, 1);
    EXPECT_EQ(result.Names, QStringList({"good.txt"}));
    EXPECT_TRUE(result.Error.contains("bad.txt")) << result.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Target() + "/bad.txt"));
    EXPECT_FALSE(QFileInfo::exists(Target() + "/later.txt"));
    // Hidden files are listed too, so a temporary file with a leading dot would also show up.
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files | QDir::Hidden), QStringList({"good.txt"}));
}

TEST_F(UnzipTest, RefusesNamesThatLeaveTheTargetFolder) {
    // Covers both separators, absolute paths, a drive letter with and without a backslash, and a
    // server share. In "a/../../up.txt" the first ".." only returns to the target and the second
    // leaves it. "a/." stays inside but names no file.
    const std::vector<std::string> hostileNames = {"../escape.txt",
                                                   "/tmp/absolute.txt",
                                                   "C:\\drive.txt",
                                                   "\\\\server\\share.txt",
                                                   "a/../../up.txt",
                                                   "a\\..\\..\\up.txt",
                                                   "c:relative.txt",
                                                   "",
                                                   "a/."};
    for (const std::string& name : hostileNames) {
        SCOPED_TRACE(name);
        // The harmless entry comes first, so a Count of 1 shows that names are judged during the
        // walk and that earlier files stay.
        WriteZip(ArchivePath(), {{"fine.txt", "ok"}, {name, "hostile"}});

        const TZipExtractResult result = ExtractZipFile(ArchivePath(), Target());

        EXPECT_EQ(result.Status, TZipStatus::Failed);
        EXPECT_EQ(result.Count, 1);
        EXPECT_TRUE(result.Error.contains("refused")) << result.Error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Outside("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(Outside("up.txt")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute.txt"));
}

TEST_F(UnzipTest, RefusesToWriteThroughALinkInTheTargetFolder) {
    QDir().mkpath(Target());
    QDir().mkpath(Outside("elsewhere"));
    // The name "link/planted.txt" is harmless as text; only a look at the folder on disk reveals
    // that it leads elsewhere.
    ASSERT_TRUE(QFile::link(Outside("elsewhere"), Target() + "/link"));
    WriteZip(ArchivePath(), {{"link/planted.txt", "x"}});

    const TZipExtractResult result = ExtractZipFile(ArchivePath(), Target());

    EXPECT_EQ(result.Status, TZipStatus::Failed);
    EXPECT_FALSE(QFileInfo::exists(Outside("elsewhere/planted.txt")));
}

TEST_F(UnzipTest, ShrunkAndImplodedEntriesAreAnUnsupportedCompression) {
    // In the zip format, method 1 is shrinking and 6 is imploding.
    for (const char method : {'\1', '\6'}) {
        WriteZip(ArchivePath(), {{"old.txt", "old method"}});
        QByteArray bytes = ReadAll(ArchivePath());
        // The method field of the local header (offset 8) and of the central entry (10).
        bytes[bytes.indexOf("PK\3\4") + 8] = method;
        // Both headers get the same method, so the refusal is about the compression and not about
        // a disagreement between them. The field has two bytes, low byte first, so one byte is
        // enough to change it.
        bytes[bytes.indexOf("PK\1\2") + 10] = method;
        WriteAll(ArchivePath(), bytes);

        const TZipExtractResult result = ExtractZipFile(ArchivePath(), Target());

        EXPECT_EQ(result.Status, TZipStatus::Failed);
        EXPECT_EQ(result.Count, 0);
        EXPECT_TRUE(result.Error.contains("unsupported compression")) << result.Error.toStdString();
    }
}

TEST_F(UnzipTest, DataThatIsNoZipGivesNothing) {
    // An empty file is what a failed download leaves: it must not pass as an empty archive.
    for (const QByteArray& data :
         {QByteArray("this is plain text, not an archive"), QByteArray()}) {
        SCOPED_TRACE(data.size());
        WriteAll(ArchivePath(), data);

        const TZipExtractResult result = ExtractZipFile(ArchivePath(), Target());

        EXPECT_EQ(result.Status, TZipStatus::NotZip);
        EXPECT_EQ(result.Count, 0);
        EXPECT_TRUE(result.Names.isEmpty());
    }
}

TEST_F(UnzipTest, ArchiveOrTargetThatCannotBeOpenedRaises) {
    EXPECT_THROW(ExtractZipFile(Outside("missing.zip"), Target()), TZipError);

    // A folder where the second file must go: it cannot be created; the first stays.
    QDir().mkpath(Target() + "/blocked.txt");
    WriteZip(ArchivePath(), {{"first.txt", "1"}, {"blocked.txt", "2"}});
    // Unlike a damaged entry, this gives the caller no result, so first.txt is on disk without
    // being reported in Names.
    EXPECT_THROW(ExtractZipFile(ArchivePath(), Target()), TZipError);
    EXPECT_EQ(ReadAll(Target() + "/first.txt"), "1");
}

}  // namespace
