/*
 * Checks how TRegInfo moves settings between the globals MyInfo, ProductInstallInfo and SoundInfo
 * and the registry below Software\Zephlor. SetCommonRegInfo writes them and GetCommonRegInfo reads
 * them back, in general leaving a field as it is when its stored value is missing or unusable. For
 * that reason the tests preset or clear the globals before a read, so that an old value cannot
 * pass for a loaded one. Other tests cover the hand-over of log-in values across an update, the
 * marks kept while logged on, and the pass phrase.
 */
#include <Registry.h>

#include "settings_fixture.h"
#include "uEncrypt.h"
#include "uRegInfo.h"
#include "uSoundInfo.h"

namespace {

namespace reg = platform::registry;

// An empty sub gives the root key itself, and "User" gives Software\Zephlor\User. The result is
// dereferenced at once, so opening has to succeed.
reg::Key settingsKey(const char* sub = "") {
    const std::string path = std::string("Software\\Zephlor") + (*sub ? "\\" : "") + sub;
    return *reg::Key::open(reg::Root::CurrentUser, path, true);
}

// A missing value reads as "<absent>", so a comparison with an empty text passes only if the value
// exists and is empty.
QString stored(const char* sub, const char* name) {
    const auto text = settingsKey(sub).readString(name);
    return text ? QString::fromStdString(*text) : QStringLiteral("<absent>");
}

// Uses the phrase from RegistryPassPhrase, as the reading side must arrive at the same one to get
// the text back.
QString encrypted(const QString& text) {
    return TEncryptClass::CryptString(true, text, TRegInfo::RegistryPassPhrase());
}

using RegInfoCommonTest = SettingsTest;

TEST_F(RegInfoCommonTest, StoredNumbersOutsideTheirRangeKeepTheCurrentValue) {
    // The fields under test differ in width, so a case holds two member pointers and sets exactly
    // one; the check follows whichever is not null.
    struct Case {
        const char* name;
        quint32 stored;
        int expected;
        int TMyInfo::*intField;
        quint8 TMyInfo::*byteField;
    };
    // LoginType stands apart from the others: an unknown 5 turns into 0 although the pass starts
    // from 1. UserDbclickAction 3 and ProxyServerType 0xFFFFFFFF leave the preset 1 alone.
    const Case cases[] = {
        {"LoginType", 5, 0, nullptr, &TMyInfo::LoginType},
        {"LoginType", 1, 1, nullptr, &TMyInfo::LoginType},
        {"UserDbclickAction", 3, 1, nullptr, &TMyInfo::UserDbclickAction},
        {"UserDbclickAction", 2, 2, nullptr, &TMyInfo::UserDbclickAction},
        {"ProxyServerType", 0xFFFFFFFF, 1, &TMyInfo::ProxyServerType, nullptr},
        {"ProxyServerType", 2, 2, &TMyInfo::ProxyServerType, nullptr},
        {"ProxyServerPort", 0xFFFFFFFF, -1, &TMyInfo::ProxyServerPort, nullptr},
        {"ZoomLevel", 125, 125, &TMyInfo::ZoomLevel, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        // Fresh start values for each pass, as MyInfo still holds what the previous case loaded.
        MyInfo.LoginType = 1;
        MyInfo.UserDbclickAction = 1;
        MyInfo.ProxyServerType = 1;
        settingsKey("User").writeDword(c.name, c.stored);
        TRegInfo::GetCommonRegInfo();
        const int actual = c.intField ? MyInfo.*c.intField : MyInfo.*c.byteField;
        EXPECT_EQ(actual, c.expected);
        // Removed so that the next case reads its own value and no leftovers.
        settingsKey("User").deleteValue(c.name);
    }
}

TEST_F(RegInfoCommonTest, LoginTypeOneForcesAutoLoginOff) {
    auto user = settingsKey("User");
    user.writeDword("AutoLogin", 1);
    user.writeDword("LoginType", 1);
    TRegInfo::GetCommonRegInfo();
    // The stored AutoLogin is 1 throughout. LoginType 1 overrides it in memory without rewriting
    // it, which is why the next read with LoginType 0 gives true again.
    EXPECT_FALSE(MyInfo.AutoLogin);
    user.writeDword("LoginType", 0);
    TRegInfo::GetCommonRegInfo();
    EXPECT_TRUE(MyInfo.AutoLogin);
}

TEST_F(RegInfoCommonTest, StoredLogInDataIsReadOnlyUnderSchemeZero) {
    auto user = settingsKey("User");
    user.writeString("LID", encrypted(QStringLiteral("kim")).toStdString());
    user.writeString("LCompanyCode", encrypted(QStringLiteral("C01")).toStdString());
    user.writeString("LPW", "");
    // Stored as plain text, unlike LID and LCompanyCode, and expected back unchanged at the end of
    // the test.
    user.writeString("LAK", "handed-over-key");
    struct Case {
        // No value means that RegTypeEnc is absent from the registry, which must act like 0. The
        // trace shows that case as -1.
        std::optional<quint32> regTypeEnc;
        const char* userId;
    };
    for (const Case& c : {Case{std::nullopt, "kim"}, Case{0, "kim"}, Case{1, ""}}) {
        SCOPED_TRACE(c.regTypeEnc ? int(*c.regTypeEnc) : -1);
        auto root = settingsKey();
        root.deleteValue("RegTypeEnc");
        if (c.regTypeEnc)
            root.writeDword("RegTypeEnc", *c.regTypeEnc);
        // Needed before each read: under scheme 1 the log-in values are skipped, and the "kim" of
        // the pass before would still be there.
        MyInfo = TMyInfo{};
        MyInfo.Password = QStringLiteral("typed");
        TRegInfo::GetCommonRegInfo();
        EXPECT_EQ(MyInfo.UserID, QString::fromLatin1(c.userId));
        // An empty stored password never replaces the current one.
        EXPECT_EQ(MyInfo.Password, u"typed");
    }
    // The loop ended with scheme 1, so the value is removed to make the log-in data readable for
    // the last two checks.
    settingsKey().deleteValue("RegTypeEnc");
    MyInfo = TMyInfo{};
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(MyInfo.CompanyCode, u"C01");
    EXPECT_EQ(MyInfo.LoginAuthKey, u"handed-over-key");
}

TEST_F(RegInfoCommonTest, SavedCommonSettingsReadBackAndPasswordNeedsAutoLogin) {
    MyInfo.CompanyCode = QStringLiteral("C01");
    MyInfo.UserID = QStringLiteral("kim");
    MyInfo.Password = QStringLiteral("secret");
    MyInfo.LoginAuthKey = QStringLiteral("key");
    MyInfo.AutoLogin = true;
    MyInfo.HideForm = true;
    MyInfo.UserDbclickAction = 2;
    MyInfo.ProxyServerHost = QStringLiteral("proxy.local");
    MyInfo.ZoomLevel = 150;
    MyInfo.HK_AppLock = false;
    MyInfo.OpenBrowser = QStringLiteral("Chrome");
    TRegInfo::SetCommonRegInfo();
    // The password must not be stored as typed, yet must decrypt to the original with the registry
    // pass phrase.
    EXPECT_NE(stored("User", "LPW"), u"secret");
    EXPECT_EQ(
        TEncryptClass::CryptString(false, stored("User", "LPW"), TRegInfo::RegistryPassPhrase()),
        u"secret");

    // MyInfo is cleared between writing and reading, so whatever matches the copy can only have
    // come from the registry.
    const TMyInfo saved = MyInfo;
    MyInfo = TMyInfo{};
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(MyInfo.CompanyCode, saved.CompanyCode);
    EXPECT_EQ(MyInfo.UserID, saved.UserID);
    EXPECT_EQ(MyInfo.Password, saved.Password);
    EXPECT_EQ(MyInfo.LoginAuthKey, saved.LoginAuthKey);
    EXPECT_TRUE(MyInfo.AutoLogin);
    EXPECT_TRUE(MyInfo.HideForm);
    EXPECT_EQ(MyInfo.UserDbclickAction, 2);
    EXPECT_EQ(MyInfo.ProxyServerHost, u"proxy.local");
    EXPECT_EQ(MyInfo.ZoomLevel, 150);
    EXPECT_FALSE(MyInfo.HK_AppLock);
    EXPECT_EQ(MyInfo.OpenBrowser, u"Chrome");

    // With automatic log-in off, the password and the log-in key are overwritten with empty texts,
    // not deleted, while the user ID is still stored.
    MyInfo.AutoLogin = false;
    TRegInfo::SetCommonRegInfo();
    EXPECT_EQ(stored("User", "LPW"), QString());
    EXPECT_EQ(stored("User", "LAK"), QString());
    EXPECT_FALSE(stored("User", "LID").isEmpty());
}

TEST_F(RegInfoCommonTest, ValueOfTheWrongKindIsSkippedAndTheRestStillLoads) {
    // Each key gets one value of the wrong kind and one good one. InstallVer and HideForm keep
    // their current values, and MustCount and ZoomLevel still load, so a mismatch costs that one
    // value and not the rest of its key.
    settingsKey("Update").writeString("InstallVer", "7");
    settingsKey("Update").writeDword("MustCount", 9);
    settingsKey("User").writeString("HideForm", "1");
    settingsKey("User").writeDword("ZoomLevel", 125);
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(ProductInstallInfo.InstallVer, 1);
    EXPECT_EQ(ProductInstallInfo.MustCount, 9);
    EXPECT_FALSE(MyInfo.HideForm);
    EXPECT_EQ(MyInfo.ZoomLevel, 125);
}

TEST_F(RegInfoCommonTest, ReceivedFileFolderIsTakenOnlyWhenItExists) {
    const QString existing = path(QStringLiteral("Downloads"));
    QDir().mkpath(existing);
    // The missing folder comes first and the existing one second; the field is set to "default"
    // before each read, so a refused folder shows up as that text.
    for (const QString& folder : {path(QStringLiteral("gone")), existing}) {
        settingsKey("User").writeString("ReceivedFileFolder1", folder.toStdString());
        MyInfo.ReceivedFileFolder = QStringLiteral("default");
        TRegInfo::GetCommonRegInfo();
        EXPECT_EQ(MyInfo.ReceivedFileFolder,
                  folder == existing ? existing : QStringLiteral("default"));
    }
}

TEST_F(RegInfoCommonTest, UpdateCarriesLogInValuesAcrossAndCleansUp) {
    MyInfo.UserID = QStringLiteral("kim");
    MyInfo.Password = QStringLiteral("비밀");
    MyInfo.TempOnly = true;
    MyInfo.TempOnlyInfo1 = QStringLiteral("one");
    MyInfo.TempOnlyInfo3 = QStringLiteral("three");
    QString web;
    // The first call has no earlier version to report and answers with an empty text, but
    // remembers 1.0. The second answers 1.0 and parks 1.1 in TempWebVer, which AfterUpdate later
    // turns into WebVer.
    TRegInfo::GetWebVersion(QStringLiteral("1.0"), web);
    EXPECT_EQ(web, QString());
    TRegInfo::GetWebVersion(QStringLiteral("1.1"), web);
    EXPECT_EQ(web, u"1.0");
    EXPECT_EQ(stored("Update", "TempWebVer"), u"1.1");

    EXPECT_FALSE(TRegInfo::IsRunAfterUpdate());
    // Stores the log-in values and the TempOnly fields under temporary names, the password in
    // encrypted form, and sets the mark that IsRunAfterUpdate looks for.
    TRegInfo::BeforeUpdate();
    EXPECT_TRUE(TRegInfo::IsRunAfterUpdate());
    EXPECT_NE(stored("Update", "TempLPW"), u"비밀");

    // Plays the part of the restarted program, whose memory is empty; AfterUpdate has to restore
    // the values from the registry.
    MyInfo = TMyInfo{};
    TRegInfo::AfterUpdate();
    EXPECT_FALSE(TRegInfo::IsRunAfterUpdate());
    EXPECT_EQ(MyInfo.UserID, u"kim");
    EXPECT_EQ(MyInfo.Password, u"비밀");
    EXPECT_TRUE(MyInfo.TempOnly);
    EXPECT_EQ(MyInfo.TempOnlyInfo1, u"one");
    // The second text was never set, so it must come back empty without shifting the third into
    // its place.
    EXPECT_EQ(MyInfo.TempOnlyInfo2, QString());
    EXPECT_EQ(MyInfo.TempOnlyInfo3, u"three");
    EXPECT_EQ(stored("Update", "WebVer"), u"1.1");
    // The temporary values and the mark go once they are used, so a later start does not count as
    // one after an update.
    for (const char* gone : {"TempWebVer", "TempLID", "TempLPW", "TempOnly", "TempOnlyInfo1",
                             "TempOnlyInfo2", "TempOnlyInfo3", "Update"})
        EXPECT_FALSE(settingsKey("Update").valueExists(gone)) << gone;
}

TEST_F(RegInfoCommonTest, DeleteUpdateRemovesTheMark) {
    TRegInfo::BeforeUpdate();
    ASSERT_TRUE(TRegInfo::IsRunAfterUpdate());
    // Drops the mark without AfterUpdate having run.
    TRegInfo::DeleteUpdate();
    EXPECT_FALSE(TRegInfo::IsRunAfterUpdate());
}

TEST_F(RegInfoCommonTest, LoggedOnMarksFollowTheLogInState) {
    MyInfo.CompanyCode = QStringLiteral("C01");
    MyInfo.EncUserID = QStringLiteral("abc");
    MyInfo.EncUserUUID = QStringLiteral("def");
    // SetLoginState writes the marks itself, taking three of them from the MyInfo fields set
    // above. CDate has no such source, so just its length is checked.
    SetLoginState(lsLoggedOn);
    EXPECT_EQ(stored("User", "CCompanyCode"), u"C01");
    EXPECT_EQ(stored("User", "CID"), u"abc");
    EXPECT_EQ(stored("User", "CUU"), u"def");
    EXPECT_EQ(stored("User", "CDate").size(), 19);
    // Leaving lsLoggedOn, even for lsAuthenticated, removes all four marks.
    SetLoginState(lsAuthenticated);
    for (const char* mark : {"CCompanyCode", "CID", "CUU", "CDate"})
        EXPECT_FALSE(settingsKey("User").valueExists(mark)) << mark;
}

TEST_F(RegInfoCommonTest, ClearLoginInfoRemovesEveryUsersData) {
    // Writing to the deepest key also creates User\abc above it. Clearing has to remove that key
    // together with what lies below it.
    settingsKey("User\\abc\\CustomData").writeString("x", "y");
    EXPECT_TRUE(TRegInfo::ClearLoginInfo());
    EXPECT_FALSE(reg::Key::exists(reg::Root::CurrentUser, "Software\\Zephlor\\User\\abc"));
}

TEST_F(RegInfoCommonTest, PassPhraseComesFromTheMachineHiveWhenSet) {
    EXPECT_EQ(TRegInfo::RegistryPassPhrase(), u"Quandrivole:plumet up tawk zivonar of glyde");
    // The second answer differs from the first, so the phrase is looked up again after this write
    // and not held from first use. Texts encrypted under one phrase cannot be read back under
    // another.
    reg::Key::open(reg::Root::LocalMachine, "Software\\Zephlor", true)
        ->writeString("RegistryPassPhrase", "another phrase");
    EXPECT_EQ(TRegInfo::RegistryPassPhrase(), u"another phrase");
}

TEST_F(RegInfoCommonTest, DeviceValuesAreStoredAndRead) {
    MyInfo.DeviceMacAddress = QStringLiteral("02-FC-00-00-00-01");
    TRegInfo::SetRegDeviceMacAddress();
    EXPECT_EQ(TRegInfo::GetRegDeviceMacAddress(), u"02-FC-00-00-00-01");
    // With nothing stored, the tab priority reads as an empty text.
    EXPECT_EQ(TRegInfo::GetTabMenuPriority(), QString());
}

}  // namespace

namespace {

TEST_F(RegInfoCommonTest, StoredSoundRecordsReplaceKindAndSoundNameOnly) {
    // Starts as a copy of the built-in entry and differs in three fields, so the checks can tell
    // which of them a load takes over.
    TSoundEntry stored = SoundInfo.NotiSound;
    stored.Kind = skFile;
    stored.DisplayName = QStringLiteral("other name");
    stored.SoundName = QStringLiteral("/tmp/ding.wav");
    const QByteArray record = stored.ToRecord();
    const QString builtInName = SoundInfo.NotiSound.DisplayName;

    // One byte short: a record of the wrong length is ignored as a whole, and the built-in sound
    // stays.
    settingsKey("Sound").writeBinary("NotiSound",
                                     std::vector<std::uint8_t>(record.begin(), record.end() - 1));
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(SoundInfo.NotiSound.Kind, skResource);

    settingsKey("Sound").writeBinary("NotiSound",
                                     std::vector<std::uint8_t>(record.begin(), record.end()));
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(SoundInfo.NotiSound.Kind, skFile);
    EXPECT_EQ(SoundInfo.NotiSound.SoundName, u"/tmp/ding.wav");
    // The name shown to the user stays the built-in one, although the record carries "other name".
    EXPECT_EQ(SoundInfo.NotiSound.DisplayName, builtInName);

    TRegInfo::SetCommonRegInfo();
    // Saving writes the sounds as binary records too; the one for ShakeSound takes 520 bytes.
    EXPECT_EQ(settingsKey("Sound").readBinary("ShakeSound")->size(), 520u);
    // SoundInfo is global and would otherwise carry the file sound into later tests.
    SoundInfo.InitDefaults();
}

}  // namespace
