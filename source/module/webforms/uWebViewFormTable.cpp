/*
 * Keeps the fixed properties of the web-view window classes in a compile-time table and turns a
 * row into window options and a caption. A caller finds the row by class name first, then passes
 * it to WebViewFormOptions() and DefaultFormCaption(). Rows have static storage, so a returned
 * pointer stays valid while the program runs. Nothing is cached: a language caption is looked up
 * anew on each call.
 */
#include "uWebViewFormTable.h"

#include <array>

#include "uPlugin_lang.h"

namespace {

using C = TFormCaption;

// Border and caption buttons: sizeable with all buttons, fixed with minimise, fixed with the
// close button only.
struct TBorder {
    // The constants below fill these flags by position, so their order must not change.
    bool Fixed, Minimize, Maximize;
};
constexpr TBorder Sizeable{false, true, true};
constexpr TBorder FixedMin{true, true, false};
constexpr TBorder FixedClose{true, false, false};
// Can be resized but has neither a minimise nor a maximise button.
constexpr TBorder SizeableBare{false, false, false};

// The defaults suit a plain window: a row with only name, size and border sets no caption, has no
// minimum size and keeps key preview on.
constexpr TWebViewFormClass Row(const char* name, int w, int h, TBorder border, C caption = C::None,
                                int textId = 0, const char16_t* text = u"", int minW = 0,
                                int minH = 0, bool keyPreview = true) {
    // The values are matched to the members of TWebViewFormClass by position. Swapping two of the
    // same type, such as h and minW, would still compile, so both lists must change together.
    return {name,    w,      h,    minW,      minH, border.Fixed, border.Minimize, border.Maximize,
            caption, textId, text, keyPreview};
}

constexpr int Big = 595, BigH = 429;  // the size of the service windows

// The element count is deduced from the rows, so a new row needs no other change here.
constexpr std::array kClasses{
    Row("TFrmSelectedUser", 328, 349, FixedMin, C::Language, 3716, u"선택된 사용자"),
    Row("TFrmWriteMemo", 484, 428, Sizeable, C::Language, 3703, u"메모작성", 300, 250),
    Row("TFrmEditMemo", 346, 344, Sizeable, C::Language, 3704, u"메모수정"),
    Row("TFrmViewMemo", 325, 371, Sizeable, C::Language, 3720, u"메모보기"),
    Row("TFrmReplyMemo", 385, 331, Sizeable, C::Language, 3715, u"댓글쓰기"),
    Row("TFrmWriteNote", 455, 341, Sizeable, C::Language, 3705, u"쪽지쓰기"),
    Row("TFrmViewNote", 296, 308, Sizeable, C::Language, 3722, u"쪽지보기"),
    Row("TFrmReplyNote", 407, 335, Sizeable, C::Language, 3706, u"답장하기"),
    Row("TFrmForwardNote", 354, 264, Sizeable),
    Row("TFrmChat", 384, 562, Sizeable, C::None, 0, u"", 250, 300),
    Row("TFrmChatInfo", 275, 374, FixedClose),
    Row("TFrmViewUserProfile", 328, 394, FixedClose, C::Language, 3723, u"사용자정보"),
    Row("TFrmViewMyProfile", 266, 343, FixedClose, C::Language, 3721, u"내 프로필"),
    Row("TFrmChangePwd", 305, 240, FixedClose, C::Language, 3700, u"비밀번호 변경"),
    Row("TFrmSelectUser", 302, 381, FixedClose, C::Language, 3717, u"사용자 선택"),
    Row("TFrmViewFile", 465, 348, Sizeable, C::Language, 3719, u"파일함"),
    Row("TFrmMsgBox", 460, 291, Sizeable, C::Language, 3710, u"메시지함"),
    Row("TFrmNotiList", 369, 285, FixedClose, C::Language, 3713, u"알림"),
    Row("TFrmImageView", 323, 323, Sizeable, C::Language, 3078, u"이미지 보기"),
    Row("TFrmShortcutKey", 277, 413, FixedClose, C::Language, 1349, u"단축키 안내"),
    Row("TFrmContextMenu", 164, 329, FixedClose, C::Designed, 0, u"메뉴활성"),
    Row("TFrmAlarm", 250, 88, FixedClose, C::Empty),
    Row("TFrmAlarmNotice", 250, 88, FixedClose, C::Empty),
    Row("TFrmDownload", 317, 237, Sizeable, C::Language, 4052, u"다운로드"),
    Row("TFrmTimePicker", 317, 273, FixedClose, C::Language, 3718, u"시간선택"),
    Row("TFrmPopup", 335, 167, FixedClose),
    Row("TFrmListDevice", 305, 274, FixedClose, C::Language, 3709, u"인증 목록"),
    Row("TFrmChatExit", 266, 183, FixedClose, C::Language, 3702, u"방나가기"),
    Row("TFrmMyGroupTree", 227, 227, FixedMin, C::Language, 3711, u"내그룹"),
    Row("TFrmMyGroup", 388, 323, FixedMin, C::Language, 3711, u"내그룹"),
    Row("TFrmChatBg", 269, 223, FixedClose, C::Language, 3701, u"대화창 배경 선택"),
    Row("TFrmIppbx", 491, 637, FixedMin, C::Designed, 0, u"IPPBX"),
    Row("TFrmIppbxStatus", 262, 105, FixedMin, C::Designed, 0, u"IPPBX 상태"),
    Row("TFrmNewAlarmList", 372, 502, Sizeable, C::Language, 3712, u"새 알림 목록"),
    Row("TFrmWritePoll", 455, 341, Sizeable),
    Row("TFrmViewPoll", 296, 308, Sizeable, C::Language, 100000, u"설문보기"),
    Row("TFrmTotalMessage", 460, 291, Sizeable),
    Row("TFrmChatRoomCreate", 509, 490, FixedClose, C::Designed, 0, u"회의방 만들기"),
    Row("TFrmChatRoomDetail", 484, 625, Sizeable, C::Designed, 0, u"회의방"),
    Row("TFrmVideoCall", 599, 484, Sizeable, C::Empty),
    Row("TFrmViewContents", 471, 520, Sizeable, C::Empty),
    Row("TFrmViewContentsNoSizing", Big, BigH, FixedClose),
    Row("TFrmScreenShare", 588, 493, Sizeable),
    Row("TFrmSelectScreen", 522, 476, FixedClose, C::Empty),
    Row("TFrmCalendar", 438, 404, Sizeable, C::Language, 3725, u"일정 관리"),
    Row("TFrmCalendarCreate", 579, 399, FixedClose, C::Language, 3726, u"일정 등록"),
    Row("TFrmAddressBook", Big, BigH, Sizeable),
    Row("TFrmBBS", Big, BigH, Sizeable),
    Row("TFrmDocShare", Big, BigH, Sizeable),
    Row("TFrmFamilyEvent", Big, BigH, Sizeable),
    Row("TFrmFileBox", Big, BigH, Sizeable),
    Row("TFrmVideoConference", Big, BigH, Sizeable),
    Row("TFrmFloating", Big, BigH, Sizeable),
    Row("TFrmLiveCast", Big, BigH, Sizeable),
    Row("TFrmMail", Big, BigH, Sizeable),
    Row("TFrmSMS", Big, BigH, Sizeable),
    Row("TFrmPdfConvert", Big, BigH, FixedMin),
    // The sticky note has no key preview: Escape stays with the note's page.
    Row("TFrmPostit", Big, BigH, SizeableBare, C::None, 0, u"", 0, 0, false),
};

}  // namespace

const TWebViewFormClass* FindWebViewFormClass(const QString& className) {
    // The first match wins, so a second row with the same name would never be found. The
    // comparison covers the whole name and is case-sensitive.
    for (const TWebViewFormClass& row : kClasses) {
        if (className == QLatin1String(row.ClassName)) {
            return &row;
        }
    }
    return nullptr;
}

WindowOptions WebViewFormOptions(const TWebViewFormClass& row, WindowOptions options) {
    // Width and height count as a pair: if either is missing, both come from the row. A request of
    // 800 by 0 for TFrmChat becomes 384 by 562, not 800 by 562.
    if (options.Width <= 0 || options.Height <= 0) {
        options.Width = row.Width;
        options.Height = row.Height;
    }
    // The minimum is replaced only when neither part is given. For TFrmChat 0 by 0 becomes 250 by
    // 300, while 200 by 0 is kept as it is.
    if (options.MinWidth <= 0 && options.MinHeight <= 0) {
        options.MinWidth = row.MinWidth;
        options.MinHeight = row.MinHeight;
    }
    // From here on the row overrides whatever the caller passed. Sizeable and FixedSize are
    // written as opposites from one flag, so they cannot contradict each other. The options came
    // by value, so the caller's own copy is unchanged.
    options.Sizeable = !row.Fixed;
    options.FixedSize = row.Fixed;
    options.ShowMinimize = row.MinimizeIcon;
    options.ShowMaximize = row.MaximizeIcon;
    options.KeyPreview = row.KeyPreview;
    return options;
}

std::optional<QString> DefaultFormCaption(const TWebViewFormClass& row) {
    switch (row.Caption) {
        case TFormCaption::None:
            // No value differs from the empty string below: here the caption is not to be set at
            // all, there it is to be set to nothing.
            return std::nullopt;
        case TFormCaption::Empty:
            return QString();
        case TFormCaption::Designed:
            return QString::fromUtf16(row.Text);
        case TFormCaption::Language:
            // The number is handed over as decimal text, 3703 as "3703", along with the row's own
            // text as the default. Ids need not be unique: TFrmMyGroupTree and TFrmMyGroup share
            // 3711.
            return GetPluginLangStr(QString::number(row.TextId), QString::fromUtf16(row.Text));
    }
    // Reached only if Caption holds a value outside the enumeration. With no default label in the
    // switch, compilers can warn when a new enumerator is not handled.
    return std::nullopt;
}
