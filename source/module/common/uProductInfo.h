/*
 * Holds the client's shared state as plain global records whose initialisers double as the default
 * settings. The TRegInfo routines lay stored registry values over them, and a value that is absent
 * or of the wrong kind generally leaves the field as it was, so a default changed here reaches
 * users who have nothing stored. MyInfo is both the target of a load and the source of a save:
 * load before saving, or the defaults replace the stored settings. The records carry no lock of
 * their own.
 */
#pragma once
// The product records and MyInfo: the log-in and settings state of the client. The UI thread
// owns every record here; other threads read copies handed to them.

#include "uDeviceIdentity.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Filled from the "Update" key one value at a time, so a missing or mistyped entry leaves its
// default here without disturbing the others.
struct TProductInstallInfo {
    // Replaced only when the stored code is valid and its language file exists; kDefaultLang in
    // the registry code repeats this text and must stay in step with it.
    QString Lang = QStringLiteral("1042");
    QString InstallFolder;
    QString ExeMain;
    qint32 InstallVer = 1;
    qint32 CurrentCount = 1;
    qint32 MustCount = 1;
    qint32 IgnoreCount = 1;
};

// Base addresses of the service information, each ending in "/".
struct TProductPathInfo {
    QString Update;
    QString Skin;
    QString Etc;
};

struct TProductSetting {
    QString CheckLogout;
};

struct TProductUrlInfo {
    QString Homepage, HomepageUrl;
    QString ServiceRoot, ServiceRootUrl;
    QString NemrixRoot, NemrixRootUrl;
    QString FileRoot, FileRootUrl;
    QString ResourceRoot, ResourceRootUrl;
};

struct TPluginP2PFileGWInfo {
    QString ServerIP;
    qint32 ServerPort = 0;
};

struct TPluginRovintaInfo {
    QString MainServerIP;
    qint32 MainServerPort = 0;
    qint32 RelayServerPort = 0;
};

// TRegInfo::SetUserLoginState tests for lsLoggedOn exactly, so lsAuthenticated still counts there
// as not logged on and the stored marks of the user are removed.
enum TLoginState : quint8 {
    lsLoggedOut = 0,
    lsLogin = 1,
    lsLoginCheck = 2,
    lsLoggingIn = 3,
    lsAuthenticated = 4,
    lsLoggedOn = 5,
};

// User UUIDs online on one client kind: sorted, compared without case, no duplicates.
class TOnlineMemberList {
public:
    void Add(const QString& uuid);
    void Remove(const QString& uuid);
    bool Contains(const QString& uuid) const;
    void Clear() { items_.clear(); }
    // Gives a reference to the live list, not a copy: a later Add, Remove or Clear shows through
    // it, so copy the list before changing members while walking it.
    const QStringList& Items() const { return items_; }

private:
    qsizetype lowerBound(const QString& uuid) const;
    QStringList items_;
};

// The single-sign-on record, defined with the sign-on module.
struct TEpkiInfo;

constexpr qint32 P2PFileDefaultPort = 55713;

struct TMyInfo {
    QString ProductName;
    TLoginState LoginState = lsLoggedOut;
    // A load accepts 0 and 1 and turns anything else into 0; with 1 it also forces AutoLogin to
    // false.
    quint8 LoginType = 0;
    bool IsSocketConnected = false;
    QString ClientIP;
    QString ClientCode;
    qint32 P2PPort = P2PFileDefaultPort;
    QString DeviceID;
    QString DeviceMacAddress;
    QString DeviceName;
    QString CompanyCode;
    QString UserID;
    QString EncUserID;
    std::optional<QJsonArray> LogonCheckList;
    QString LoginUserName;
    QString LoginPassword;
    QString AuthKind;
    QString LoginAuthKey;
    // Saved encrypted, and only while AutoLogin is on; otherwise the save writes an empty text in
    // its place, so the password does not outlast the run.
    QString Password;
    QString UserUUID;
    QString EncUserUUID;
    QString EncPassword;
    QString NickName;
    QString ThumbPic;
    QString GroupCode;
    QString GroupName;
    // These switches are letters, not booleans: "N" is a non-empty text, so test for the letter
    // and never for emptiness.
    QString AuthPcYN = QStringLiteral("N"), AuthMobileYN = QStringLiteral("N"),
            OldMsgGetYN = QStringLiteral("N");
    QString GpsMobileUse = QStringLiteral("N"), GpsWebUse = QStringLiteral("N"),
            GpsMemoUse = QStringLiteral("N");
    QString GpsAlarmEx01Use = QStringLiteral("N"), GpsAlarmEx02Use = QStringLiteral("N"),
            GpsAlarmEx03Use = QStringLiteral("N"), GpsAlarmEx04Use = QStringLiteral("N"),
            GpsAlarmEx05Use = QStringLiteral("N"), GpsAlarmEx06Use = QStringLiteral("N"),
            GpsAlarmEx07Use = QStringLiteral("N"), GpsAlarmEx08Use = QStringLiteral("N"),
            GpsAlarmEx09Use = QStringLiteral("N");
    QString GpsRemoteUse = QStringLiteral("N"), GpsIppbxUse = QStringLiteral("N"),
            GpsP2PFileUse = QStringLiteral("N");
    QString GpsP2PFileP2PUse = QStringLiteral("Y");
    QString GpsP2PFileGWUse = QStringLiteral("Y");
    qint64 GpsP2PFileSize = 0;
    qint32 GpsP2PFileMaxUser = 1;
    qint32 P2PMaxFileCount = 100;
    // Ten times the relay chunk below: 10485760 against 1048576.
    qint32 P2PChunkSizeDirect = 10485760;
    qint32 P2PPauseDirect = 10;
    qint32 P2PChunkSizeRelay = 1048576;
    qint32 P2PPauseRelay = 300;
    qint32 HistoryLimitChat = 90;
    qint32 HistoryLimitChatUser = 0;
    qint32 HistoryLimitNote = 90;
    qint32 HistoryLimitNoteUser = 0;
    bool AutoLogin = false, HideForm = false, TerminateOnCloseButton = false;
    bool UseNotify = true;
    qint32 NotifyType = 2;
    qint32 NotifyPopupTime = 5;
    bool UseNotifyFavoriteLogon = true;
    bool UseNotifyFavoriteLogonMobile = false;
    bool UseNotifyMyDeptLogon = false;
    qint32 NotifyMobileIdleTime = 10;
    bool IsIdleForMobileNotify = false;
    qint32 AutoLockIdleTime = 0;
    bool IsAppLocked = false;
    bool IsAppLockSimple = false;
    QString SimpleLockSavedPassword;
    qint32 LockSavedTrayIcon = 0;
    QString LockSavedTrayHint;
    // A stored folder replaces this one only if it exists as a directory at load time.
    QString ReceivedFileFolder;
    bool IsDirectFileDownload = false;
    bool IsOpenFolderAfterDownload = true;
    // A load accepts 0 to 2; a larger stored number leaves the current value.
    quint8 UserDbclickAction = 0;
    bool UseNotifyTalkNewMessage = true;
    bool IsTalkContentPreview = true;
    quint8 TalkViewPopup = 1;
    qint32 TalkViewPopupCFP = 0;
    bool UseNotifyNoteReceived = true;
    bool IsNoteContentPreview = true;
    bool UseNotifyNoteViewOK = true;
    quint8 NoteViewPopup = 1;
    qint32 NoteViewPopupCFP = 0;
    bool UseNotifyMemoReceived = true;
    bool IsMemoContentPreview = true;
    bool UseNotifyMemoReply = true;
    quint8 MemoViewPopup = 1;
    bool UseNotifyAlarmEx01 = true, UseNotifyAlarmEx02 = true, UseNotifyAlarmEx03 = true,
         UseNotifyAlarmEx04 = true, UseNotifyAlarmEx05 = true, UseNotifyAlarmEx06 = true,
         UseNotifyAlarmEx07 = true, UseNotifyAlarmEx08 = true, UseNotifyAlarmEx09 = true;
    bool UseProxyServer = false;
    qint32 ProxyServerType = 0;
    QString ProxyServerHost;
    qint32 ProxyServerPort = 80;
    QString ProxyServerUser;
    // Plain text in memory; the save seals it with ProtectUserData and the load opens it again.
    QString ProxyServerPassword;
    bool AutoCloseAfterSendP2PFile = false;
    bool AutoCloseAfterRecvP2PFile = false;
    QString MyStatusPC, MyStatusWEB, MyStatusIOS, MyStatusAND;
    QString MyStatusTextPC, MyStatusMarkPC, MyStatusTextWEB, MyStatusMarkWEB;
    QString MyStatusTextIOS, MyStatusMarkIOS, MyStatusTextAND, MyStatusMarkAND;
    // An unset list is not the same as an empty one, so check that the list exists before using
    // it.
    std::optional<TOnlineMemberList> OnlineMembersPC, OnlineMembersWEB, OnlineMembersIOS,
        OnlineMembersAND;
    QString EpkiPortalHost;
    // TEpkiInfo is incomplete here, which shared_ptr allows because its deleter is fixed where the
    // object is made; a unique_ptr would need the full type wherever MyInfo is destroyed.
    std::shared_ptr<TEpkiInfo> EpkiInfo;
    // TempOnly and its three texts survive an update by way of the "Update" key: BeforeUpdate
    // stores them if there is a user ID, and AfterUpdate takes them back.
    bool TempOnly = false;
    QString TempOnlyInfo1, TempOnlyInfo2, TempOnlyInfo3;
    quint8 LastNotifyMobileState = 1;
    bool IsAutoAwayRequested = false;
    qint32 ZoomLevel = 100;
    double BrowserZoomLevel = 0.0;
    bool HK_AppOpen = true, HK_AppLock = true;
    QString OpenBrowser;
    std::optional<QStringList> DragFileNames;
    std::optional<QStringList> OpenFileDialogFileNames;
    qint32 ModalLockTag = -1;
    std::optional<QStringList> AppColorScheme;
};

extern TProductInstallInfo ProductInstallInfo;
extern TProductPathInfo ProductPathInfo;
extern TProductSetting ProductSetting;
extern TProductUrlInfo ProductUrlInfo;
extern TPluginP2PFileGWInfo PluginP2PFileGWInfo;
extern TPluginRovintaInfo PluginRovintaInfo;
extern TMyInfo MyInfo;

void SetLoginState(TLoginState State);
// The machine's identity is read here unless the caller has read it already
// (ReadDeviceIdentity), as the start does beside other work.
void ResetSessionSettings(const std::optional<TDeviceIdentity>& identity = std::nullopt);
void LoadSettings(const std::optional<TDeviceIdentity>& identity = std::nullopt);
void FreeSessionObjects();
// Splits Scheme into MyInfo.AppColorScheme; false when that list does not exist.
bool SetAppColorScheme(const QString& Scheme);
// The registry load calls this right after switching the language and before it reads the user's
// own folder, so a stored folder still wins.
void SetDefaultReceivedFileFolder();
void ClearOnlineMembers();
void UpdateUserStatus(const QString& UserUUID, const QString& ClientKind, const QString& Status,
                      const QString& StatusMessage);
void LoadOnlineMembers(const QString& Json, const QString& ClientKind);
bool IsMemberOnline(const QString& UserUUID, const QString& ClientKind);
// Overwrites the text's characters before emptying it, so a password leaves no copy behind.
void ClearText(QString& Text);
