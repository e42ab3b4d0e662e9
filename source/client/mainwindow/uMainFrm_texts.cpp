// TFrmNemrix: the texts of the log-in side and the menus from the language table.

#include "uMainFrm.h"

#include "uPlugin_lang.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>

namespace {

// One row ties a control's object name to a language id and a fallback text. The pointers refer to
// string literals, so the rows own nothing and need no clean-up.
struct TMainFrmText {
    const char* Control;  // object name of a label, a button or a menu item
    int Id;
    const char* Default;
};

// Ids may repeat: LblBtnLogin and BtnLogin both use 1260, so the label and its button show the
// same words. Names may not repeat, since a later row would overwrite the text of an earlier one.
// The order of the rows has no other effect.
const TMainFrmText MainFrmTexts[] = {
    {"LblLoginCompanyCode", 1278, "회사코드"},
    {"LblLoginID", 1262, "아이디"},
    {"LblLockReleaseID", 1262, "아이디"},
    {"LblLoginPassword", 1263, "비밀번호"},
    {"LblLockPassword", 1263, "비밀번호"},
    {"LblAutoLogin", 1265, "자동로그인"},
    {"LblBtnLogin", 1260, "로그인"},
    {"BtnLogin", 1260, "로그인"},
    {"LblFindPw", 1266, "비밀번호 찾기"},
    {"LblLoginPKIWeb", 1350, "웹버전 가기"},
    {"LblWaitOptimizing", 1061, "프로그램 최적화 중입니다."},
    {"LblLogingWait", 1277, "잠시만 기다려주세요."},
    {"LblBtnLogingCancel", 1267, "로그인 취소"},
    {"BtnLogingCancel", 1267, "로그인 취소"},
    {"LblLockInfoTitle", 1269, "메신저 잠금 모드"},
    {"LblBtnLockRelease", 1268, "잠금 해제"},
    {"BtnLockRelease", 1268, "잠금 해제"},
    {"MuiOpen", 1341, "열기"},
    {"MuiRefresh", 1343, "새로고침"},
    {"MuiLock", 1344, "메신저 잠금"},
    {"MuiLockSimple", 1358, "메신저 임시잠금"},
    {"MuiLogout", 1345, "로그아웃"},
    {"MuiSetting", 1346, "환경설정"},
    {"MuiMyProfile", 1357, "개인정보 변경"},
    {"MuiOpenFileFolder", 1347, "파일폴더 열기"},
    {"MuiAbout", 1348, "프로그램 정보"},
    {"MuiGoAdmin", 1356, "메신저 관리자"},
    {"MuiShortcutKey", 1349, "단축키 안내"},
    {"MuiGoWeb", 1350, "웹버전 가기"},
    {"MuiGoHelp", 1351, "도움말 보기"},
    {"MuiGoNotice", 1352, "공지사항 보기"},
    {"MuiGoFaq", 1354, "FAQ (관련자료)"},
    {"MuiGoQna", 1353, "문의하기"},
    {"MuiExit", 1355, "끝내기"},
    {"MuiSelection_Copy", 1373, "복사"},
    {"MuiEditable_Undo", 1370, "실행 취소"},
    {"MuiEditable_Redo", 1371, "다시 실행"},
    {"MuiEditable_Cut", 1372, "잘라내기"},
    {"MuiEditable_Copy", 1373, "복사"},
    {"MuiEditable_Paste", 1374, "붙여넣기"},
    {"MuiEditable_Delete", 1375, "삭제"},
    {"MuiEditable_SelectAll", 1376, "전체 선택"},
};

}  // namespace

// Can be run again after a change of language, because it overwrites the texts and keeps no state.
// For "BtnLogin" it asks for "1260" with 로그인 as the default.
void TFrmNemrix::ApplyLanguageTexts() {
    for (const TMainFrmText& row : MainFrmTexts) {
        const QString name = QString::fromLatin1(row.Control);
        const QString text =
            GetPluginLangStr(QString::number(row.Id), QString::fromUtf8(row.Default));
        // The first kind that matches wins: a label hides a button or an action of the same name.
        // A row whose control isn't found changes nothing.
        if (auto* label = findChild<QLabel*>(name)) {
            label->setText(text);
        } else if (auto* button = findChild<QAbstractButton*>(name)) {
            button->setText(text);
        } else if (auto* action = findChild<QAction*>(name)) {
            action->setText(text);
        }
    }
}
