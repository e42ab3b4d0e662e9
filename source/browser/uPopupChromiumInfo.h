#pragma once
// The popup window name: the text with which the page opens a natively hosted window
// (window.open's target name), the 61 screen kinds, and the decision taken before a popup
// opens.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The prefix the client puts before every target name.
inline constexpr char PopupNamePrefix[] = "Zephlor@";

enum : quint8 {
    pkAlarm = 22,
    pkAlarmNotice = 23,
    pkContextMenu = 20,
    pkChat = 10,
    pkViewMemo = 4,
    pkViewNote = 7,
    pkMainBottom = 61,
};

struct TPopupChromiumInfo {
    quint8 Kind = 0;  // 0: not a popup window name
    QString KindName;
    QString TargetName;
    QString DirectName;
    QString FormClass;  // the web-view window class of the kind; empty for "mainbottom"
    bool Skinned = true;
    bool DesktopOwned = true;
    bool Activate = true;
    bool OwnerModal = false;
    bool Minimized = false;
    bool KeepPosition = false;
    bool ShowStayOnTopButton = false;
    bool ShowMainMenuButton = false;
    bool ShowTransparencyGrip = false;
    bool PlaceWindow = true;
    bool Cascade = false;
    qint32 Width = 0, Height = 0;
    qint32 MinWidth = 0, MinHeight = 0;
    qint32 OwnerHandle = 0;
    QString Caption;
    QString ColorScheme;
    QString IconKey;
};

// The kind number of a kind name (compared exactly), 0 when unknown.
quint8 GetPopupKind(const QString& kindName);

// The largest width or height a page may ask of a popup window, and of its minimum size.
inline constexpr qint32 MaxPopupSide = 16384;

// Resets info and fills it from name (the full text, prefix included). Only a valid name fills
// the record; an invalid one may still set KindName. Sizes are kept within 0 to MaxPopupSide.
void ParsePopupChromiumInfo(const QString& name, TPopupChromiumInfo& info);

// Where a popup request comes from and what the client knows at that moment.
struct TPopupRequest {
    bool FromSubFrame = false;
    // The opening frame's origin is one of the web application's: only then may a page get a
    // native window.
    bool OpenerIsApplication = false;
    bool FromMainBrowser = true;
    // For a request of a popup: the opener's kind, and whether the open-window registry holds
    // a window of that kind for the opener's browser.
    quint8 OpenerKind = 0;
    bool OpenerRegistered = false;
    bool UseNotify = true;
    qint32 NotifyType = 2;
    QPoint Cursor{-1, -1};
    // The stored size of the kind's window: 0 x 0 when none, -1 x -1 when stored maximised.
    QSize SavedSize;
    QSize OpenerWorkArea;
};

enum class TPopupAction {
    Refuse,
    OpenOutside,  // the address goes to the user's external browser
    PlaySound,    // the notification sound only
    OpenWindow,
};

struct TPopupDecision {
    TPopupAction Action = TPopupAction::Refuse;
    // The window's size: 0 where the parsed size stands; the browser inside is 35 lower.
    int Width = 0;
    int Height = 0;
    QPoint Cursor{-1, -1};  // where a context menu opens
};

// The before-popup rules for a parsed name.
TPopupDecision DecideBeforePopup(const TPopupChromiumInfo& info, const TPopupRequest& request);

// The after-created rule: chat, note and memo views opened inactive open minimised when the
// user chose "only in the taskbar" (1) for them.
bool OpensMinimized(const TPopupChromiumInfo& info, quint8 talkViewPopup, quint8 noteViewPopup,
                    quint8 memoViewPopup);

// The top left corner of a context menu of size at cursor inside an owner's rectangle (empty
// when it has none): it opens to the left or upwards where it would leave the owner.
QPoint ContextMenuPosition(const QPoint& cursor, const QSize& size, const QRect& ownerRect);
