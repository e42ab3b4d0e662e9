#pragma once
// The launcher's window: 300x200, borderless, its own taskbar button; a wait page and a
// progress page. It shows what the update run reports and nothing more.

#include <QWidget>

#include "uUpdateChain.h"

class QLabel;
class QProgressBar;
class QStackedWidget;

class TFrmLaucher : public QWidget, public TUpdateView {
    Q_OBJECT
public:
    explicit TFrmLaucher(QWidget* parent = nullptr);
    ~TFrmLaucher() override;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStackedWidget* FPages;
    QLabel* FWaitLabel;
    QProgressBar* FBusy;
    QLabel* FStatus;
    QProgressBar* FWorkBar;
    QProgressBar* FTotalBar;
    QLabel* FPercent;
    QLabel* FCancel;
};
