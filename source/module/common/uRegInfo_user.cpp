// TRegInfo: the per-user key below "User", its custom data and the simple-lock PIN.
#include <variant>

#include "uEncrypt.h"
#include "uProductInfo.h"
#include "uRegAccess.h"
#include "uRegInfo.h"

namespace {

// Copies the user's settings between the global MyInfo and a registry key named after EncUserUUID,
// and keeps custom data and the lock PIN below that same key. Two tables pair each value name with
// a MyInfo member, and loading and saving both walk them, so the two directions stay in step.
// Every public method first checks that the user's key can be named. Saving settings also needs a
// logged-on state unless forced, and changing custom data needs it without exception; reading does
// not.
bool anyValue(quint32) {
    return true;
}
bool viewPopupValue(quint32 value) {
    return value <= 2;
}
// Accepts 0 or 3 to 10, so 2 and 11 are refused.
bool popupTimeValue(quint32 value) {
    return value == 0 || (value >= 3 && value <= 10);
}
// Each minute up to 10, then only tens up to 60: 7, 10 and 20 pass, 15 and 70 do not.
bool idleMinutesValue(quint32 value) {
    return value <= 10 || (value <= 60 && value % 10 == 0);
}

// One number kept in the registry. The check sees the full 32-bit value before it is narrowed to
// the member's type; otherwise a stored 256 would turn into 0 in a quint8 member and pass as
// valid.
struct NumberSetting {
    const char* name;
    // The members have two different types, so the variant holds whichever member pointer fits and
    // std::visit picks the matching code.
    std::variant<qint32 TMyInfo::*, quint8 TMyInfo::*> field;
    bool (*accepts)(quint32);
};

// A row added here is both loaded and saved. The name is the registry value name, so renaming it
// cuts users off from what they have stored.
const NumberSetting kNumberSettings[] = {
    {"NotifyType", &TMyInfo::NotifyType, viewPopupValue},
    {"NotifyPopupTime", &TMyInfo::NotifyPopupTime, popupTimeValue},
    {"NotifyMobileIdleTime", &TMyInfo::NotifyMobileIdleTime, idleMinutesValue},
    {"AutoLockIdleTime", &TMyInfo::AutoLockIdleTime, idleMinutesValue},
    {"TalkViewPopup", &TMyInfo::TalkViewPopup, viewPopupValue},
    {"TalkViewPopupCFP", &TMyInfo::TalkViewPopupCFP, anyValue},
    {"NoteViewPopup", &TMyInfo::NoteViewPopup, viewPopupValue},
    {"NoteViewPopupCFP", &TMyInfo::NoteViewPopupCFP, anyValue},
    {"MemoViewPopup", &TMyInfo::MemoViewPopup, viewPopupValue},
};

struct BoolSetting {
    const char* name;
    bool TMyInfo::*field;
};

// These need no range check, and as with the numbers a row serves both loading and saving.
const BoolSetting kBoolSettings[] = {
    {"UseNotify", &TMyInfo::UseNotify},
    {"UseNotifyFavoriteLogon", &TMyInfo::UseNotifyFavoriteLogon},
    {"UseNotifyFavoriteLogonMobile", &TMyInfo::UseNotifyFavoriteLogonMobile},
    {"UseNotifyMyDeptLogon", &TMyInfo::UseNotifyMyDeptLogon},
    {"UseNotifyTalkNewMessage", &TMyInfo::UseNotifyTalkNewMessage},
    {"IsTalkContentPreview", &TMyInfo::IsTalkContentPreview},
    {"UseNotifyNoteReceived", &TMyInfo::UseNotifyNoteReceived},
    {"IsNoteContentPreview", &TMyInfo::IsNoteContentPreview},
    {"UseNotifyNoteViewOK", &TMyInfo::UseNotifyNoteViewOK},
    {"UseNotifyMemoReceived", &TMyInfo::UseNotifyMemoReceived},
    {"IsMemoContentPreview", &TMyInfo::IsMemoContentPreview},
    {"UseNotifyMemoReply", &TMyInfo::UseNotifyMemoReply},
    {"UseNotifyAlarmEx01", &TMyInfo::UseNotifyAlarmEx01},
    {"UseNotifyAlarmEx02", &TMyInfo::UseNotifyAlarmEx02},
    {"UseNotifyAlarmEx03", &TMyInfo::UseNotifyAlarmEx03},
    {"UseNotifyAlarmEx04", &TMyInfo::UseNotifyAlarmEx04},
    {"UseNotifyAlarmEx05", &TMyInfo::UseNotifyAlarmEx05},
    {"UseNotifyAlarmEx06", &TMyInfo::UseNotifyAlarmEx06},
    {"UseNotifyAlarmEx07", &TMyInfo::UseNotifyAlarmEx07},
    {"UseNotifyAlarmEx08", &TMyInfo::UseNotifyAlarmEx08},
    {"UseNotifyAlarmEx09", &TMyInfo::UseNotifyAlarmEx09},
    {"AutoCloseAfterSendP2PFile", &TMyInfo::AutoCloseAfterSendP2PFile},
    {"AutoCloseAfterRecvP2PFile", &TMyInfo::AutoCloseAfterRecvP2PFile},
};

// The older Boolean form of a view-popup value: true showed the window at once.
void readOlderViewPopup(const RegKey& key, const char* olderName, quint8& field) {
    // True becomes 0 and false becomes 1. A missing older value leaves the field alone.
    if (auto older = key.readBool(QString::fromLatin1(olderName)))
        field = *older ? 0 : 1;
}

void readUserSettings(const RegKey& key) {
    // The older values must be read before the tables so that a newer one wins. With
    // UseNoteViewPopup false the field becomes 1; a stored NoteViewPopup of 2 then makes it 2,
    // while a stored 7 is refused and leaves 1.
    readOlderViewPopup(key, "UseNoteViewPopup", MyInfo.NoteViewPopup);
    readOlderViewPopup(key, "UseMemoViewPopup", MyInfo.MemoViewPopup);
    for (const auto& setting : kBoolSettings) {
        // A missing value keeps what MyInfo already holds, so its present setting acts as the
        // default.
        if (auto value = key.readBool(QString::fromLatin1(setting.name)))
            MyInfo.*setting.field = *value;
    }
    for (const auto& setting : kNumberSettings) {
        const auto value = key.readDword(QString::fromLatin1(setting.name));
        if (!value || !setting.accepts(*value))
            continue;
        std::visit(
            [&](auto field) {
                // Dereferencing a member pointer yields a reference type, so the reference is
                // stripped to get the plain type for the cast.
                MyInfo.*field =
                    static_cast<std::remove_reference_t<decltype(MyInfo.*field)>>(*value);
            },
            setting.field);
    }
}

// Writes every row, changed or not, so defaults become stored values too. The older popup names
// are left in place, but the newer ones written here override them on the next load.
void writeUserSettings(RegKey& key) {
    for (const auto& setting : kBoolSettings)
        key.writeBool(QString::fromLatin1(setting.name), MyInfo.*setting.field);
    for (const auto& setting : kNumberSettings) {
        const quint32 value =
            std::visit([](auto field) { return quint32(MyInfo.*field); }, setting.field);
        key.writeDword(QString::fromLatin1(setting.name), value);
    }
}

// With "CustomData" the result is "User\", the EncUserUUID, then "\CustomData"; with no argument
// it is the user's key itself.
QString userKeyPath(const QString& below = {}) {
    const QString key = QStringLiteral("User\\") + MyInfo.EncUserUUID;
    return below.isEmpty() ? key : key + u'\\' + below;
}

// The user's key exists only once the log-in reply named the user.
bool hasUserKey() {
    // userKeyPath puts this text straight into a path without checking it, so each public method
    // asks here first.
    return IsSafeKeyName(MyInfo.EncUserUUID);
}

const QString kCustomData = QStringLiteral("CustomData");

}  // namespace

// Needs only the user's name, not a logged-on state, so settings can be loaded earlier in the
// log-in.
void TRegInfo::GetUserRegInfo() {
    if (!hasUserKey())
        return;
    const RegRoutine routine(QStringLiteral("GetUserRegInfo"));
    routine.logEvent(QStringLiteral("TRegInfo GetUserRegInfo - %1 - %2")
                         .arg(MyInfo.EncUserUUID)
                         .arg(int(MyInfo.LoginState)));
    routine.run([&] {
        if (auto key = routine.openKey(userKeyPath()))
            readUserSettings(*key);
    });
}

void TRegInfo::SetUserRegInfo(bool Force) {
    if (!hasUserKey())
        return;
    const RegRoutine routine(QStringLiteral("SetUserRegInfo"));
    routine.logEvent(QStringLiteral("TRegInfo SetUserRegInfo - %1 - %2 - %3")
                         .arg(MyInfo.EncUserUUID)
                         .arg(int(MyInfo.LoginState))
                         .arg(Force ? QStringLiteral("True") : QStringLiteral("False")));
    // Comes after the log line, so a save skipped here still shows up in the log along with the
    // state that caused it.
    if (!Force && MyInfo.LoginState != lsLoggedOn)
        return;
    routine.run([&] {
        if (auto key = routine.openKey(userKeyPath()))
            writeUserSettings(*key);
    });
}

bool TRegInfo::SetUserCustomData(const QString& Name, const QString& Value) {
    // Changing custom data needs a logged-on user, while reading or testing for it needs only the
    // user's key.
    if (!hasUserKey() || MyInfo.LoginState != lsLoggedOn)
        return false;
    return RegRoutine(QStringLiteral("SetUserCustomData"))
        .writeText(userKeyPath(kCustomData), Name, Value);
}

QString TRegInfo::GetUserCustomData(const QString& Name) {
    if (!hasUserKey())
        return {};
    return RegRoutine(QStringLiteral("GetUserCustomData")).readText(userKeyPath(kCustomData), Name);
}

bool TRegInfo::ExistUserCustomData(const QString& Name) {
    if (!hasUserKey())
        return false;
    return RegRoutine(QStringLiteral("ExistUserCustomData"))
        .textExists(userKeyPath(kCustomData), Name);
}

bool TRegInfo::DeleteUserCustomData(const QString& Name) {
    if (!hasUserKey() || MyInfo.LoginState != lsLoggedOn)
        return false;
    return RegRoutine(QStringLiteral("DeleteUserCustomData"))
        .deleteText(userKeyPath(kCustomData), Name);
}

QString TRegInfo::GetLockSimplePwd() {
    if (!hasUserKey())
        return {};
    const RegRoutine routine(QStringLiteral("GetLockSimplePwd"));
    return routine.run(
        [&] {
            const auto key = routine.openKey(userKeyPath());
            // Both a key that did not open and a missing PIN end as an empty string, without
            // anything being decrypted.
            const auto stored = key ? key->readText(QStringLiteral("LSP")) : std::nullopt;
            return stored ? TEncryptClass::CryptString(false, *stored, RegistryPassPhrase())
                          : QString();
        },
        QString());
}

bool TRegInfo::SetLockSimplePwd(const QString& Pin) {
    // Unlike custom data, the PIN can be set in any log-in state once the user's key can be named.
    if (!hasUserKey())
        return false;
    const RegRoutine routine(QStringLiteral("SetLockSimplePwd"));
    return routine.run(
        [&] {
            auto key = routine.openKey(userKeyPath());
            if (!key)
                return false;
            // The PIN is stored encrypted. The pass phrase here must match the one
            // GetLockSimplePwd uses, or stored PINs can no longer be read back.
            key->writeText(QStringLiteral("LSP"),
                           TEncryptClass::CryptString(true, Pin, RegistryPassPhrase()));
            return true;
        },
        false);
}
