// "확인" against a real hive and real folders: each control's value reaches its hive value, the
// autostart entry comes and goes, and what cannot be written is named while the rest is saved.

#include "uSettingSave.h"

#include "settings_fixture.h"

#include "Registry.h"
#include "uCommon_autorun.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

namespace reg = platform::registry;

// Drives SaveSettings through a fixture and then looks at the hive and the file system directly,
// not at MyInfo. SetUp logs a user on and loads the control values, a test edits values_, and Save
// writes them and returns the names of the controls that failed. HiveKey opens the place where a
// value should have landed. This constant ties both sides together: it is the user's key in MyInfo
// and the subkey that HiveKey opens.
const QString UserKey = QStringLiteral("0123abcd");

std::optional<reg::Key> HiveKey(TSettingScope scope) {
    std::string path = "Software\\Zephlor\\User";
    // Per-user values lie one level below the common ones, in a subkey named after the user.
    if (scope == TSettingScope::User)
        path += "\\" + UserKey.toStdString();
    return reg::Key::open(reg::Root::CurrentUser, path, false);
}

class SettingSave : public SettingsTest {
protected:
    // The order matters: the context is built from MyInfo and the values from both, so the login
    // state, user key and folder must be set first.
    void SetUp() override {
        SettingsTest::SetUp();
        MyInfo.LoginState = lsLoggedOn;
        MyInfo.EncUserUUID = UserKey;
        // Saving creates this folder if it is missing, so it is placed under the fixture's own
        // path.
        MyInfo.ReceivedFileFolder = path("received");
        context_ = TSettingContext::FromMyInfo(MyInfo);
        values_ = LoadSettingValues(MyInfo, context_);
    }

    TSettingSaveResult Save() {
        // The program path given here is the one expected later in the Exec line of the autostart
        // entry.
        return SaveSettings(values_, context_, true, "/opt/nemrix/nemrix");
    }

    QString AutostartEntry() const { return path("config/autostart/Zephlor.desktop"); }

    TSettingContext context_;
    TSettingValues values_;
};

// The table of the window: control, the value given it, where that lands in the hive.
TEST_F(SettingSave, EachControlReachesItsHiveValue) {
    struct Case {
        const char* control;
        std::function<void(TSettingValues&)> change;
        TSettingScope scope;
        const char* hiveValue;
        // The type held selects the read: quint32 for a DWORD, QString for a string.
        std::variant<quint32, QString> stored;
    };
    // The stored number can differ from the index: duration entry 5 is stored as 7 and idle entry
    // 12 as 30, while CbMemoView stores its index 2 unchanged.
    const Case cases[] = {
        {"ChkHideForm", [](auto& v) { v.Checks["ChkHideForm"] = true; }, TSettingScope::Common,
         "HideForm", 1u},
        {"ChkTerminateOnClose", [](auto& v) { v.Checks["ChkTerminateOnClose"] = true; },
         TSettingScope::Common, "TerminateOnCloseButton", 1u},
        {"ChkHotkeyLock", [](auto& v) { v.Checks["ChkHotkeyLock"] = false; }, TSettingScope::Common,
         "HK_AppLock", 0u},
        {"CbBrowser", [](auto& v) { v.Combos["CbBrowser"] = 0; }, TSettingScope::Common,
         "OpenBrowser", QString()},
        {"CbNotifyPopupTime", [](auto& v) { v.Combos["CbNotifyPopupTime"] = 5; },
         TSettingScope::User, "NotifyPopupTime", 7u},
        {"CbNotifyType", [](auto& v) { v.Combos["CbNotifyType"] = 0; }, TSettingScope::User,
         "NotifyType", 0u},
        {"CbLockIdle", [](auto& v) { v.Combos["CbLockIdle"] = 12; }, TSettingScope::User,
         "AutoLockIdleTime", 30u},
        {"ChkUseNotify", [](auto& v) { v.Checks["ChkUseNotify"] = false; }, TSettingScope::User,
         "UseNotify", 0u},
        {"CbMemoView", [](auto& v) { v.Combos["CbMemoView"] = 2; }, TSettingScope::User,
         "MemoViewPopup", 2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Loads values_ again, so a row does not start from the controls edited by the row before
        // it.
        SetUp();
        c.change(values_);
        EXPECT_EQ(Save().Failed, QStringList());
        const auto key = HiveKey(c.scope);
        // Stops the test if the key is absent, since the reads below dereference it.
        ASSERT_TRUE(key);
        if (const auto* number = std::get_if<quint32>(&c.stored))
            EXPECT_EQ(key->readDword(c.hiveValue), *number);
        else
            EXPECT_EQ(key->readString(c.hiveValue), std::get<QString>(c.stored).toStdString());
    }
}

TEST_F(SettingSave, TheAutostartEntryComesAndGoesWithItsBox) {
    values_.Checks["ChkAutoRun"] = true;
    EXPECT_EQ(Save().Failed, QStringList());
    QFile entry(AutostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The quotes keep a path with spaces together as one argument, and the line break shows that
    // nothing follows it.
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/nemrix/nemrix\"\n"));
    EXPECT_TRUE(TCommonClass::IsAutoRun(AutoRunName));

    // Relies on the entry made by the first save, so its absence afterwards shows a removal.
    values_.Checks["ChkAutoRun"] = false;
    EXPECT_EQ(Save().Failed, QStringList());
    EXPECT_FALSE(QFileInfo::exists(AutostartEntry()));
}

// A file where the autostart folder belongs: that one setting is reported, the rest is saved.
TEST_F(SettingSave, AnUnwritableAutostartFolderIsNamedAndNothingElseIsLost) {
    QFile blocker(path("config/autostart"));
    // The parent folder must exist before the open below can create the blocking file in it.
    QDir().mkpath(path("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    values_.Checks["ChkAutoRun"] = true;
    // One common and one per-user change go along with the failing one, to show that both scopes
    // are still written.
    values_.Checks["ChkHideForm"] = true;
    values_.Combos["CbAwayIdle"] = 3;
    EXPECT_EQ(Save().Failed, QStringList{"ChkAutoRun"});
    EXPECT_EQ(HiveKey(TSettingScope::Common)->readDword("HideForm"), 1u);
    EXPECT_EQ(HiveKey(TSettingScope::User)->readDword("NotifyMobileIdleTime"), 3u);
}

TEST_F(SettingSave, AMissingReceivedFolderIsMadeAndOneThatCannotBeIsNamed) {
    // Two levels are missing, so the whole path has to be made and not just its last folder.
    values_.Texts["EdtReceivedFolder"] = path("gone/again");
    EXPECT_EQ(Save().Failed, QStringList());
    EXPECT_TRUE(QFileInfo(path("gone/again")).isDir());

    QFile file(path("plain-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder cannot be made below a regular file, so creation fails here; the path is still
    // stored in the hive as entered.
    values_.Texts["EdtReceivedFolder"] = path("plain-file/below");
    EXPECT_EQ(Save().Failed, QStringList{"EdtReceivedFolder"});
    EXPECT_EQ(HiveKey(TSettingScope::Common)->readString("ReceivedFileFolder1"),
              path("plain-file/below").toStdString());
}

// What the hive holds is read back: a value that differs from the setting is named.
TEST_F(SettingSave, AValueTheHiveDoesNotHoldIsNamed) {
    EXPECT_EQ(Save().Failed, QStringList());
    // Writes past MyInfo, so hive and settings now disagree: one per-user value is changed and one
    // common value is gone.
    HiveKey(TSettingScope::User)->writeDword("TalkViewPopup", 2);
    HiveKey(TSettingScope::Common)->deleteValue("HK_AppOpen");
    // The order of the names counts in this comparison. The outer parentheses keep the comma in
    // the list from splitting the macro's arguments.
    EXPECT_EQ(UnsavedSettings(true), (QStringList{"ChkHotkeyOpen", "CbTalkView"}));
    // With false the per-user values are left out, so the changed CbTalkView is not reported.
    EXPECT_EQ(UnsavedSettings(false), QStringList{"ChkHotkeyOpen"});
}

}  // namespace
