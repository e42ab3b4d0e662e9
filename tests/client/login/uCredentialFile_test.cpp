// The one-time log-in texts: taken once, only from a file the agent hands over in the user's
// private runtime folder; any other path is left alone.

#include "uCredentialFile.h"

#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A file as the agent hands it over to this user; its path.
QString HandOver(const std::string& text) {
    return QString::fromStdString(
        platform::files::writePrivateFile(platform::files::LoginHandOverPrefix, text, ::getuid(),
                                          ::getgid())
            .string());
}

QString WriteFile(const QString& path, const QByteArray& text, QFile::Permissions perms) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    file.setPermissions(perms);
    return path;
}

TEST(CredentialFile, TheAgentsFileIsReadOnceAndDeleted) {
    const QString path = HandOver(R"({"info1":"/auth_nonce","info2":"n","info3":"c"})");
    QString error;
    const auto info = TakeCredentialFile(path, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->Info1, "/auth_nonce");
    EXPECT_EQ(info->Info2, "n");
    EXPECT_EQ(info->Info3, "c");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(TakeCredentialFile(path, &error));  // a second read finds nothing
}

TEST(CredentialFile, AnyOtherPathIsRefusedAndTheFileLeftAlone) {
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    const QString json = R"({"info1":"a"})";
    const QString handed = HandOver("{}");
    const QDir runtime = QFileInfo(handed).dir();
    const QString name = QFileInfo(handed).fileName();
    QFile::remove(handed);
    QTemporaryDir elsewhere;

    const QString target = WriteFile(elsewhere.filePath("id_ed25519"), json.toUtf8(), own);
    const QString link = runtime.filePath("login-00000000000000aa");
    ASSERT_TRUE(QFile::link(target, link));
    const QString open = WriteFile(runtime.filePath(name), json.toUtf8(), own | QFile::ReadOther);
    const QStringList files{
        target,  // the agent's name form elsewhere, and another private file
        WriteFile(elsewhere.filePath(name), json.toUtf8(), own),
        // The right folder, another name form.
        WriteFile(runtime.filePath("id_ed25519"), json.toUtf8(), own),
        WriteFile(runtime.filePath("login-1"), json.toUtf8(), own),
        WriteFile(runtime.filePath("login-00000000000000AB"), json.toUtf8(), own),
        open,  // others may read it
    };
    for (const QString& path : files + QStringList{
                                           link,
                                           runtime.filePath("../" + runtime.dirName() + "/x"),
                                           elsewhere.filePath("missing"),
                                           QString(),
                                       }) {
        QString error;
        EXPECT_FALSE(TakeCredentialFile(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    for (const QString& path : files) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), json.toUtf8()) << path.toStdString();
    }
    for (const QString& path : files + QStringList{link}) {
        QFile::remove(path);
    }
}

TEST(CredentialFile, TextThatIsNotJsonGivesEmptyTexts) {
    const QString path = HandOver("garbage");
    QString error;
    const auto info = TakeCredentialFile(path, &error);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsEmpty());  // the log-in then ends as "LoginInfo empty"
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
