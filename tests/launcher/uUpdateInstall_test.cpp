/*
 * Installs update archives over a small old installation and checks that the result is either the
 * whole new content or exactly the old one. Each test writes an archive into a work folder, runs
 * the installer with a staging folder beside it, and then reads back files, names and leftovers.
 * Broken archives are tried on an ordinary folder, while failures during the replacement need a
 * tiny file system mounted for the purpose. The staging folder must be gone after success and
 * failure alike.
 */
#include "uUpdateInstall.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ZipFixture.h"

namespace {

class UpdateInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the install folder on the way, which the first file needs.
        QDir().mkpath(Install("plugin"));
        WriteAll(Install("nemrix"), "old client");
        WriteAll(Install("plugin/data.dat"), "old data");
    }
    QString Install(const QString& name) const { return root_.filePath("install/" + name); }
    QString Staging() const { return root_.filePath("work/staging"); }
    QString Archive() const { return root_.filePath("work/a.zip"); }
    // Unchanged contents alone are not enough: a staging folder left behind fails the check too.
    void ExpectOldInstallation() const {
        EXPECT_EQ(ReadAll(Install("nemrix")), "old client");
        EXPECT_EQ(ReadAll(Install("plugin/data.dat")), "old data");
        EXPECT_FALSE(QFileInfo::exists(Staging()));
    }

    QTemporaryDir root_;
};

TEST_F(UpdateInstallTest, AWholeArchiveReplacesItsFilesAndKeepsTheirModes) {
    QDir().mkpath(root_.filePath("work"));
    // The mode 0100755 marks a regular file that its owner may execute; the executable check below
    // depends on it. The entry "plugin/" is a folder.
    WriteZip(Archive(), {{"nemrix", "new client", 0100755},
                         {"plugin/", ""},
                         {"plugin/data.dat", "new data"},
                         {"plugin/new/added.txt", "added"}});
    const TUpdateInstallResult result = InstallUpdateArchive(Archive(), Staging(), Install(""));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // Files alone are listed, in archive order; the folder entry "plugin/" is not among them.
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
    // The replacement has the same length, so the offsets in the archive still hold and the
    // content is all that is wrong. It finds its text only because the entry is stored
    // uncompressed.
    corrupt.replace("new data", "NEW DATA");  // the CRC no longer matches
    QByteArray escaping;
    {
        // Reuses the archive's path, which is fine because the earlier bytes are already in
        // memory. The first entry is harmless, so the case also shows that it is not installed
        // when a later one is refused.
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
    // All cases share one installation, so a case that changed it would make the following ones
    // fail as well.
    for (const Case& c : cases) {
        WriteAll(Archive(), c.archive);
        const TUpdateInstallResult result = InstallUpdateArchive(Archive(), Staging(), Install(""));
        EXPECT_FALSE(result.Ok) << c.name;
        EXPECT_FALSE(result.Error.isEmpty()) << c.name;
        ExpectOldInstallation();
        // The name "../outside.txt" could land beside the installation or beside the staging
        // folder, so both places are checked.
        EXPECT_FALSE(QFileInfo::exists(root_.filePath("install/../outside.txt"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(root_.filePath("work/outside.txt"))) << c.name;
    }
}

// Every name below folder, "/" between folders, sorted.
QStringList Contents(const QString& folder) {
    QStringList names;
    // Hidden and System bring in dot files and broken links, which a plain listing would pass over
    // as leftovers.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names << QDir(folder).relativeFilePath(it.next());
    }
    // The iterator promises no order, and the result is compared with a fixed list.
    names.sort();
    return names;
}

// Failing part-way through an archive (the installation's disk full while the new files go in,
// or a name in the way when they replace the old ones) takes every change back.
TEST_F(UpdateInstallTest, AFailurePartWayLeavesTheWholeOldInstallation) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount a small file system";
    }
    // The installation on a small file system of its own, the staging folder elsewhere.
    const QString small = root_.filePath("small");
    // A rename cannot cross from one file system to another, so files staged elsewhere have to be
    // copied in and can run out of space there.
    QDir().mkpath(small);
    // The assertion ends the test before the guard below exists, so a failed mount is never
    // unmounted.
    ASSERT_EQ(::mount("tmpfs", small.toUtf8().constData(), "tmpfs", 0, "size=256k"), 0)
        << std::strerror(errno);
    struct Unmount {
        QByteArray path;
        // Runs when the test body ends, before the fixture deletes its temporary folder, and
        // detaches the mount even if something still has it open.
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{small.toUtf8()};
    QDir().mkpath(root_.filePath("work"));
    struct Case {
        const char* name;
        std::vector<ZipFixtureEntry> entries;
    };
    // The large entry is 1 MiB, four times the 256 KiB mounted, while the entries before it fit.
    // In the second case "plugin" asks for a file where a folder with content stands.
    const std::vector<Case> cases = {
        {"disk full",
         {{"nemrix", "new client", 0100755},
          {"plugin/data.dat", "new data"},
          {"plugin/new/big.bin", std::string(1024 * 1024, 'x')},
          {"late.txt", "late"}}},
        {"a folder where a file goes",
         {{"nemrix", "new client", 0100755}, {"plugin/data.dat", "new data"}, {"plugin", "file"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mount point itself cannot be removed while mounted, but its contents go, so each
        // case starts from the same old files.
        QDir(small).removeRecursively();
        QDir().mkpath(small + "/plugin");
        WriteAll(small + "/nemrix", "old client");
        WriteAll(small + "/plugin/data.dat", "old data");
        WriteZip(Archive(), c.entries);

        const TUpdateInstallResult result = InstallUpdateArchive(Archive(), Staging(), small);
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.Error.isEmpty());
        EXPECT_EQ(ReadAll(small + "/nemrix"), "old client");
        EXPECT_EQ(ReadAll(small + "/plugin/data.dat"), "old data");
        EXPECT_EQ(Contents(small), QStringList({"nemrix", "plugin", "plugin/data.dat"}))
            << "nothing new and nothing left over";
        EXPECT_FALSE(QFileInfo::exists(Staging()));
    }
}

}  // namespace
