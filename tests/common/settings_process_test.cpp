// Settings saved by one process are read by another: the test runs its own executable as the
// writer and reads what that process left in the hive.
#include <QProcess>

#include <filesystem>

#include "settings_fixture.h"
#include "uEncrypt.h"
#include "uRegInfo.h"

namespace {

const char* const kWriterVariable = "NEMRIX_SETTINGS_WRITER";
const QString kUuid = QStringLiteral("user-uuid-7");

TEST(SettingsWriterProcess, SavesSettings) {
    if (!qEnvironmentVariableIsSet(kWriterVariable))
        GTEST_SKIP() << "the writer of ProcessTest";
    AppInfo.AppFolderName = QStringLiteral("Zephlor");
    LoadSettings();
    MyInfo.CompanyCode = QStringLiteral("C01");
    MyInfo.UserID = QStringLiteral("kim");
    MyInfo.Password = QStringLiteral("비밀번호");
    MyInfo.AutoLogin = true;
    MyInfo.TerminateOnCloseButton = true;
    MyInfo.ZoomLevel = 125;
    TRegInfo::SetCommonRegInfo();
    MyInfo.EncUserUUID = TEncryptClass::Sha256Hex(kUuid);
    SetLoginState(lsLoggedOn);
    MyInfo.NotifyPopupTime = 8;
    TRegInfo::SetUserRegInfo(false);
    EXPECT_TRUE(TRegInfo::SetUserCustomData(QStringLiteral("tab"), QStringLiteral("talk")));
    TRegInfo::SetAppFormColor(QStringLiteral("navy:white"));
    EXPECT_TRUE(TRegInfo::SetRegistryExternData(QStringLiteral("page"), QStringLiteral("k"),
                                                QStringLiteral("v")));
    TRegInfo::BeforeUpdate();
}

using ProcessTest = SettingsTest;

TEST_F(ProcessTest, SettingsSavedByOneProcessAreReadByAnother) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kWriterVariable), QStringLiteral("1"));
    writer.setProcessEnvironment(environment);
    writer.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                 {QStringLiteral("--gtest_filter=SettingsWriterProcess.SavesSettings")});
    ASSERT_TRUE(writer.waitForFinished(60000));
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0);

    EXPECT_TRUE(TRegInfo::IsRunAfterUpdate());
    LoadSettings();
    EXPECT_EQ(MyInfo.CompanyCode, u"C01");
    EXPECT_EQ(MyInfo.UserID, u"kim");
    EXPECT_EQ(MyInfo.Password, u"비밀번호");
    EXPECT_TRUE(MyInfo.AutoLogin);
    EXPECT_TRUE(MyInfo.TerminateOnCloseButton);
    EXPECT_EQ(MyInfo.ZoomLevel, 125);
    EXPECT_EQ(MyInfo.AppColorScheme->first(), u"navy");

    MyInfo.UserID.clear();
    TRegInfo::AfterUpdate();
    EXPECT_EQ(MyInfo.UserID, u"kim");
    EXPECT_FALSE(TRegInfo::IsRunAfterUpdate());

    MyInfo.EncUserUUID = TEncryptClass::Sha256Hex(kUuid);
    TRegInfo::GetUserRegInfo();
    EXPECT_EQ(MyInfo.NotifyPopupTime, 8);
    EXPECT_EQ(TRegInfo::GetUserCustomData(QStringLiteral("tab")), u"talk");
    EXPECT_EQ(TRegInfo::GetRegistryExternData(QStringLiteral("page"), QStringLiteral("k")), u"v");
}

}  // namespace
