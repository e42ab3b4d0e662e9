/*
 * Turns the name of a requested popup into a record and decides from it what happens to the
 * request. The name is parsed first, with the kind table supplying the window's style; the
 * decision then combines that record with facts about the opener. The last two functions settle
 * the minimised state and a context menu's place. Nothing here opens a window or keeps state, so
 * results depend only on the arguments and the constant table.
 */
#include "uPopupChromiumInfo.h"

#include <QRect>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Profiles of the kind table: S skinned and plain, K keeps its position with the stay-on-top
// button and the transparency grip, T the two caption extras only.
enum TProfileFlags : unsigned {
    // Each flag is one bit, so they combine with |. Skinning and placing are stored as negatives,
    // which makes 0 the ordinary skinned and placed window.
    fNone = 0,
    fKeep = 1,
    fStayOnTop = 2,
    fGrip = 4,
    fCascade = 8,
    fNotSkinned = 16,
    fNoPlace = 32,
    fNoActivate = 64,
};
constexpr unsigned S = fNone;
constexpr unsigned K = fKeep | fStayOnTop | fGrip;
constexpr unsigned T = fStayOnTop | fGrip;
constexpr unsigned C = fCascade;

struct TPopupKind {
    const char16_t* Name;
    const char* FormClass;
    unsigned Flags;
};

// The position in this table is the kind number, counted from 1: "chat" is the tenth entry and
// pkChat is 10. Inserting or moving an entry shifts every later number, so the pk constants have
// to change with it. Two names may share a window class, as "viewcontents" and "viewcontents2" do,
// and still be separate kinds.
constexpr std::array<TPopupKind, 61> kKinds{{
    {u"selecteduser", "TFrmSelectedUser", S},
    {u"writememo", "TFrmWriteMemo", K | C},
    {u"editmemo", "TFrmEditMemo", K},
    {u"viewmemo", "TFrmViewMemo", K | C},
    {u"replymemo", "TFrmReplyMemo", K},
    {u"writenote", "TFrmWriteNote", K | C},
    {u"viewnote", "TFrmViewNote", K | C},
    {u"replynote", "TFrmReplyNote", K},
    {u"forwardnote", "TFrmForwardNote", K},
    {u"chat", "TFrmChat", K | C},
    {u"chatinfo", "TFrmChatInfo", S},
    {u"viewuserprofile", "TFrmViewUserProfile", T | C},
    {u"viewmyprofile", "TFrmViewMyProfile", T},
    {u"changepwd", "TFrmChangePwd", S},
    {u"selectuser", "TFrmSelectUser", S},
    {u"viewfile", "TFrmViewFile", K},
    {u"msgbox", "TFrmMsgBox", K},
    {u"notilist", "TFrmNotiList", K},
    {u"imageview", "TFrmImageView", K | C},
    {u"contextmenu", "TFrmContextMenu", fNotSkinned | fNoPlace},
    {u"shortcutkey", "TFrmShortcutKey", T},
    {u"alarm", "TFrmAlarm", fNotSkinned | fNoPlace | fNoActivate},
    {u"alarmnotice", "TFrmAlarmNotice", fNotSkinned | fNoPlace | fNoActivate},
    {u"download", "TFrmDownload", fNotSkinned},
    {u"timepicker", "TFrmTimePicker", S},
    {u"popup", "TFrmPopup", S},
    {u"listDevice", "TFrmListDevice", S},
    {u"chatexit", "TFrmChatExit", S},
    {u"mygrouptree", "TFrmMyGroupTree", S},
    {u"mygroup", "TFrmMyGroup", S},
    {u"chatbg", "TFrmChatBg", S},
    {u"ippbx", "TFrmIppbx", fKeep | fStayOnTop},
    {u"ippbxstatus", "TFrmIppbxStatus", fKeep},
    {u"newalarmlist", "TFrmNewAlarmList", K},
    {u"writepoll", "TFrmWritePoll", K | C},
    {u"viewpoll", "TFrmViewPoll", K | C},
    {u"totalmessage", "TFrmTotalMessage", K},
    {u"chatroomcreate", "TFrmChatRoomCreate", fGrip | fCascade},
    {u"chatroomdetail", "TFrmChatRoomDetail", K | C},
    {u"videocall", "TFrmVideoCall", K | C},
    {u"viewcontents", "TFrmViewContents", T},
    {u"viewcontents2", "TFrmViewContents", T},
    {u"viewcontentsnosizing", "TFrmViewContentsNoSizing", T},
    {u"viewcontentsnosizing2", "TFrmViewContentsNoSizing", T},
    {u"screenshare", "TFrmScreenShare", T | C},
    {u"selectscreen", "TFrmSelectScreen", S},
    {u"calendar", "TFrmCalendar", K},
    {u"calendarcreate", "TFrmCalendarCreate", K},
    {u"addressbook", "TFrmAddressBook", K},
    {u"bbs", "TFrmBBS", K},
    {u"familyevent", "TFrmFamilyEvent", K},
    {u"pdfconvert", "TFrmPdfConvert", K},
    {u"videoconference", "TFrmVideoConference", K},
    {u"docshare", "TFrmDocShare", K},
    {u"filebox", "TFrmFileBox", K},
    {u"sms", "TFrmSMS", K | C},
    {u"mail", "TFrmMail", K | C},
    {u"postit", "TFrmPostit", K | C},
    {u"floating", "TFrmFloating", K | C},
    {u"livecast", "TFrmLiveCast", K},
    {u"mainbottom", "", fNone},
}};

int IntOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

// A size from the page, bounded so the window's size rules never overflow.
qint32 SideOr(const QString& text, int fallback) {
    // With a fallback of 500, "abc" gives 500, "-5" gives 0 and "20000" gives 16384.
    return std::clamp(IntOr(text, fallback), 0, MaxPopupSide);
}

void ApplyKind(const TPopupKind& kind, TPopupChromiumInfo& info) {
    info.FormClass = QString::fromLatin1(kind.FormClass);
    if (info.Kind == pkMainBottom) {
        return;  // the record's defaults
    }
    info.Skinned = !(kind.Flags & fNotSkinned);
    info.PlaceWindow = !(kind.Flags & fNoPlace);
    info.KeepPosition = kind.Flags & fKeep;
    info.ShowStayOnTopButton = kind.Flags & fStayOnTop;
    info.ShowTransparencyGrip = kind.Flags & fGrip;
    info.Cascade = kind.Flags & fCascade;
}

}  // namespace

quint8 GetPopupKind(const QString& kindName) {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kindName == QStringView(kKinds[i].Name)) {
            // One is added so that 0 stays free for an unknown name.
            return static_cast<quint8>(i + 1);
        }
    }
    return 0;
}

// The name is split at "@" into prefix, kind, flags and sizes, then optional owner handle,
// caption, colour scheme and icon key. After the prefix, "chat:5@m:i:min@400:300:0:0" gives kind
// 10, owner modal, inactive, minimised, 400 by 300 with no minimum size.
void ParsePopupChromiumInfo(const QString& name, TPopupChromiumInfo& info) {
    // Clears a reused record, so nothing of an earlier name survives an early return.
    info = TPopupChromiumInfo{};
    const QStringList parts = name.split(u'@');
    if (parts.size() < 2) {
        return;
    }
    info.KindName = parts[1].section(u':', 0, 0);
    if (parts.size() <= 3 || parts[0] != u"Zephlor") {
        return;
    }
    const quint8 kind = GetPopupKind(info.KindName);
    const QStringList flags = parts[2].split(u':');
    const QStringList sizes = parts[3].split(u':');
    // Everything required is tested before Kind is set, so a non-zero Kind means the later index
    // accesses were in range. Three flags and four sizes are needed; further ones are ignored.
    if (kind == 0 || flags.size() <= 2 || sizes.size() <= 3) {
        return;
    }
    info.Kind = kind;
    ApplyKind(kKinds[kind - 1], info);
    info.DirectName = parts[1];
    // Joins kind, flags and sizes again, without the prefix and the optional fields.
    info.TargetName = parts.mid(1, 3).join(u'@');
    // Any first flag other than "m" makes the window desktop owned; the two settings exclude each
    // other.
    info.OwnerModal = flags[0] == u"m";
    info.DesktopOwned = !info.OwnerModal;
    // The two alarm kinds stay inactive whatever the page asks for.
    info.Activate = flags[1] != u"i" && kind != pkAlarm && kind != pkAlarmNotice;
    info.Minimized = flags[2] == u"min";
    // An empty or unreadable width or height becomes 500, while the minimum sizes fall back to 0.
    info.Width = SideOr(sizes[0], 500);
    info.Height = SideOr(sizes[1], 500);
    info.MinWidth = SideOr(sizes[2], 0);
    info.MinHeight = SideOr(sizes[3], 0);
    info.OwnerHandle = parts.size() > 4 ? IntOr(parts[4], 0) : 0;
    // value() gives an empty string past the end of the list, so the optional fields may be left
    // off.
    info.Caption = parts.value(5);
    info.ColorScheme = parts.value(6);
    info.IconKey = parts.value(7);
}

// The decision starts as Refuse, so each early return of the untouched record drops the popup. The
// order of the tests matters: a name that is no popup name goes to the external browser before the
// opener's origin is looked at.
TPopupDecision DecideBeforePopup(const TPopupChromiumInfo& info, const TPopupRequest& request) {
    TPopupDecision decision;
    if (request.FromSubFrame) {
        return decision;
    }
    if (info.Kind == 0) {
        decision.Action = TPopupAction::OpenOutside;
        return decision;
    }
    if (!request.OpenerIsApplication) {
        return decision;
    }
    if (info.Kind == pkAlarm) {
        // An alarm is refused when notifications are off or the type is not 0, 1 or 2. Type 0 only
        // plays the sound; 1 and 2 go on to open the window.
        if (!request.UseNotify ||
            (request.NotifyType != 0 && request.NotifyType != 1 && request.NotifyType != 2)) {
            return decision;
        }
        if (request.NotifyType == 0) {
            decision.Action = TPopupAction::PlaySound;
            return decision;
        }
    }
    if (info.Kind == pkContextMenu) {
        // A popup other than "mainbottom" may open a context menu only while it is registered as
        // an open window.
        const bool placeAtCursor = request.FromMainBrowser || request.OpenerKind == pkMainBottom ||
                                   (request.OpenerKind != 0 && request.OpenerRegistered);
        // The point (-1, -1) stands for no known cursor position, and without one the menu is
        // refused.
        if (!placeAtCursor || request.Cursor == QPoint(-1, -1)) {
            return decision;
        }
        decision.Cursor = request.Cursor;
    }
    // Unless both sides are positive, the decision's size stays 0 by 0.
    if (info.Width > 0 && info.Height > 0) {
        decision.Width = info.Width;
        decision.Height = info.Height;
        // For kinds that keep their position the stored size replaces the requested one, even when
        // it is 0 by 0.
        if (info.PlaceWindow && info.KeepPosition) {
            decision.Width = request.SavedSize.width();
            decision.Height = request.SavedSize.height();
            // A stored size of -1 by -1 is a mark, not a measure, so the opener's work area is
            // used in its place.
            if (decision.Width == -1 && decision.Height == -1) {
                decision.Width = request.OpenerWorkArea.width();
                decision.Height = request.OpenerWorkArea.height();
            }
        }
    }
    decision.Action = TPopupAction::OpenWindow;
    return decision;
}

bool OpensMinimized(const TPopupChromiumInfo& info, quint8 talkViewPopup, quint8 noteViewPopup,
                    quint8 memoViewPopup) {
    // For an active window only the page's own "min" flag counts. A chat opened inactive with
    // talkViewPopup at 1 is minimised even without that flag.
    if (info.Activate) {
        return info.Minimized;
    }
    return info.Minimized || (info.Kind == pkChat && talkViewPopup == 1) ||
           (info.Kind == pkViewNote && noteViewPopup == 1) ||
           (info.Kind == pkViewMemo && memoViewPopup == 1);
}

QPoint ContextMenuPosition(const QPoint& cursor, const QSize& size, const QRect& ownerRect) {
    QPoint position = cursor;
    // Adds x and width because QRect::right() is one pixel less. Without an owner both edges are
    // 0, so for a cursor at 700, 500 a menu of 200 by 150 flips both ways, to 500, 350.
    const int right = ownerRect.isNull() ? 0 : ownerRect.x() + ownerRect.width();
    const int bottom = ownerRect.isNull() ? 0 : ownerRect.y() + ownerRect.height();
    // In an owner 800 wide at x 0, a menu 200 wide at cursor x 700 would end at 900, so it opens
    // to the left at 500. One ending exactly at 800 stays.
    if (right < cursor.x() + size.width()) {
        position.setX(cursor.x() - size.width());
    }
    if (bottom < cursor.y() + size.height()) {
        position.setY(cursor.y() - size.height());
    }
    return position;
}
