/*
 * Holds the content of the settings window as constant tables, one array of rows per tab, and
 * turns their entries into wording, combo items and section visibility. The form walks
 * SettingPages in order, makes a widget for each row, and asks SettingText for its caption and
 * SettingComboItems for its choices. Control names and section keys tie the rows to the form and
 * the rules, so they must match there exactly. No state is kept here; texts are looked up when
 * asked for.
 */
#include "uSettingLayout.h"

#include "uPlugin_lang.h"

namespace {

using K = TSettingRowKind;

QString Lang(int id, const char* fallback) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(fallback));
}

// A Section row has no control name but carries a key as its last value, which
// SettingSectionVisible judges; the rows below belong to it until the next Section. Row order is
// display order.
const TSettingRow kBasic[] = {
    {K::Section, "", {1431, "일반"}, "General"},
    {K::Check, "ChkAutoRun", {1432, "컴퓨터 시작시 자동 실행하기"}},
    {K::Check, "ChkHideForm", {1433, "실행시 창 숨기기"}},
    {K::Check, "ChkTerminateOnClose", {1434, "종료버튼(X) 클릭시 프로그램 종료하기"}},
    {K::Section, "", {1435, "기본 서비스"}, "UserDbclick"},
    {K::Combo, "CbUserDbclick", {1439, "사용자를 더블클릭할 경우 실행할 서비스"}},
    {K::Section, "", {1440, "받은 파일 폴더"}, "ReceivedFolder"},
    {K::Folder, "EdtReceivedFolder", {1441, "변경"}},
    {K::Check, "ChkDirectDownload", {1443, "파일 다운로드 시 \"받은 파일 폴더\"에 바로 다운로드"}},
    {K::Check,
     "ChkOpenFolderAfterDownload",
     {1444, "파일 다운로드 완료 후 해당 폴더 자동으로 열기"}},
    {K::Section, "", {1457, "화면 배율"}, "Zoom"},
    {K::Combo, "CbZoom", {1458, "설정 변경"}},
};

// A text with four values has two wordings: the first pair for logged-on users with mobile use,
// the second for the rest. Both "Idle" sections share one key, so they are shown or hidden
// together.
const TSettingRow kNotify[] = {
    {K::Section, "", {1461, "PC 알림", 1480, "알림"}, "Notify"},
    {K::Check, "ChkUseNotify", {1462, "PC버전 알림 사용", 1481, "알림 사용"}},
    {K::Combo, "CbNotifyType", {0, ""}},
    {K::Combo, "CbNotifyPopupTime", {1468, "알림창 표시"}},
    {K::Check,
     "ChkFavoriteLogon",
     {1469, "즐겨찾기 사용자가 PC 버전 로그인 시 알림", 1482, "즐겨찾기 사용자가 로그인 시 알림"}},
    {K::Check, "ChkFavoriteLogonMobile", {1470, "즐겨찾기 사용자가 모바일 버전 로그인 시 알림"}},
    {K::Check,
     "ChkMyDeptLogon",
     {1478, "소속부서 사용자가 PC 버전 로그인 시 알림", 1484, "소속부서 사용자가 로그인 시 알림"}},
    {K::Section, "", {1471, "자동 자리비움"}, "Idle"},
    {K::Combo,
     "CbAwayIdle",
     {1472, "PC 미사용시 온라인을 자리비움으로 변경 (모바일 알림)", 1483,
      "PC 미사용시 온라인을 자리비움으로 변경"}},
    // A note below the choice; it comes with the mobile wording only and is empty by default.
    {K::Label, "LblAwayIdleInfo", {1477, "", 0, ""}},
    {K::Section, "", {1473, "자동 잠금"}, "Idle"},
    {K::Combo, "CbLockIdle", {1474, "PC 미사용시 잠금 적용"}},
};

const TSettingRow kTalk[] = {
    {K::Section, "", {1501, "대화 알림"}, "Talk"},
    {K::Check, "ChkTalkNewMessage", {1502, "대화 수신시 알림 사용"}},
    {K::Check, "ChkTalkPreview", {1503, "대화 내용 미리보기"}},
    {K::Section, "", {1504, "대화 표시"}, "Talk"},
    {K::Combo, "CbTalkView", {1505, "대화 수신시 대화 창을"}},
};

const TSettingRow kNote[] = {
    {K::Section, "", {1531, "쪽지 알림"}, "Note"},
    {K::Check, "ChkNoteReceived", {1532, "쪽지 수신시 알림 사용"}},
    {K::Check, "ChkNotePreview", {1533, "쪽지 내용 미리보기"}},
    {K::Check, "ChkNoteViewOK", {1534, "수신확인 도착시 알림 사용"}},
    {K::Section, "", {1535, "쪽지 표시"}, "Note"},
    {K::Combo, "CbNoteView", {1536, "쪽지 수신시 쪽지 창을"}},
};

const TSettingRow kMemo[] = {
    {K::Section, "", {1561, "메모 알림"}, "Memo"},
    {K::Check, "ChkMemoReceived", {1562, "메모 수신/수정/삭제시 알림 사용"}},
    {K::Check, "ChkMemoPreview", {1563, "메모 내용 미리보기"}},
    {K::Check, "ChkMemoReply", {1564, "댓글 작성시 알림 사용"}},
    {K::Section, "", {1565, "메모 표시"}, "Memo"},
    {K::Combo, "CbMemoView", {1566, "메모 수신시 메모 창을"}},
};

// The two digits in the name are the position in the visibility's Alarm array plus one, so
// ChkAlarmEx03 follows Alarm[2]. Renumbering a row ties it to another entry.
const TSettingRow kWork[] = {
    {K::Section, "", {1591, "업무 알림"}, "Work"},
    {K::Check, "ChkAlarmEx01", {1592, "\"전자결재\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx02", {1593, "\"ERP\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx03", {1594, "\"메일\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx04", {1595, "\"기타\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx05", {1596, "=\"게시판\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx06", {1597, "\"시스템알림\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx07", {1598, "\"결재\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx08", {1599, "\"결재수신\" 알림 발생시 알림 사용"}},
    {K::Check, "ChkAlarmEx09", {1600, "\"최근게시물\" 알림 발생시 알림 사용"}},
};

const TSettingRow kConnection[] = {
    {K::Section, "", {1621, "인터넷 연결"}, "Internet"},
    {K::Label, "", {1622, "이 PC가 인터넷에 연결이 되었는지 확인합니다."}},
    {K::Button, "BtnCheckInternet", {1623, "인터넷 연결 확인"}},
    // The proxy settings are kept and saved, never shown.
    {K::Section, "", {0, "Proxy"}, "Proxy"},
    {K::Check, "ChkUseProxy", {0, "Proxy"}},
    {K::Combo, "CbProxyType", {0, "Type"}},
    {K::Edit, "EdtProxyHost", {0, "Host"}},
    {K::Edit, "EdtProxyPort", {0, "Port"}},
    {K::Edit, "EdtProxyUser", {0, "User"}},
    {K::Edit, "EdtProxyPassword", {0, "Password"}},
};

// ConnectActions finds the buttons of this table by name, so a new button row does nothing until
// it is connected there.
const TSettingRow kOther[] = {
    {K::Section, "", {1664, "연결된 웹브라우저"}, "Browser"},
    {K::Combo, "CbBrowser", {1664, "연결된 웹브라우저"}},
    {K::Section, "", {1660, "단축키 사용"}, "Hotkey"},
    {K::Check, "ChkHotkeyOpen", {1661, "메신저열기 (Alt + 1)"}},
    {K::Check, "ChkHotkeyLock", {1662, "메신저 잠금 (Alt + 2)"}},
    {K::Section, "", {1651, "창 정보"}, "Windows"},
    {K::Label, "", {1652, "사용되는 창의 위치 및 크기를 초기화 합니다."}},
    {K::Button, "BtnResetWindows", {1653, "창 정보 초기화"}},
    {K::Section, "", {1654, "로그인 정보"}, "LoginRecords"},
    {K::Label, "", {1655, "이 PC에 기록된 로그인 정보를 모두 삭제합니다."}},
    {K::Button, "BtnClearLogin", {1656, "로그인 기록 삭제"}},
    {K::Section, "", {1657, "로그"}, "Log"},
    {K::Label, "", {1658, "프로그램에서 발생한 각종 로그를 저장하는 폴더를 엽니다."}},
    {K::Button, "BtnOpenLogFolder", {1659, "로그 폴더 열기"}},
    {K::Section, "", {1445, "인증 해제"}, "RemoveAuth"},
    {K::Label, "", {1446, "이 PC의 사용자 인증을 해제합니다."}},
    {K::Button, "BtnRemoveDevice", {1447, "이 PC 인증 해제"}},
    {K::Section, "", {1448, "인증 목록"}, "DeviceList"},
    {K::Label, "", {1449, "본인이 인증한 모든 디바이스의 목록을 조회합니다."}},
    {K::Button, "BtnListDevice", {1450, "인증 목록 조회"}},
};

// The form uses a page's position here as its stack index and its tag to select it. The order must
// therefore follow the tag values, starting with stBasic.
const TSettingPage kPages[] = {
    {stBasic, {1430, "기본"}, kBasic},
    {stNotify, {1460, "알림"}, kNotify},
    {stTalk, {1500, "대화"}, kTalk},
    {stNote, {1530, "쪽지"}, kNote},
    {stMemo, {1560, "메모"}, kMemo},
    {stWork, {1590, "업무"}, kWork},
    {stConnection, {1620, "연결"}, kConnection},
    {stOther, {1650, "기타"}, kOther},
};

QStringList Texts(std::initializer_list<std::pair<int, const char*>> texts) {
    QStringList list;
    for (const auto& [id, fallback] : texts)
        list << Lang(id, fallback);
    return list;
}

// "%s초 간" or "%s분 후" with each number of values but the first, after the first's text.
QStringList NumberItems(std::span<const int> values, const QString& first, const QString& pattern) {
    // The first text stands for values[0], whose number is not printed, so item i still matches
    // values[i]. With values 0, 5, 10 and "%s초 간" the list is the first text, "5초 간" and "10초 간".
    QStringList list{first};
    for (std::size_t i = 1; i < values.size(); ++i)
        list << QString(pattern).replace(QStringLiteral("%s"), QString::number(values[i]));
    return list;
}

// Needs three consecutive text ids: 1506 for the talk window takes 1506, 1507 and 1508.
QStringList ViewModes(int firstId) {
    return Texts({{firstId, "화면에 바로 표시"},
                  {firstId + 1, "작업표시줄에만 표시"},
                  {firstId + 2, "표시하지 않음"}});
}

}  // namespace

std::span<const TSettingPage> SettingPages() {
    return kPages;
}

// The alternate wording is used when there is one and mobileTexts is false; otherwise the main
// one. The section with ids 1461 and 1480 reads "PC 알림" with mobile use and "알림" without. Id 0
// means the text is shown as written, with no language lookup.
QString SettingText(const TSettingText& t, bool mobileTexts) {
    if (t.AltDefault != nullptr && !mobileTexts)
        return t.AltId == 0 ? QString::fromUtf8(t.AltDefault) : Lang(t.AltId, t.AltDefault);
    return t.Id == 0 ? QString::fromUtf8(t.Default) : Lang(t.Id, t.Default);
}

// Settings refer to a choice by its index, so the order of items carries meaning and must not be
// changed for looks alone. An unknown control name gives an empty list.
QStringList SettingComboItems(const QString& control, const TSettingContext& context) {
    if (control == u"CbUserDbclick") {
        // The memo item comes last, so the indices 0 and 1 mean the same with and without memo
        // use.
        QStringList items = Texts({{1436, "대화하기"}, {1437, "쪽지쓰기"}});
        if (context.MemoUse)
            items << Lang(1438, "메모작성");
        return items;
    }
    // Must keep the order of ZoomLevels(), since ZoomChosen uses this combo's index to read that
    // list.
    if (control == u"CbZoom")
        return {QStringLiteral("100%"), QStringLiteral("110%"), QStringLiteral("125%"),
                QStringLiteral("150%")};
    if (control == u"CbNotifyType")
        return Texts({{1463, "소리알림"}, {1464, "알림창"}, {1465, "소리알림 + 알림창"}});
    if (control == u"CbNotifyPopupTime")
        return NumberItems(NoticeDurations(), Lang(1466, "계속"), Lang(1467, "%s초 간"));
    if (control == u"CbAwayIdle" || control == u"CbLockIdle")
        return NumberItems(IdleMinutes(), Lang(1475, "사용안함"), Lang(1476, "%s분 후"));
    if (control == u"CbTalkView")
        return ViewModes(1506);
    if (control == u"CbNoteView")
        return ViewModes(1537);
    if (control == u"CbMemoView")
        return ViewModes(1567);
    if (control == u"CbProxyType")
        return {QStringLiteral("HTTP Proxy"), QStringLiteral("SOCKS 4"), QStringLiteral("SOCKS 5")};
    if (control == u"CbBrowser") {
        QStringList items;
        for (const TBrowserEntry& entry : BrowserEntries(context, Lang(1663, "기본 브라우저")))
            items << entry.Text;
        return items;
    }
    return {};
}

// Hidden sections are still built, so their controls are filled, read and passed to the save like
// the others. A key not named here counts as visible, which means a mistyped key shows its section
// instead of hiding it.
bool SettingSectionVisible(const QString& section, const TSettingVisibility& visibility) {
    if (section == u"UserDbclick" || section == u"Proxy")
        return false;
    if (section == u"Idle")
        return visibility.IdleSections;
    if (section == u"RemoveAuth")
        return visibility.RemoveAuth;
    if (section == u"DeviceList")
        return visibility.DeviceList;
    return true;
}
