#include "uUpdateWorkFolder.h"

#include "uGlobal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A place where no folder can be made: below a file.
QString Blocked(const QTemporaryDir& root) {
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
            EXPECT_TRUE(error.contains(c.common) && error.contains(c.local)) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(folder.startsWith(c.expectedBase + "update/part/")) << folder.toStdString();
        EXPECT_TRUE(folder.endsWith('/'));
        for (const QString& made :
             {folder, c.expectedBase + "update/part/", c.expectedBase + "update/"}) {
            EXPECT_EQ(QFileInfo(made).permissions() &
                          ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                << made.toStdString();
        }
    }
}

}  // namespace
