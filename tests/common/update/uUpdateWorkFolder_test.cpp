/*
 * Runs MakeUpdateWorkFolder against real folders below a QTemporaryDir and checks where the result
 * lies and who may enter it. The two paths in the global AppInfo are the input, so each case sets
 * both before the call. The first test varies which base folder can be made; the second prepares
 * an "update" folder beforehand and checks whether it is used or passed over for the user's own
 * base.
 */
#include "uUpdateWorkFolder.h"

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A place where no folder can be made: below a file.
QString Blocked(const QTemporaryDir& root) {
    // The file occupies the name, so making a folder below it fails even for root, whom permission
    // bits would not stop. Repeated calls with the same root reopen the same file.
    QFile file(root.filePath("file"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return root.filePath("file/Zephlor/");
}

TEST(UpdateWorkFolder, TheMachinesFolderElseTheUsersPrivateOneElseAnError) {
    QTemporaryDir root;
    const QString machine = root.filePath("common/Zephlor/"),
                  user = root.filePath("local/Zephlor/");
    struct Case {
        const char* name;
        // An empty expectedBase marks the case where no folder can be made and an error is
        // expected.
        QString common, local, expectedBase;
    };
    const Case cases[] = {
        {"machine folder writable", machine, user, machine},
        {"machine folder refused", Blocked(root), user, user},
        {"neither", Blocked(root), Blocked(root), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppInfo.CommonAppDataPath = c.common;
        AppInfo.LocalAppDataPath = c.local;
        QString error;
        const QString folder = MakeUpdateWorkFolder("part", error);
        if (c.expectedBase.isEmpty()) {
            EXPECT_EQ(folder, "");
            // With both bases refused, the message has to name both paths, not just the last one
            // tried.
            EXPECT_TRUE(error.contains(c.common) && error.contains(c.local)) << error.toStdString();
            continue;
        }
        // Only the start is compared, which leaves the function free to add a further component
        // below "update/part/".
        EXPECT_TRUE(folder.startsWith(c.expectedBase + "update/part/")) << folder.toStdString();
        EXPECT_TRUE(folder.endsWith('/'));
        for (const QString& made :
             {folder, c.expectedBase + "update/part/", c.expectedBase + "update/"}) {
            // Qt also reports the current user's rights as the User bits, so they are masked out
            // first. What is left must be exactly the owner's three bits, mode 0700; a single
            // group or other bit fails the comparison.
            EXPECT_EQ(QFileInfo(made).permissions() &
                          ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                << made.toStdString();
        }
    }
}

constexpr QFile::Permissions Private = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Mode 0705: others may list and enter the folder but not change it.
constexpr QFile::Permissions Readable = Private | QFile::ReadOther | QFile::ExeOther;

void MakeOwn(const QString& folder, QFile::Permissions permissions) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set separately because the mode mkpath gives depends on the umask. Parents made on the way
    // keep that default mode.
    ASSERT_TRUE(QFile::setPermissions(folder, permissions));
}

void MakeOtherUsers(const QString& folder) {
    constexpr uid_t Nobody = 65534;
    MakeOwn(folder, Private);
    // Giving a folder away needs root's rights. The mode is already 0700, so the owner is the only
    // thing left to object to.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), Nobody, Nobody), 0);
}

// A folder of the work's path already there: another user could have made it, or could change
// what lies in it, so it is used only when it is private to this user (or root).
TEST(UpdateWorkFolder, AFolderAlreadyThereIsUsedOnlyWhenNoOtherUserMayChangeIt) {
    struct Case {
        const char* name;
        std::function<void(const QString& machine, const QString& elsewhere)> prepare;
        bool machineUsed;
    };
    const Case cases[] = {
        {"the user's own, others may read",
         [](const QString& machine, const QString&) { MakeOwn(machine + "update", Readable); },
         true},
        {"writable by others",
         [](const QString& machine, const QString&) {
             MakeOwn(machine + "update", Readable | QFile::WriteOther);
         },
         false},
        {"another user's",
         [](const QString& machine, const QString&) { MakeOtherUsers(machine + "update"); }, false},
        {"another user's folder of the kind",
         [](const QString& machine, const QString&) {
             // The upper folder is acceptable here, so only a check of the second level can turn
             // the machine's path down.
             MakeOwn(machine + "update", Private);
             MakeOtherUsers(machine + "update/part");
         },
         false},
        {"a link to a private folder",
         [](const QString& machine, const QString& elsewhere) {
             // The target is private and the user's own, so being reached through a link is the
             // only ground for refusal.
             MakeOwn(elsewhere, Private);
             QDir().mkpath(machine);
             ASSERT_TRUE(QFile::link(elsewhere, machine + "update"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, since an "update" folder left by the one before would change
        // the outcome.
        QTemporaryDir root;
        AppInfo.CommonAppDataPath = root.filePath("common/Zephlor/");
        AppInfo.LocalAppDataPath = root.filePath("local/Zephlor/");
        const QString elsewhere = root.filePath("elsewhere");
        c.prepare(AppInfo.CommonAppDataPath, elsewhere);
        QString error;
        const QString folder = MakeUpdateWorkFolder("part", error);
        const QString base = c.machineUsed ? AppInfo.CommonAppDataPath : AppInfo.LocalAppDataPath;
        EXPECT_TRUE(folder.startsWith(base + "update/part/")) << folder.toStdString();
        // Only the link case creates this folder; a missing one counts as empty, so the check
        // holds for the others too.
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing was made through the link";
    }
}

}  // namespace
