#pragma once
// What the main window forwards to the client controller: every event of the window, its
// controls and its menus is one of these operations.

#include <QtCore/qnamespace.h>
#include <QString>

class QMenu;

// The edit commands of the browser's context menus, run in the frame the menu was opened on.
enum class TMenuFrameCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

class TMainFormController {
public:
    virtual ~TMainFormController() = default;

    virtual void DoLoginByForm() = 0;
    virtual void DoLockRelease() = 0;
    virtual void StopLoginAction(bool keepAutoLogin, bool silent) = 0;
    virtual void AskStartUpdate(bool full, bool webChanged) = 0;
    virtual void ShowNewUpdate(bool show, bool webChanged) = 0;
    virtual void GoNemrixNoticeSite() = 0;
    virtual void ShowNewNotice(bool show) = 0;
    virtual void GoFindPasswordSite() = 0;
    virtual void OnFormOpen(bool activate, bool bringAll) = 0;
    virtual void RefreshMain() = 0;
    virtual void SetAppLock(bool lock, bool temporary, const QString& password, bool forced) = 0;
    virtual void SetAppLockSimple(bool lock) = 0;
    virtual void ShowSettingForm() = 0;
    virtual void ShowMyProfile() = 0;
    virtual void ShowAboutForm() = 0;
    virtual void ShowShortcutKeyForm() = 0;
    virtual void GoWebSite() = 0;
    virtual void GoHelpSite() = 0;
    virtual void TerminateApp(const QString& reason) = 0;
    // Decides which items of the tray menu show, each time it opens.
    virtual void TrayMenuPopup(QMenu* menu) = 0;
    virtual void MenuFrameCommand(TMenuFrameCommand command) = 0;
    // The window's key handler: true when it used the key.
    virtual bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers) = 0;
    // The bottom panel was resized (its splitter moved).
    virtual void MainContentsBottomResized(int height) = 0;
};
