// TFrmNemrix: the main window's menus.

#include "uMainFrm.h"

#include "uCommon_shell.h"
#include "uMainFrmController.h"
#include "uMainFrmStyle.h"
#include "uPlugin_lang.h"

#include <QAction>
#include <QMenu>

using namespace MainFrmStyle;

namespace {

// The object name is the key by which ApplyLanguageTexts finds an item again, so it must stay
// equal to the Control text of the item's row in MainFrmTexts; a renamed item would keep the
// caption given here. "MuiOpen", for example, starts as 열기 and later takes the text of id 1341.
// The menu owns the returned action, so callers don't delete it.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// addSeparator returns an action without a name; naming it lets a separator be looked up like an
// item.
void AddSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

}  // namespace

// Creates the tray menu and the two edit menus as children of this window, so that a recursive
// findChild from the window reaches their actions. ApplyLanguageTexts depends on that and has to
// run after this method: an item that doesn't exist yet is passed over without notice.
void TFrmNemrix::BuildMenus() {
    // The selection colour is filled in once as a "#rrggbb" name, and the same finished sheet goes
    // to the three menus.
    const QString style = QStringLiteral(
                              "QMenu { background: white; border: 1px solid #c8c8c8; }"
                              "QMenu::item { padding: 4px 24px; color: black; }"
                              "QMenu::item:selected { background: %1; }")
                              .arg(MenuSelectionColor.name());
    PopupMenuTrayIcon = new QMenu(this);
    PopupMenuTrayIcon->setObjectName(QStringLiteral("PopupMenuTrayIcon"));
    PopupMenuTrayIcon->setStyleSheet(style);
    QMenu* tray = PopupMenuTrayIcon;
    // Turns an operation on the controller into a slot without arguments. The slot reads
    // FController at the moment of the click, not while the menu is built, so the menus may exist
    // before the controller does, and a click while it is null does nothing. The operation is
    // captured by value because the slot outlives this method.
    const auto call = [this](auto operation) {
        return [this, operation] {
            if (FController != nullptr) {
                operation(*FController);
            }
        };
    };
    // Passing this as the context object ends the connection together with the window, so no slot
    // runs with a dangling this.
    connect(AddItem(tray, "MuiOpen", QStringLiteral("열기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.OnFormOpen(true, false); }));
    connect(AddItem(tray, "MuiRefresh", QStringLiteral("새로고침")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.RefreshMain(); }));
    connect(AddItem(tray, "MuiLock", QStringLiteral("메신저 잠금")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.SetAppLock(true, false, QString(), false); }));
    connect(AddItem(tray, "MuiLockSimple", QStringLiteral("메신저 임시잠금")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.SetAppLockSimple(true); }));
    connect(AddItem(tray, "MuiLogout", QStringLiteral("로그아웃")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.StopLoginAction(false, false); }));
    AddSeparator(tray, "MuiLine1");
    connect(AddItem(tray, "MuiSetting", QStringLiteral("환경설정")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.ShowSettingForm(); }));
    connect(AddItem(tray, "MuiMyProfile", QStringLiteral("개인정보 변경")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.ShowMyProfile(); }));
    // Needs no controller and so bypasses call; the folder is read from MyInfo at the click, so a
    // later change of the setting takes effect without rebuilding the menu.
    connect(AddItem(tray, "MuiOpenFileFolder", QStringLiteral("파일폴더 열기")),
            &QAction::triggered, this, [] { TCommonClass::OpenFile(MyInfo.ReceivedFileFolder); });
    connect(AddItem(tray, "MuiAbout", QStringLiteral("프로그램 정보")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.ShowAboutForm(); }));
    // These two and the FAQ and question items have no work; the tray menu keeps them hidden.
    AddItem(tray, "MuiGoAdmin", QStringLiteral("메신저 관리자"));
    AddItem(tray, "MuiGoAdmin_Filebox", QStringLiteral("파일박스 관리자"));
    connect(AddItem(tray, "MuiShortcutKey", QStringLiteral("단축키 안내")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.ShowShortcutKeyForm(); }));
    AddSeparator(tray, "MuiLine2");
    connect(AddItem(tray, "MuiGoWeb", QStringLiteral("웹버전 가기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.GoWebSite(); }));
    connect(AddItem(tray, "MuiGoHelp", QStringLiteral("도움말 보기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.GoHelpSite(); }));
    connect(AddItem(tray, "MuiGoNotice", QStringLiteral("공지사항 보기")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.GoNemrixNoticeSite(); }));
    AddItem(tray, "MuiGoFaq", QStringLiteral("메신저 FAQ"));
    AddItem(tray, "MuiGoQna", QStringLiteral("메신저 문의하기"));
    AddSeparator(tray, "MuiLine3");
    connect(AddItem(tray, "MuiExit", QStringLiteral("끝내기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.TerminateApp(QStringLiteral("MuiExit")); }));
    // aboutToShow fires before the menu is drawn, each time it opens, which gives the controller
    // the chance to adjust the items to the current state.
    connect(tray, &QMenu::aboutToShow, this,
            call([this](TMainFormController& c) { c.TrayMenuPopup(PopupMenuTrayIcon); }));

    // Captures by reference, which holds because it is used while BuildMenus runs and is not
    // stored. The inner slot is stored, so it copies command instead of referring to it.
    const auto frameCommand = [&](QMenu* menu, const char* name, const QString& caption,
                                  TMenuFrameCommand command) {
        connect(AddItem(menu, name, caption), &QAction::triggered, this,
                call([command](TMainFormController& c) { c.MenuFrameCommand(command); }));
    };
    PopupMenuSelection = new QMenu(this);
    PopupMenuSelection->setObjectName(QStringLiteral("PopupMenuSelection"));
    PopupMenuSelection->setStyleSheet(style);
    frameCommand(PopupMenuSelection, "MuiSelection_Copy", QStringLiteral("복사"),
                 TMenuFrameCommand::Copy);
    // Copy stands in both edit menus under different object names, MuiSelection_Copy and
    // MuiEditable_Copy, because a lookup by name yields one action; both send
    // TMenuFrameCommand::Copy.
    PopupMenuEditable = new QMenu(this);
    PopupMenuEditable->setObjectName(QStringLiteral("PopupMenuEditable"));
    PopupMenuEditable->setStyleSheet(style);
    frameCommand(PopupMenuEditable, "MuiEditable_Undo", QStringLiteral("실행 취소"),
                 TMenuFrameCommand::Undo);
    frameCommand(PopupMenuEditable, "MuiEditable_Redo", QStringLiteral("다시 실행"),
                 TMenuFrameCommand::Redo);
    PopupMenuEditable->addSeparator();
    frameCommand(PopupMenuEditable, "MuiEditable_Cut", QStringLiteral("잘라내기"),
                 TMenuFrameCommand::Cut);
    frameCommand(PopupMenuEditable, "MuiEditable_Copy", QStringLiteral("복사"),
                 TMenuFrameCommand::Copy);
    frameCommand(PopupMenuEditable, "MuiEditable_Paste", QStringLiteral("붙여넣기"),
                 TMenuFrameCommand::Paste);
    frameCommand(PopupMenuEditable, "MuiEditable_Delete", QStringLiteral("삭제"),
                 TMenuFrameCommand::Delete);
    frameCommand(PopupMenuEditable, "MuiEditable_SelectAll", QStringLiteral("전체 선택"),
                 TMenuFrameCommand::SelectAll);
}
