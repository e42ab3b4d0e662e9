#pragma once
// TMainDataModuleHost: the data module's way to the client controller Main, the main window and
// the main browser. It keeps the controller's run state and the one service-information reader.
// Steps whose work belongs to parts of the controller not yet present say so in the log.

#include "uDmMainHost.h"
#include "uServiceJsonInfo.h"

class TMainDataModuleHost : public TDmMainHost {
public:
    // The reader reads the service-information address of this machine.
    TMainDataModuleHost();

    TMainRunState& RunState() override { return FRunState; }
    TServiceJsonInfo& ServiceJsonInfo() override { return FServiceJsonInfo; }
    void ThreadMessageBoxTerminate(const QString& caption, const QString& text) override;
    void StopLoginAction(bool keepAutoLogin, bool silent) override;
    void ShowCheckUpdateForm() override;
    void CloseCheckUpdateForm() override;
    void DoUpdate() override;
    void SetSubStatusAutoAway(bool away) override;
    void SetAppLock(bool lock, bool temporary, const QString& password, bool forced) override;
    bool RunMainFrameScript(const QString& script) override;
    QWidget* MainBottomView() override;
    void CancelPendingDownloads() override;
    void StopP2PListener() override;
    void RunStep(TDmMainStep step) override;

private:
    TMainRunState FRunState;
    TServiceJsonInfo FServiceJsonInfo;
};
