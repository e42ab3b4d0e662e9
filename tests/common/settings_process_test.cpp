// Settings saved by one process are read by another: the test runs the writer program and reads
// what that process left in the hive.
#include <chrono>

#include "Process.h"

#include "settings_fixture.h"
#include "uEncrypt.h"
#include "uRegInfo.h"

namespace {

const QString kUuid = QStringLiteral("user-uuid-7");

using ProcessTest = SettingsTest;

TEST_F(ProcessTest, SettingsSavedByOneProcessAreReadByAnother) {
    std::string error;
    const auto writer = platform::process::run({SETTINGS_WRITER}, std::chrono::seconds(60), &error);
    ASSERT_TRUE(writer) << error;
    ASSERT_EQ(writer->exitCode, 0);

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
