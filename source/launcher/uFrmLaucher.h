#pragma once
// The launcher's window: a skinned 300x200 window with its own taskbar button; a wait page and
// a progress page. It shows what the update run reports and nothing more.

#include "uFrmSkinBase.h"
#include "uUpdateChain.h"

class QLabel;
class QProgressBar;
class QStackedWidget;

class TFrmLaucher : public TFrmSkin, public TUpdateView {
    Q_OBJECT
public:
    TFrmLaucher();

    // The title from the language table.
    void SetTexts();

    void MakeTopmost() override;
    void ShowWaitPage() override;
    void ShowProgressPage() override;
    void SetStatus(const QString& text) override;
    void SetProgress(const TUpdateProgress& progress) override;
    void ShowCompleteNotice() override;
    void HideWindow() override;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void DoSkinResize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FPanel;
    QStackedWidget* FPages;
    QLabel* FWaitLabel;
    QProgressBar* FBusy;
    QLabel* FStatus;
    QProgressBar* FWorkBar;
    QProgressBar* FTotalBar;
    QLabel* FPercent;
    QLabel* FCancel;
};
