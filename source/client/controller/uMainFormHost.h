#pragma once
// TMainFormHost: the main window's way to the client controller Main. Operations whose parts
// of the controller are not yet present say so in the log.

#include "uMainFrmController.h"

class TMainFormHost : public TMainFormController {
public:
    void DoLoginByForm() override;
    void DoLockRelease() override;
    void StopLoginAction(bool keepAutoLogin, bool silent) override;
    void AskStartUpdate(bool full, bool webChanged) override;
    void ShowNewUpdate(bool show, bool webChanged) override;
    void GoNemrixNoticeSite() override;
    void ShowNewNotice(bool show) override;
    void GoFindPasswordSite() override;
    void OnFormOpen(bool activate, bool bringAll) override;
    void RefreshMain() override;
    void SetAppLock(bool lock, bool temporary, const QString& password, bool forced) override;
    void SetAppLockSimple(bool lock) override;
    void ShowSettingForm() override;
    void ShowMyProfile() override;
    void ShowAboutForm() override;
    void ShowShortcutKeyForm() override;
    void GoWebSite() override;
    void GoHelpSite() override;
    void TerminateApp(const QString& reason) override;
    void TrayMenuPopup(QMenu* menu) override;
    void MenuFrameCommand(TMenuFrameCommand command) override;
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void MainContentsBottomResized(int height) override;
};
