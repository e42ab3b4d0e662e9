/*
 * Holds the program-wide records of the session and rebuilds, updates and queries them.
 * LoadSettings first resets MyInfo through ResetSessionSettings and then has TRegInfo read the
 * common settings. The reset swaps in a fresh record and creates anew the lists and colour scheme
 * that FreeSessionObjects drops. Presence goes through UpdateUserStatus, which picks the fields by
 * client kind and works only while logged on; LoadOnlineMembers feeds it one member at a time.
 */
#include "uProductInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>

#include "uColorScheme.h"
#include "uCommon_folders.h"
#include "uDeviceIdentity.h"
#include "uGlobal.h"
#include "uPlugin_lang.h"
#include "uRegInfo.h"

TProductInstallInfo ProductInstallInfo;
TProductPathInfo ProductPathInfo;
TProductSetting ProductSetting;
TProductUrlInfo ProductUrlInfo;
TPluginP2PFileGWInfo PluginP2PFileGWInfo;
TPluginRovintaInfo PluginRovintaInfo;
TMyInfo MyInfo;

namespace {

// Both the order of the member lists and their equality tests use this comparison, so ids that
// differ only in case are one member. Changing it in one place alone would break the binary
// search.
int compareUuid(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive);
}

// The fields a reset leaves as they were.
void keepAcrossReset(const TMyInfo& from, TMyInfo& to) {
    to.ProductName = from.ProductName;
    to.LoginType = from.LoginType;
    to.ClientCode = from.ClientCode;
    to.CompanyCode = from.CompanyCode;
    to.EncUserID = from.EncUserID;
    to.LockSavedTrayIcon = from.LockSavedTrayIcon;
    to.LockSavedTrayHint = from.LockSavedTrayHint;
}

// The TRegInfo setters take no value, so each call comes after the assignment of its MyInfo field.
void resetDeviceIdentity(const TDeviceIdentity& identity) {
    MyInfo.DeviceMacAddress = identity.MacAddress;
    TRegInfo::SetRegDeviceMacAddress();
    MyInfo.DeviceName = identity.ComputerName;
    MyInfo.DeviceID = identity.DeviceID;
    TRegInfo::SetRegDeviceID();
}

// Pointers into the global MyInfo for one client kind. The optional behind members may be empty,
// so it has to be tested before the list is used.
struct StatusFields {
    QString* status;
    QString* text;
    QString* mark;
    std::optional<TOnlineMemberList>* members;
};

// The kind must match exactly, case included; for any other text the callers change nothing or
// answer false.
std::optional<StatusFields> statusFieldsOf(const QString& clientKind) {
    if (clientKind == u"PC")
        return StatusFields{&MyInfo.MyStatusPC, &MyInfo.MyStatusTextPC, &MyInfo.MyStatusMarkPC,
                            &MyInfo.OnlineMembersPC};
    if (clientKind == u"WEB")
        return StatusFields{&MyInfo.MyStatusWEB, &MyInfo.MyStatusTextWEB, &MyInfo.MyStatusMarkWEB,
                            &MyInfo.OnlineMembersWEB};
    if (clientKind == u"IOS")
        return StatusFields{&MyInfo.MyStatusIOS, &MyInfo.MyStatusTextIOS, &MyInfo.MyStatusMarkIOS,
                            &MyInfo.OnlineMembersIOS};
    if (clientKind == u"AND")
        return StatusFields{&MyInfo.MyStatusAND, &MyInfo.MyStatusTextAND, &MyInfo.MyStatusMarkAND,
                            &MyInfo.OnlineMembersAND};
    return std::nullopt;
}

// A message that starts with a letter is all text; otherwise its first character is the mark.
void splitStatusMessage(const QString& message, QString& text, QString& mark) {
    text.clear();
    mark.clear();
    if (message.isEmpty())
        return;
    // A character outside the basic plane, such as most emoji, takes two QChars; cutting after one
    // would split the pair between mark and text.
    const qsizetype firstLength =
        message.size() > 1 && message[0].isHighSurrogate() && message[1].isLowSurrogate() ? 2 : 1;
    const char32_t first = message.toUcs4().front();
    // A lone character is the mark even when it is a letter: "A" gives mark "A" and no text,
    // "Away" is all text, and "*Away" gives mark "*" and text "Away".
    if (message.size() == firstLength) {
        mark = message;
    } else if (QChar::isLetter(first)) {
        text = message;
    } else {
        mark = message.left(firstLength);
        text = message.mid(firstLength);
    }
}

}  // namespace

// Index of the first id not less than uuid, or the list's size when there is none, so callers
// check the end before they read the item.
qsizetype TOnlineMemberList::lowerBound(const QString& uuid) const {
    return std::lower_bound(
               items_.begin(), items_.end(), uuid,
               [](const QString& a, const QString& b) { return compareUuid(a, b) < 0; }) -
           items_.begin();
}

void TOnlineMemberList::Add(const QString& uuid) {
    const qsizetype at = lowerBound(uuid);
    // Inserting at the lower bound keeps the list sorted, which the lookups rely on; an id already
    // present is not added again.
    if (at == items_.size() || compareUuid(items_[at], uuid) != 0)
        items_.insert(at, uuid);
}

void TOnlineMemberList::Remove(const QString& uuid) {
    const qsizetype at = lowerBound(uuid);
    if (at < items_.size() && compareUuid(items_[at], uuid) == 0)
        items_.removeAt(at);
}

bool TOnlineMemberList::Contains(const QString& uuid) const {
    const qsizetype at = lowerBound(uuid);
    return at < items_.size() && compareUuid(items_[at], uuid) == 0;
}

void SetLoginState(TLoginState State) {
    MyInfo.LoginState = State;
    TRegInfo::SetUserLoginState();
}

// Leaves the optionals without a value, not merely empty. Until the next reset, status updates
// skip the member lists, IsMemberOnline answers false and SetAppColorScheme refuses.
void FreeSessionObjects() {
    MyInfo.LogonCheckList.reset();
    MyInfo.OnlineMembersPC.reset();
    MyInfo.OnlineMembersWEB.reset();
    MyInfo.OnlineMembersIOS.reset();
    MyInfo.OnlineMembersAND.reset();
    MyInfo.DragFileNames.reset();
    MyInfo.OpenFileDialogFileNames.reset();
    MyInfo.AppColorScheme.reset();
}

void ResetSessionSettings(const std::optional<TDeviceIdentity>& identity) {
    FreeSessionObjects();
    TMyInfo fresh;
    // The kept fields must be copied before the next line overwrites MyInfo.
    keepAcrossReset(MyInfo, fresh);
    MyInfo = std::move(fresh);
    // Login state and device identity are set after the swap, which would otherwise discard them.
    SetLoginState(lsLoggedOut);
    // The device is queried only when the caller supplied no identity.
    resetDeviceIdentity(identity ? *identity : ReadDeviceIdentity());
    MyInfo.LogonCheckList = QJsonArray();
    SetDefaultReceivedFileFolder();
    MyInfo.OnlineMembersPC.emplace();
    MyInfo.OnlineMembersWEB.emplace();
    MyInfo.OnlineMembersIOS.emplace();
    MyInfo.OnlineMembersAND.emplace();
    MyInfo.EpkiPortalHost = TRegInfo::GetMachineSetting(QStringLiteral("EpkiPortalHost"), {});
    MyInfo.DragFileNames.emplace();
    MyInfo.OpenFileDialogFileNames.emplace();
    MyInfo.AppColorScheme.emplace();
    // Has to follow the emplace above, since SetAppColorScheme returns false while there is no
    // scheme object.
    SetAppColorScheme(TRegInfo::GetAppFormColor());
}

void LoadSettings(const std::optional<TDeviceIdentity>& identity) {
    // FillAppInfo sets this name, so before that call, or after FinalizeGlobal, nothing is reset
    // or loaded.
    if (AppInfo.AppFolderName.isEmpty())
        return;
    ResetSessionSettings(identity);
    // Runs after the reset so that the fresh record cannot wipe what is read here.
    TRegInfo::GetCommonRegInfo();
}

bool SetAppColorScheme(const QString& Scheme) {
    if (!MyInfo.AppColorScheme)
        return false;
    return SplitColorScheme(Scheme, *MyInfo.AppColorScheme);
}

void SetDefaultReceivedFileFolder() {
    if (!MyInfo.ReceivedFileFolder.isEmpty())
        return;
    // Both texts come from the language table with built-in defaults. A folder already set is
    // kept, so a language file loaded later does not rename it.
    const QString folderName =
        GetPluginLangStr(QStringLiteral("1442"), QStringLiteral("%s 받은 파일"))
            .replace(QStringLiteral("%s"),
                     GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")));
    MyInfo.ReceivedFileFolder = TCommonClass::GetDocumentsFolder(true) + u'/' + folderName;
}

void ClearOnlineMembers() {
    // Empties the lists but keeps them in place, so members can be added again without a reset.
    for (auto* members : {&MyInfo.OnlineMembersPC, &MyInfo.OnlineMembersWEB,
                          &MyInfo.OnlineMembersIOS, &MyInfo.OnlineMembersAND}) {
        if (*members)
            (*members)->Clear();
    }
}

void UpdateUserStatus(const QString& UserUUID, const QString& ClientKind, const QString& Status,
                      const QString& StatusMessage) {
    if (MyInfo.LoginState != lsLoggedOn)
        return;
    const QString uuid = UserUUID.trimmed();
    const auto fields = statusFieldsOf(ClientKind);
    if (uuid.isEmpty() || !fields)
        return;
    // The user's own status is stored before the list is tested, so it is updated even when no
    // member list exists.
    if (uuid == MyInfo.UserUUID) {
        *fields->status = Status;
        splitStatusMessage(StatusMessage, *fields->text, *fields->mark);
    }
    if (!*fields->members)
        return;
    // Any other status, for example "away", leaves the list unchanged: a listed member remains
    // listed.
    if (Status == u"online") {
        (*fields->members)->Add(uuid);
    } else if (Status == u"offline") {
        (*fields->members)->Remove(uuid);
    }
}

// Expects a JSON object with user ids as keys and status messages as values; anything else is
// ignored. Members are added to those already listed, so a full replacement needs
// ClearOnlineMembers first.
void LoadOnlineMembers(const QString& Json, const QString& ClientKind) {
    const QJsonDocument document = QJsonDocument::fromJson(Json.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject members = document.object();
    for (auto member = members.begin(); member != members.end(); ++member) {
        UpdateUserStatus(member.key(), ClientKind, QStringLiteral("online"),
                         member.value().toVariant().toString());
    }
}

bool IsMemberOnline(const QString& UserUUID, const QString& ClientKind) {
    const QString uuid = UserUUID.trimmed();
    const auto fields = statusFieldsOf(ClientKind);
    if (uuid.isEmpty() || !fields)
        return false;
    // All four lists must exist before any answer is given; this also covers the list dereferenced
    // below.
    for (const auto* members : {&MyInfo.OnlineMembersPC, &MyInfo.OnlineMembersWEB,
                                &MyInfo.OnlineMembersIOS, &MyInfo.OnlineMembersAND}) {
        if (!*members)
            return false;
    }
    return (*fields->members)->Contains(uuid);
}

void ClearText(QString& Text) {
    // The characters are overwritten first, because clear() alone lets go of the buffer without
    // changing its contents.
    Text.fill(QChar(u'\0'));
    Text.clear();
}
