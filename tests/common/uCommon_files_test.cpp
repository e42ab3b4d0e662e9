#include "uCommon_files.h"
#include "uCommon_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray LittleEndianWords(quint32 count) {
    QByteArray bytes;
    for (quint32 word = 0; word < count; ++word) {
        const quint32 value = word * 2654435761u;  // spreads values so that sums wrap around
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(char(value >> shift));
        }
    }
    return bytes;
}

quint32 SumOfWords(quint32 first, quint32 last) {
    quint32 sum = 0;
    for (quint32 word = first; word <= last; ++word) {
        sum += word * 2654435761u;
    }
    return sum;
}

TEST(CommonFiles, CheckSumAddsUpToFiveHundredWordsFromTheMiddle) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data");
    struct Case {
        QByteArray bytes;
        quint32 sum;
    };
    const QByteArray twelve = LittleEndianWords(3);
    const std::vector<Case> cases = {
        {QByteArray(4, 'x'), 0},
        {QByteArray(7, 'x'), 0},
        {LittleEndianWords(2), 0},
        {twelve, SumOfWords(1, 1)},
        {twelve + "ab", SumOfWords(1, 1)},  // a last group of fewer than 4 bytes is no word
        {LittleEndianWords(11), SumOfWords(5, 9)},
        {LittleEndianWords(4100), SumOfWords(2050, 2549)},
    };
    for (const Case& item : cases) {
        WriteFile(path, item.bytes);
        EXPECT_EQ(TCommonClass::GetCheckSum(path), item.sum) << item.bytes.size() << " bytes";
    }
    EXPECT_EQ(TCommonClass::GetCheckSum(dir.path()), 0u);
    EXPECT_EQ(TCommonClass::GetCheckSum(dir.filePath("missing")), 0u);
}

TEST(CommonFiles, UniqueFileNameNumbersTheFileNotItsFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("a.txt.d");
    WriteFile(folder + "/f.txt", "1");
    WriteFile(folder + "/f(1).txt", "2");
    WriteFile(folder + "/noext", "3");
    WriteFile(folder + "/.hidden", "4");

    EXPECT_EQ(TCommonClass::GetUniqueFileName(folder + "/new.txt"), folder + "/new.txt");
    EXPECT_EQ(TCommonClass::GetUniqueFileName(folder + "/f.txt"), folder + "/f(2).txt");
    EXPECT_EQ(TCommonClass::GetUniqueFileName(folder + "/noext"), folder + "/noext(1)");
    EXPECT_EQ(TCommonClass::GetUniqueFileName(folder + "/.hidden"), folder + "/.hidden(1)");
}

// A NUL cuts every candidate short at the existing "g": all seem taken, and the search must end.
TEST(CommonFiles, UniqueFileNameSearchEndsWhenEveryNumberIsTaken) {
    QTemporaryDir dir;
    WriteFile(dir.filePath("g"), "1");
    const QString name = dir.filePath("g") + QChar(0) + ".txt";
    EXPECT_EQ(TCommonClass::GetUniqueFileName(name), QString());
}

TEST(CommonFiles, TimeStampIdsAreUniqueWithinOneMillisecond) {
    const QRegularExpression shape("^\\d{17}[0-9A-HKMNP-Z]{3}$");
    std::set<QString> ids;
    for (int i = 0; i < 2000; ++i) {
        const QString id = TCommonClass::GetTimeStampId();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        ASSERT_TRUE(ids.insert(id).second) << "repeated " << id.toStdString();
    }
    const QString random = TCommonClass::GetRandomString(13);
    EXPECT_EQ(random.size(), 13);
    EXPECT_FALSE(random.contains(QRegularExpression("[IJLO]")));
}

class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.filePath("A");
        WriteFile(root_ + "/x", "x");
        WriteFile(root_ + "/B/y", "y");
        WriteFile(root_ + "/.hidden", "h");
        // A link back to the top: walking into it would never end.
        ASSERT_TRUE(QFile::link(root_, root_ + "/B/loop"));
        ASSERT_TRUE(QFile::link(root_ + "/x", root_ + "/B/xlink"));
    }

    QTemporaryDir dir_;
    QString root_;
};

std::set<std::pair<QString, QString>> Pairs(const QStringList& paths, const QStringList& names) {
    std::set<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        pairs.emplace(paths[i], names.value(i));
    }
    return pairs;
}

TEST_F(FolderTree, WalkListsPathsWithTheirFolderNamesAndNeverEntersLinks) {
    QStringList paths{"kept"}, names{"kept"};
    const int count = TCommonClass::GetFolderFiles(root_, true, paths, names);

    EXPECT_EQ(count, 5);
    ASSERT_EQ(paths.size(), 6);
    EXPECT_EQ(paths.first(), "kept");
    EXPECT_EQ(paths[1], root_);
    const std::set<std::pair<QString, QString>> expected = {
        {"kept", "kept"},        {root_, ""},
        {root_ + "/x", "A"},     {root_ + "/B", "A"},
        {root_ + "/B/y", "A/B"}, {root_ + "/B/xlink", "A/B"},
    };
    EXPECT_EQ(Pairs(paths, names), expected);
}

TEST_F(FolderTree, WalkWithoutRecursionListsTheSubFolderOnly) {
    QStringList paths, names;
    EXPECT_EQ(TCommonClass::GetFolderFiles(root_ + "/", false, paths, names), 3);
    const std::set<std::pair<QString, QString>> expected = {
        {root_, ""}, {root_ + "/x", "A"}, {root_ + "/B", "A"}};
    EXPECT_EQ(Pairs(paths, names), expected);
}

TEST_F(FolderTree, DeleteFolderRemovesLinksButNotWhatTheyPointAt) {
    const QString outside = dir_.filePath("outside");
    WriteFile(outside + "/keep.txt", "precious");
    ASSERT_TRUE(QFile::link(outside, root_ + "/B/out"));

    TCommonClass::DeleteFolder(root_);

    EXPECT_FALSE(QFileInfo::exists(root_));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
}

TEST(CommonFiles, FolderCreationAndSizes) {
    QTemporaryDir dir;
    const QString deep = dir.filePath("one/two/three");
    TCommonClass::ForceDirectoriesSafe(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    TCommonClass::ForceDirectoriesSafe("");  // nothing, no failure

    WriteFile(deep + "/f", QByteArray(5000, 'z'));
    EXPECT_EQ(TCommonClass::GetFileSize64(deep + "/f"), 5000);
    EXPECT_EQ(TCommonClass::GetFileSize64(deep + "/missing"), 0);
    EXPECT_EQ(TCommonClass::GetFileSize64(""), 0);
}

TEST(CommonFiles, ShellCopyFilesCopiesFilesAndTreesOverTheTarget) {
    QTemporaryDir dir;
    WriteFile(dir.filePath("src/a.txt"), "new a");
    WriteFile(dir.filePath("src/sub/b.txt"), "b");
    WriteFile(dir.filePath("dst/a.txt"), "old a, longer than the new one");

    EXPECT_EQ(TCommonClass::ShellCopyFiles(dir.filePath("src"), dir.filePath("dst")), 0);
    EXPECT_EQ(TCommonClass::ShellCopyFiles(dir.filePath("src/a.txt"), dir.filePath("x/y/a.txt")),
              0);

    QFile a(dir.filePath("dst/a.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "new a");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("dst/sub/b.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("x/y/a.txt")));
    EXPECT_NE(TCommonClass::ShellCopyFiles(dir.filePath("missing"), dir.filePath("dst")), 0);
}

}  // namespace

namespace {

TEST(CommonFolders, SpecialFoldersFollowTheirVariablesWithoutClosingSlash) {
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.filePath("data") + "/").toUtf8());
    qputenv("NEMRIX_COMMON_APPDATA", dir.filePath("machine").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("HOME", dir.path().toUtf8());

    EXPECT_EQ(TCommonClass::GetLocalAppDataFolder(), dir.filePath("data"));
    EXPECT_EQ(TCommonClass::GetCommonAppDataFolder(), dir.filePath("machine"));
    EXPECT_EQ(TCommonClass::GetDocumentsFolder(), dir.filePath("Documents"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Documents")));

    EXPECT_EQ(TCommonClass::GetSpecialFolderPath(CSIDL_PERSONAL, true), dir.filePath("Documents"));
    EXPECT_TRUE(QFileInfo(dir.filePath("Documents")).isDir());
    EXPECT_EQ(TCommonClass::GetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY),
              dir.filePath("Desktop") + "/");
    EXPECT_EQ(TCommonClass::GetSpecialFolderPath(0x7777, false), "");
}

}  // namespace
