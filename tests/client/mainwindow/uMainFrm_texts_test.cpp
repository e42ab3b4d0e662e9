// The main window's texts on a real display: without a language file every label, button and
// menu entry reads its built-in text, a language file's entry takes its place, and the
// logging-in view shows its wait text. Pictures of the log-in and logging-in views.

#include "uMainFrm.h"

#include "LanguageFile.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Compares the texts of the main window's labels, buttons and menu entries with a table, first
// without a language file and then with one that replaces a few of them. Controls are looked up by
// object name, as a label, then a button, then an action; a name that fits none gives a marker
// text, so the comparison fails and shows which control is gone. The texts are set while a window
// is being built, so the second part loads its file before making its own window.
QString TextOf(const QWidget& window, const char* control) {
    const QString name = QString::fromLatin1(control);
    if (const auto* label = window.findChild<QLabel*>(name)) {
        return label->text();
    }
    if (const auto* button = window.findChild<QAbstractButton*>(name)) {
        return button->text();
    }
    if (const auto* action = window.findChild<QAction*>(name)) {
        return action->text();
    }
    return QStringLiteral("<no control %1>").arg(name);
}

// A failed assertion leaves this helper but not the test that called it, so the checks after a
// missing picture still run. Such assertions need a function that returns void.
void SavePicture(const QWidget& window, const char* name) {
    const QImage picture = windowtest::Grab(window);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(windowtest::ScreenshotPath(QStringLiteral("client/") + name)));
}

// The part without a file has to come first, and its window is gone before the file is loaded.
TEST(MainWindowTexts, BuiltInTextsThenTheLanguageFilesAndTheWaitText) {
    const struct {
        const char* control;
        const char* text;
    } texts[] = {
        {"LblLoginCompanyCode", "회사코드"},
        {"LblLoginID", "아이디"},
        {"LblLoginPassword", "비밀번호"},
        {"LblLockPassword", "비밀번호"},
        {"LblAutoLogin", "자동로그인"},
        {"LblBtnLogin", "로그인"},
        {"BtnLogin", "로그인"},
        {"LblFindPw", "비밀번호 찾기"},
        {"LblWaitOptimizing", "프로그램 최적화 중입니다."},
        {"LblLogingWait", "잠시만 기다려주세요."},
        {"LblBtnLogingCancel", "로그인 취소"},
        {"BtnLogingCancel", "로그인 취소"},
        {"LblLockInfoTitle", "메신저 잠금 모드"},
        {"LblBtnLockRelease", "잠금 해제"},
        {"BtnLockRelease", "잠금 해제"},
        {"MuiOpen", "열기"},
        {"MuiRefresh", "새로고침"},
        {"MuiLock", "메신저 잠금"},
        {"MuiLockSimple", "메신저 임시잠금"},
        {"MuiLogout", "로그아웃"},
        {"MuiSetting", "환경설정"},
        {"MuiMyProfile", "개인정보 변경"},
        {"MuiOpenFileFolder", "파일폴더 열기"},
        {"MuiAbout", "프로그램 정보"},
        {"MuiGoAdmin", "메신저 관리자"},
        {"MuiGoAdmin_Filebox", "파일박스 관리자"},
        {"MuiShortcutKey", "단축키 안내"},
        {"MuiGoWeb", "웹버전 가기"},
        {"MuiGoHelp", "도움말 보기"},
        {"MuiGoNotice", "공지사항 보기"},
        {"MuiGoFaq", "FAQ (관련자료)"},
        {"MuiGoQna", "문의하기"},
        {"MuiExit", "끝내기"},
        {"MuiSelection_Copy", "복사"},
        {"MuiEditable_Undo", "실행 취소"},
        {"MuiEditable_Redo", "다시 실행"},
        {"MuiEditable_Cut", "잘라내기"},
        {"MuiEditable_Copy", "복사"},
        {"MuiEditable_Paste", "붙여넣기"},
        {"MuiEditable_Delete", "삭제"},
        {"MuiEditable_SelectAll", "전체 선택"},
    };
    {
        SCOPED_TRACE("no language file");
        TFrmNemrix window;
        // Read before the window is shown: the texts must be in place as soon as it is
        // constructed.
        for (const auto& row : texts) {
            EXPECT_EQ(TextOf(window, row.control), QString::fromUtf8(row.text)) << row.control;
        }
        ASSERT_TRUE(windowtest::ShowAndWait(window));
        window.ShowView(TMainView::Login);
        QTest::qWait(150);
        SavePicture(window, "main-window-texts-login");
        window.ShowView(TMainView::Logging);
        QTest::qWait(150);
        // Both wait labels have a text, but the logging-in view shows just this one.
        EXPECT_TRUE(window.LblLogingWait->isVisible());
        EXPECT_FALSE(window.LblWaitOptimizing->isVisible());
        SavePicture(window, "main-window-texts-logging-in");
    }

    SCOPED_TRACE("a language file with some of the texts");
    QTemporaryDir folder;
    // Four entries are given, one per line; controls without an entry are left to their built-in
    // texts.
    ASSERT_TRUE(LoadLanguageFile(folder,
                                 "IDS_STRING_1266=Forgot password?\r\n"
                                 "IDS_STRING_1277=One moment, please.\r\n"
                                 "IDS_STRING_1341=Open\r\n"
                                 "IDS_STRING_1374=Paste\r\n"));
    // Made after the file is loaded, so that its controls pick up the new texts.
    TFrmNemrix window;
    EXPECT_EQ(window.LblFindPw->text(), u"Forgot password?");
    EXPECT_EQ(window.LblLogingWait->text(), u"One moment, please.");
    EXPECT_EQ(TextOf(window, "MuiOpen"), u"Open");
    EXPECT_EQ(TextOf(window, "MuiEditable_Paste"), u"Paste");
    // The file holds no entry for this one, so the built-in text stays: a partial file must not
    // blank the rest.
    EXPECT_EQ(TextOf(window, "MuiLogout"), u"로그아웃");
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
