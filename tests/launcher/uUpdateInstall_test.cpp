#include "uUpdateInstall.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ZipFixture.h"

namespace {

class UpdateInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(Install("plugin"));
        WriteAll(Install("nemrix"), "old client");
        WriteAll(Install("plugin/data.dat"), "old data");
    }
    QString Install(const QString& name) const { return root_.filePath("install/" + name); }
    QString Staging() const { return root_.filePath("work/staging"); }
    QString Archive() const { return root_.filePath("work/a.zip"); }
    void ExpectOldInstallation() const {
        EXPECT_EQ(ReadAll(Install("nemrix")), "old client");
        EXPECT_EQ(ReadAll(Install("plugin/data.dat")), "old data");
        EXPECT_FALSE(QFileInfo::exists(Staging()));
    }

    QTemporaryDir root_;
};

TEST_F(UpdateInstallTest, AWholeArchiveReplacesItsFilesAndKeepsTheirModes) {
    QDir().mkpath(root_.filePath("work"));
    WriteZip(Archive(), {{"nemrix", "new client", 0100755},
                         {"plugin/", ""},
                         {"plugin/data.dat", "new data"},
                         {"plugin/new/added.txt", "added"}});
    const TUpdateInstallResult result = InstallUpdateArchive(Archive(), Staging(), Install(""));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Names, QStringList({"nemrix", "plugin/data.dat", "plugin/new/added.txt"}));
    EXPECT_EQ(ReadAll(Install("nemrix")), "new client");
    EXPECT_TRUE(QFileInfo(Install("nemrix")).isExecutable());
    EXPECT_EQ(ReadAll(Install("plugin/data.dat")), "new data");
    EXPECT_EQ(ReadAll(Install("plugin/new/added.txt")), "added");
    EXPECT_FALSE(QFileInfo::exists(Staging()));
}

TEST_F(UpdateInstallTest, AnArchiveThatIsNotWholeChangesNothing) {
    QDir().mkpath(root_.filePath("work"));
    WriteZip(Archive(), {{"nemrix", "new client"}, {"plugin/data.dat", "new data"}});
    QByteArray bytes = ReadAll(Archive());
    QByteArray corrupt = bytes;
    corrupt.replace("new data", "NEW DATA");  // the CRC no longer matches
    QByteArray escaping;
    {
        WriteZip(Archive(), {{"nemrix", "new client"}, {"../outside.txt", "escaped"}});
        escaping = ReadAll(Archive());
    }
    struct Case {
        const char* name;
        QByteArray archive;
    };
    const std::vector<Case> cases = {
        {"cut short", bytes.left(bytes.size() / 2)},
        {"corrupt entry", corrupt},
        {"entry leaving the folder", escaping},
        {"not a ZIP", "<html>404</html>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        WriteAll(Archive(), c.archive);
        const TUpdateInstallResult result = InstallUpdateArchive(Archive(), Staging(), Install(""));
        EXPECT_FALSE(result.Ok) << c.name;
        EXPECT_FALSE(result.Error.isEmpty()) << c.name;
        ExpectOldInstallation();
        EXPECT_FALSE(QFileInfo::exists(root_.filePath("install/../outside.txt"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(root_.filePath("work/outside.txt"))) << c.name;
    }
}

}  // namespace
