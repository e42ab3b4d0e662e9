// The application information in relocated XDG folders, and the end of the global log thread.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "uGlobal.h"
#include "uLogClock.h"

namespace {

// Moves the home, configuration, data and machine folders into a temporary one, so the expected
// paths can be written out in full. AppInfo is global and has to be reset after each test.
class AppInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        const QString config = root.path() + "/config";
        ASSERT_TRUE(QDir().mkpath(config));
        QFile userDirs(config + "/user-dirs.dirs");
        ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
        // The entry holds both $HOME and a blank, so the expected documents path is right only if
        // the variable is expanded and the quoted value is read whole. It must be on disk before
        // FillAppInfo runs, which the close ensures.
        userDirs.write("XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
        userDirs.close();
        qputenv("HOME", (root.path() + "/home").toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // This value ends in one slash and the machine folder below in two. The expected paths
        // still have a single slash before Zephlor.
        qputenv("XDG_DATA_HOME", (root.path() + "/data/").toUtf8());
        qputenv("NEMRIX_COMMON_APPDATA", (root.path() + "/machine//").toUtf8());
    }
    void TearDown() override { AppInfo = TAppInfo{}; }

    // Follows the kernel's link to the running program, so the expected folder does not depend on
    // the working folder or on how the test was started. It has no slash at the end; the callers
    // add one.
    QString ExeFolder() const {
        return QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).path();
    }

    QTemporaryDir root;
};

TEST_F(AppInfoTest, TheClientFillsAllFieldsFromItsProgramAndTheUsersFolders) {
    FillAppInfo(TAppProgram::Client);

    const QString local = root.path() + "/data/Zephlor/";
    const QString exePath = ExeFolder() + "/";
    EXPECT_EQ(AppInfo.AppFolderName, "Zephlor");
    EXPECT_EQ(AppInfo.LogSubFolder, "log/nemrix");
    EXPECT_EQ(AppInfo.ExePath, exePath);
    EXPECT_FALSE(AppInfo.OSInfo.isEmpty());
    EXPECT_FALSE(AppInfo.OSInfo.contains('\n'));
    EXPECT_EQ(AppInfo.LocalAppDataPath, local);
    EXPECT_EQ(AppInfo.CommonAppDataPath, root.path() + "/machine/Zephlor/");
    EXPECT_EQ(AppInfo.DocumentsPath, root.path() + "/home/My Documents/Zephlor/");
    EXPECT_EQ(AppInfo.CachePath, local + "cache/");
    EXPECT_EQ(AppInfo.UserDataPath, local + "udata/");
    // The resource paths have no slash at the end, unlike the folder fields above. Code that
    // appends a name must tell the two kinds apart.
    EXPECT_EQ(AppInfo.ResourcesPath, exePath + "plugin/resources");
    EXPECT_EQ(AppInfo.ResourcesImgPath, exePath + "plugin/resourcesImg");
    EXPECT_EQ(AppInfo.LocalResourcesPath, local + "cache/nemrix/resources");
    EXPECT_FALSE(QDir(local).exists()) << "filling the record creates no folder";
}

TEST_F(AppInfoTest, TheLauncherFillsOnlyItsFieldsAndLogsIntoItsOwnFolderUntilTheEnd) {
    FillAppInfo(TAppProgram::Launcher);

    EXPECT_EQ(AppInfo.LogSubFolder, "log/launcher");
    EXPECT_EQ(AppInfo.ExePath, ExeFolder() + "/");
    EXPECT_EQ(AppInfo.DocumentsPath, root.path() + "/home/My Documents/Zephlor/");
    // The launcher must leave these fields empty. Pointers are used so that one loop can check the
    // fields of the global record itself.
    for (const QString* clientOnly :
         {&AppInfo.OSInfo, &AppInfo.CachePath, &AppInfo.UserDataPath, &AppInfo.ResourcesPath,
          &AppInfo.ResourcesImgPath, &AppInfo.LocalResourcesPath}) {
        EXPECT_TRUE(clientOnly->isEmpty()) << clientOnly->toStdString();
    }

    // The path is built now because FinalizeGlobal clears DocumentsPath, as checked below.
    const QString logFile = AppInfo.DocumentsPath + "log/launcher/EVENT" +
                            TLogClock::Now().date().toString("yyyyMMdd") + ".log";
    ASSERT_TRUE(LogThread->Log("EVENT", "Start Run"));
    // Ends the log thread and returns once the accepted line is in its file, which lets the test
    // read it straight away.
    FinalizeGlobal();

    QFile written(logFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << logFile.toStdString();
    EXPECT_TRUE(written.readAll().endsWith("] Start Run\r\n"));
    EXPECT_TRUE(AppInfo.DocumentsPath.isEmpty());
    // LogThread can still be called after the end; it refuses the line by returning false, so late
    // callers get an answer instead of a crash.
    EXPECT_FALSE(LogThread->Log("EVENT", "after the end"));
}

}  // namespace
