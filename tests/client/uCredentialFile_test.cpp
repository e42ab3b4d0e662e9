/*
 * Checks that TakeCredentialFile hands over the three texts of a log-in file once and deletes the
 * file, and that it refuses files which others can read or which are reached through a link. The
 * tests write real files with chosen permissions into a temporary folder.
 */
#include "uCredentialFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString WriteFile(const QString& path, const QByteArray& text, QFile::Permissions perms) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    // Set explicitly after writing, so the permissions under test do not depend on the process's
    // umask.
    file.setPermissions(perms);
    return path;
}

TEST(CredentialFile, IsReadOnceAndDeleted) {
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir.filePath("login-1"), R"({"info1":"/auth_nonce","info2":"n","info3":"c"})",
                  QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    const auto info = TakeCredentialFile(path, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->Info1, "/auth_nonce");
    EXPECT_EQ(info->Info2, "n");
    EXPECT_EQ(info->Info3, "c");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(TakeCredentialFile(path, &error));  // a second read finds nothing
}

TEST(CredentialFile, AFileOthersCouldReadOrALinkIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString open = WriteFile(dir.filePath("open"), R"({"info1":"a"})",
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString target =
        WriteFile(dir.filePath("target"), R"({"info1":"a"})", QFile::ReadOwner | QFile::WriteOwner);
    QFile::link(target, dir.filePath("link"));
    // The refused paths are a file readable by others, a link to an acceptable file, a missing
    // file and an empty path.
    for (const QString& path : {open, dir.filePath("link"), dir.filePath("missing"), QString()}) {
        // Fresh for each path, so a message left by an earlier refusal cannot satisfy the check
        // below.
        QString error;
        EXPECT_FALSE(TakeCredentialFile(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(open));
    // The link's target has acceptable permissions itself, so its survival shows that the link was
    // not followed and its file consumed.
    EXPECT_TRUE(QFile::exists(target));
}

TEST(CredentialFile, TextThatIsNotJsonGivesEmptyTexts) {
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir.filePath("bad"), "garbage", QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    const auto info = TakeCredentialFile(path, &error);
    // Unreadable content still counts as taken: the result is present but empty, and the file is
    // gone.
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsEmpty());  // the log-in then ends as "LoginInfo empty"
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
