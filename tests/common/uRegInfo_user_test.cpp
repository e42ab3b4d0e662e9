/*
 * Drives TRegInfo's per-user load, save and custom-data calls against the current-user registry
 * and checks what lands in the global MyInfo or in the stored values. userKey opens the key those
 * calls use, so a test can plant raw values before a load or inspect them after a save.
 * MyInfo.EncUserUUID ties the two sides together and must hold kUserKey before a call, while
 * MyInfo.LoginState decides whether unforced writes go through. A test that replaces MyInfo to
 * prove a reload therefore has to put the user key back first.
 */
#include <Registry.h>

#include "settings_fixture.h"
#include "uEncrypt.h"
#include "uRegInfo.h"

namespace {

namespace reg = platform::registry;

const QString kUserKey = TEncryptClass::Sha256Hex(QStringLiteral("user-uuid-1"));

// An empty below gives the user's own key; userKey("CustomData") gives the CustomData key beneath
// it. Each call opens the key anew.
reg::Key userKey(const std::string& below = {}) {
    std::string path = "Software\\Zephlor\\User\\" + kUserKey.toStdString();
    if (!below.empty())
        path += "\\" + below;
    return *reg::Key::open(reg::Root::CurrentUser, path, true);
}

class RegInfoUserTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        MyInfo.EncUserUUID = kUserKey;
        MyInfo.LoginState = lsLoggedOn;
    }
};

TEST_F(RegInfoUserTest, NumbersOutsideTheirAcceptedSetAreIgnored) {
    struct Case {
        const char* name;
        quint32 stored;
        qint32 expected;
    };
    // The expected number is either the stored one or the field's fallback. NotifyPopupTime takes
    // 0 and 10 but answers 2 and 11 with 5; TalkViewPopupCFP takes even 12345. 0xFFFFFFFF would be
    // -1 as a qint32, and must give 10 instead.
    const Case cases[] = {
        {"NotifyPopupTime", 2, 5},
        {"NotifyPopupTime", 11, 5},
        {"NotifyPopupTime", 0, 0},
        {"NotifyPopupTime", 10, 10},
        {"AutoLockIdleTime", 15, 0},
        {"AutoLockIdleTime", 20, 20},
        {"AutoLockIdleTime", 70, 0},
        {"NotifyMobileIdleTime", 0xFFFFFFFF, 10},
        {"NotifyMobileIdleTime", 7, 7},
        {"NotifyType", 3, 2},
        {"TalkViewPopup", 2, 2},
        {"TalkViewPopup", 3, 1},
        {"TalkViewPopupCFP", 12345, 12345},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        const QString name = QString::fromLatin1(c.name);
        userKey().writeDword(c.name, c.stored);
        // Without this reset a rejected value could show the previous round's result:
        // AutoLockIdleTime 70 comes right after an accepted 20 and must give 0. The reset also
        // wipes the user key, hence the next line.
        MyInfo = TMyInfo{};
        MyInfo.EncUserUUID = kUserKey;
        TRegInfo::GetUserRegInfo();
        // A new row in cases needs its field here too, since at() throws for a name the map lacks.
        const std::map<QString, qint32> fields = {
            {QStringLiteral("NotifyPopupTime"), MyInfo.NotifyPopupTime},
            {QStringLiteral("AutoLockIdleTime"), MyInfo.AutoLockIdleTime},
            {QStringLiteral("NotifyMobileIdleTime"), MyInfo.NotifyMobileIdleTime},
            {QStringLiteral("NotifyType"), MyInfo.NotifyType},
            {QStringLiteral("TalkViewPopup"), MyInfo.TalkViewPopup},
            {QStringLiteral("TalkViewPopupCFP"), MyInfo.TalkViewPopupCFP},
        };
        EXPECT_EQ(fields.at(name), c.expected);
        userKey().deleteValue(c.name);
    }
}

TEST_F(RegInfoUserTest, OlderViewPopupValuesMapAndNewerOnesOverride) {
    auto key = userKey();
    key.writeDword("UseNoteViewPopup", 0);
    key.writeDword("UseMemoViewPopup", 1);
    // Only the older values exist at this load, and they come out inverted: a stored 0 gives 1 and
    // a stored 1 gives 0.
    TRegInfo::GetUserRegInfo();
    EXPECT_EQ(MyInfo.NoteViewPopup, 1);
    EXPECT_EQ(MyInfo.MemoViewPopup, 0);
    key.writeDword("NoteViewPopup", 2);
    key.writeDword("MemoViewPopup", 9);
    // The older values are still stored, so a NoteViewPopup of 2 shows that the newer name wins.
    // The 9 is not accepted, and MemoViewPopup stays at 0.
    TRegInfo::GetUserRegInfo();
    EXPECT_EQ(MyInfo.NoteViewPopup, 2);
    EXPECT_EQ(MyInfo.MemoViewPopup, 0);
}

TEST_F(RegInfoUserTest, SavedUserSettingsReadBack) {
    // NotifyType 1 and AutoLockIdleTime 30 differ from the fallbacks 2 and 0 seen in the first
    // test, so a save that stored nothing would be noticed.
    MyInfo.UseNotify = false;
    MyInfo.NotifyType = 1;
    MyInfo.AutoLockIdleTime = 30;
    MyInfo.UseNotifyAlarmEx07 = false;
    MyInfo.AutoCloseAfterRecvP2PFile = true;
    MyInfo.MemoViewPopup = 2;
    TRegInfo::SetUserRegInfo(false);
    MyInfo = TMyInfo{};
    MyInfo.EncUserUUID = kUserKey;
    TRegInfo::GetUserRegInfo();
    EXPECT_FALSE(MyInfo.UseNotify);
    EXPECT_EQ(MyInfo.NotifyType, 1);
    EXPECT_EQ(MyInfo.AutoLockIdleTime, 30);
    EXPECT_FALSE(MyInfo.UseNotifyAlarmEx07);
    EXPECT_TRUE(MyInfo.AutoCloseAfterRecvP2PFile);
    EXPECT_EQ(MyInfo.MemoViewPopup, 2);
}

TEST_F(RegInfoUserTest, WritesWaitForTheLoggedOnStateUnlessForced) {
    MyInfo.LoginState = lsAuthenticated;
    MyInfo.NotifyType = 0;
    TRegInfo::SetUserRegInfo(false);
    EXPECT_FALSE(userKey().valueExists("NotifyType"));
    TRegInfo::SetUserRegInfo(true);
    EXPECT_EQ(userKey().readDword("NotifyType"), 0u);

    // Custom data has no force argument: in this state setting and deleting are refused, while
    // reading and the existence check still work. The entry is therefore planted through the raw
    // key.
    EXPECT_FALSE(TRegInfo::SetUserCustomData(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(userKey("CustomData").valueExists("a"));
    userKey("CustomData").writeString("a", "stored");
    EXPECT_EQ(TRegInfo::GetUserCustomData(QStringLiteral("a")), u"stored");
    EXPECT_FALSE(TRegInfo::DeleteUserCustomData(QStringLiteral("a")));
    EXPECT_TRUE(TRegInfo::ExistUserCustomData(QStringLiteral("a")));
}

TEST_F(RegInfoUserTest, CustomDataNamesStayValueNames) {
    // Read as a path, this name would climb out of CustomData. It must be used verbatim as one
    // value name.
    const QString name = QStringLiteral("..\\..\\Update\\x");
    EXPECT_TRUE(TRegInfo::SetUserCustomData(name, QStringLiteral("v")));
    EXPECT_EQ(TRegInfo::GetUserCustomData(name), u"v");
    EXPECT_TRUE(userKey("CustomData").valueExists(name.toStdString()));
    EXPECT_TRUE(TRegInfo::DeleteUserCustomData(name));
    EXPECT_FALSE(TRegInfo::ExistUserCustomData(name));
    // Deleting a name that was not stored also succeeds, so true means "absent now", not
    // "something was removed".
    EXPECT_TRUE(TRegInfo::DeleteUserCustomData(QStringLiteral("never-there")));
}

TEST_F(RegInfoUserTest, LockPinIsStoredEncrypted) {
    EXPECT_TRUE(TRegInfo::SetLockSimplePwd(QStringLiteral("1234")));
    EXPECT_NE(userKey().readString("LSP"), std::optional<std::string>("1234"));
    EXPECT_EQ(TRegInfo::GetLockSimplePwd(), u"1234");
    EXPECT_TRUE(TRegInfo::SetLockSimplePwd(QString()));
    EXPECT_EQ(userKey().readString("LSP"), std::optional<std::string>(""));
}

TEST_F(RegInfoUserTest, NothingHappensBeforeTheUserIsKnown) {
    // Stored while the user is still known, so the empty answer below comes from the cleared user
    // key and not from a PIN that was never set.
    TRegInfo::SetLockSimplePwd(QStringLiteral("1234"));
    MyInfo.EncUserUUID.clear();
    EXPECT_EQ(TRegInfo::GetLockSimplePwd(), QString());
    EXPECT_FALSE(TRegInfo::SetLockSimplePwd(QStringLiteral("9")));
    EXPECT_FALSE(TRegInfo::SetUserCustomData(QStringLiteral("a"), QStringLiteral("b")));
    TRegInfo::SetUserRegInfo(true);
    // Only the key made by the first call may exist; even the forced save adds none without a
    // user.
    EXPECT_EQ(
        reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\User", true)->subKeyNames(),
        std::vector<std::string>{kUserKey.toStdString()});
}

}  // namespace
