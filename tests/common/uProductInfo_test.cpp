/*
 * Exercises the session state held in the global MyInfo: status updates, the online lists per
 * client kind, resetting and loading settings. An update for the user's own UUID goes to the
 * MyStatus fields, and one for another user changes an online list. Both are ignored unless
 * LoginState is lsLoggedOn, so the fixture resets the session first and then puts a logged-on user
 * into it. The colour scheme helper that the reset relies on is tested at the end.
 */
#include "uProductInfo.h"

#include <Registry.h>

#include "settings_fixture.h"
#include "uColorScheme.h"
#include "uRegInfo.h"

namespace {

const QString kMe = QStringLiteral("my-uuid");

class ProductInfoTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The reset must come first: it sets LoginState to lsLoggedOut and clears the user, so
        // values assigned before it would be lost.
        ResetSessionSettings();
        MyInfo.UserUUID = kMe;
        MyInfo.LoginState = lsLoggedOn;
    }
};

TEST_F(ProductInfoTest, OwnStatusMessageSplitsIntoTextAndMark) {
    struct Case {
        const char* message;
        const char* text;
        const char* mark;
    };
    // A leading letter, Latin or Korean, leaves the message whole, while a leading '*', digit or
    // emoji is cut off as the mark. The emoji takes two UTF-16 units, which must move together;
    // the blank after it stays in the text.
    const Case cases[] = {
        {"", "", ""},
        {"*", "", "*"},
        {"busy", "busy", ""},
        {"*busy", "busy", "*"},
        {"1abc", "abc", "1"},
        {"가능", "가능", ""},
        {"😀 away", " away", "😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        UpdateUserStatus(kMe, QStringLiteral("WEB"), QStringLiteral("meeting"),
                         QString::fromUtf8(c.message));
        EXPECT_EQ(MyInfo.MyStatusWEB, u"meeting");
        EXPECT_EQ(MyInfo.MyStatusTextWEB, QString::fromUtf8(c.text));
        EXPECT_EQ(MyInfo.MyStatusMarkWEB, QString::fromUtf8(c.mark));
    }
    // The updates named WEB, so the PC status has to stay untouched.
    EXPECT_EQ(MyInfo.MyStatusPC, QString());
}

TEST_F(ProductInfoTest, OnlineListsFollowStatusPerClientKind) {
    // The UUID is trimmed and compared without regard to case. " Peer " and "peer" are therefore
    // one member, listed once in the spelling that came first.
    UpdateUserStatus(QStringLiteral(" Peer "), QStringLiteral("PC"), QStringLiteral("online"), {});
    UpdateUserStatus(QStringLiteral("peer"), QStringLiteral("PC"), QStringLiteral("online"), {});
    // Neither "away" nor "offline" adds a member who is not listed yet.
    UpdateUserStatus(QStringLiteral("other"), QStringLiteral("PC"), QStringLiteral("away"), {});
    UpdateUserStatus(QStringLiteral("ghost"), QStringLiteral("PC"), QStringLiteral("offline"), {});
    // Client kinds, unlike UUIDs, are case-sensitive: "pc" matches no list, so this update is
    // dropped.
    UpdateUserStatus(QStringLiteral("x"), QStringLiteral("pc"), QStringLiteral("online"), {});
    EXPECT_EQ(MyInfo.OnlineMembersPC->Items(), QStringList{QStringLiteral("Peer")});
    EXPECT_TRUE(IsMemberOnline(QStringLiteral("PEER "), QStringLiteral("PC")));
    EXPECT_FALSE(IsMemberOnline(QStringLiteral("peer"), QStringLiteral("pc")));
    EXPECT_FALSE(IsMemberOnline(QStringLiteral("peer"), QStringLiteral("WEB")));
    EXPECT_FALSE(IsMemberOnline(QString(), QStringLiteral("PC")));

    UpdateUserStatus(QStringLiteral("peer"), QStringLiteral("PC"), QStringLiteral("offline"), {});
    EXPECT_FALSE(IsMemberOnline(QStringLiteral("peer"), QStringLiteral("PC")));

    // Being authenticated is not enough for updates to count. Neither the other user's status nor
    // the user's own may change now.
    MyInfo.LoginState = lsAuthenticated;
    UpdateUserStatus(QStringLiteral("peer"), QStringLiteral("PC"), QStringLiteral("online"), {});
    UpdateUserStatus(kMe, QStringLiteral("PC"), QStringLiteral("online"), QStringLiteral("*x"));
    EXPECT_FALSE(IsMemberOnline(QStringLiteral("peer"), QStringLiteral("PC")));
    EXPECT_EQ(MyInfo.MyStatusPC, QString());
}

TEST_F(ProductInfoTest, OnlineMembersLoadFromJsonAndAdd) {
    // The object's keys are the UUIDs. A value that is no string, such as the 7, does not keep its
    // member out of the list.
    LoadOnlineMembers(QStringLiteral(R"({"b":"*msg","a":7})"), QStringLiteral("IOS"));
    // A further load adds to the list instead of replacing it. The array and the broken text after
    // it leave the list as it is.
    LoadOnlineMembers(QStringLiteral(R"({"c":""})"), QStringLiteral("IOS"));
    LoadOnlineMembers(QStringLiteral(R"(["d"])"), QStringLiteral("IOS"));
    LoadOnlineMembers(QStringLiteral("{broken"), QStringLiteral("IOS"));
    EXPECT_EQ(MyInfo.OnlineMembersIOS->Items(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    ClearOnlineMembers();
    EXPECT_TRUE(MyInfo.OnlineMembersIOS->Items().isEmpty());
    // Clearing empties the lists but keeps the objects; this call releases them. Lookups and
    // colour changes must then answer false instead of using an object that is gone.
    FreeSessionObjects();
    EXPECT_FALSE(IsMemberOnline(QStringLiteral("a"), QStringLiteral("IOS")));
    EXPECT_FALSE(SetAppColorScheme(QStringLiteral("a")));
}

// The fields set first fall into two groups: those that must survive a reset, from CompanyCode to
// LockSavedTrayHint, and those that must go back to their defaults, from UserID on.
TEST_F(ProductInfoTest, ResetKeepsOnlyTheKeptFieldsAndRebuildsTheSession) {
    MyInfo.CompanyCode = QStringLiteral("C01");
    MyInfo.ClientCode = QStringLiteral("client");
    MyInfo.EncUserID = QStringLiteral("enc");
    MyInfo.ProductName = QStringLiteral("product");
    MyInfo.LoginType = 1;
    MyInfo.LockSavedTrayIcon = 3;
    MyInfo.LockSavedTrayHint = QStringLiteral("hint");
    MyInfo.UserID = QStringLiteral("kim");
    MyInfo.ZoomLevel = 150;
    MyInfo.HK_AppOpen = false;
    MyInfo.GpsP2PFileP2PUse = QStringLiteral("N");
    // This goes to the registry, not to MyInfo, so the scheme found after the reset shows that the
    // reset reads the stored colours again.
    TRegInfo::SetAppFormColor(QStringLiteral("red:blue"));

    ResetSessionSettings();
    EXPECT_EQ(MyInfo.LoginState, lsLoggedOut);
    EXPECT_EQ(MyInfo.CompanyCode, u"C01");
    EXPECT_EQ(MyInfo.ClientCode, u"client");
    EXPECT_EQ(MyInfo.EncUserID, u"enc");
    EXPECT_EQ(MyInfo.ProductName, u"product");
    EXPECT_EQ(MyInfo.LoginType, 1);
    EXPECT_EQ(MyInfo.LockSavedTrayIcon, 3);
    EXPECT_EQ(MyInfo.LockSavedTrayHint, u"hint");
    EXPECT_EQ(MyInfo.UserID, QString());
    EXPECT_EQ(MyInfo.ZoomLevel, 100);
    EXPECT_TRUE(MyInfo.HK_AppOpen);
    EXPECT_EQ(MyInfo.GpsP2PFileP2PUse, u"Y");
    EXPECT_EQ(MyInfo.P2PPort, 55713);
    EXPECT_EQ(MyInfo.ModalLockTag, -1);
    // An ASSERT is needed because the next checks go through the AppColorScheme pointer.
    ASSERT_TRUE(MyInfo.LogonCheckList && MyInfo.DragFileNames && MyInfo.AppColorScheme);
    EXPECT_EQ(MyInfo.AppColorScheme->size(), 16);
    // "red:blue" fills two entries, and the third is already part of the padding up to 16.
    EXPECT_EQ(MyInfo.AppColorScheme->mid(0, 3),
              (QStringList{QStringLiteral("red"), QStringLiteral("blue"), QString()}));
    EXPECT_FALSE(MyInfo.DeviceID.isEmpty());
    // The reset also stores the address, so the registry and MyInfo must agree.
    EXPECT_EQ(TRegInfo::GetRegDeviceMacAddress(), MyInfo.DeviceMacAddress);
    EXPECT_TRUE(MyInfo.ReceivedFileFolder.endsWith(u"/제플로 메신저 받은 파일"));
}

TEST_F(ProductInfoTest, LoadSettingsWaitsForTheApplicationInformation) {
    platform::registry::Key::open(platform::registry::Root::CurrentUser, "Software\\Zephlor\\User",
                                  true)
        ->writeDword("ZoomLevel", 125);
    // Without a folder name LoadSettings returns with nothing changed: the stored zoom of 125 is
    // not taken and the UUID stays.
    AppInfo.AppFolderName.clear();
    LoadSettings();
    EXPECT_EQ(MyInfo.ZoomLevel, 100);
    EXPECT_EQ(MyInfo.UserUUID, kMe);
    AppInfo.AppFolderName = QStringLiteral("Zephlor");
    LoadSettings();
    EXPECT_EQ(MyInfo.ZoomLevel, 125);
    // The second load does more than read values: it starts from a reset session, so the UUID set
    // by the fixture is gone.
    EXPECT_EQ(MyInfo.UserUUID, QString());
}

TEST(ColorSchemeTest, SplitPadsToSixteenEntries) {
    QStringList list;
    struct Case {
        const char* text;
        qsizetype size;
        const char* first;
    };
    // Sixteen is a minimum, not a limit: 17 parts stay 17, and an empty text gives 16 empty
    // entries. The list is reused between passes, so each split has to replace what it held.
    for (const Case& c : {Case{"", 16, ""}, Case{"a:b", 16, "a"},
                          Case{"0:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16", 17, "0"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(SplitColorScheme(QString::fromLatin1(c.text), list));
        EXPECT_EQ(list.size(), c.size);
        EXPECT_EQ(list.first(), QString::fromLatin1(c.first));
    }
}

TEST(ClearTextTest, EmptiesTheText) {
    QString password = QStringLiteral("secret");
    ClearText(password);
    EXPECT_TRUE(password.isEmpty());
}

}  // namespace
