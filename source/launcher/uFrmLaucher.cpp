/*
 * Builds the launcher's window and turns the calls of the update run into changes of its widgets.
 * Two pages share one stack: an endless wait bar, and a status text with two bars, a percentage
 * and a cancel label. A click on the label goes through close(), so it ends in closeEvent and
 * reaches listeners as Closed. The window stops no update itself; that is left to whoever listens
 * to the signal.
 */
#include "uFrmLaucher.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "uLauncherTexts.h"

namespace {

QProgressBar* NewBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    return bar;
}

// The width and height are repeated by setFixedSize in the constructor; change both together.
WindowOptions LauncherWindowOptions() {
    WindowOptions options;
    options.FormKeyName = QStringLiteral("app-launcher");
    options.DirectName = QStringLiteral("app-launcher:0");
    options.Sizeable = false;
    options.FixedSize = true;
    options.ShowMinimize = false;
    options.ShowMaximize = false;
    options.DesktopOwned = true;
    options.Registered = false;
    options.Width = 300;
    options.Height = 200;
    return options;
}

}  // namespace

// Widgets made without a parent get one when a layout or the stack takes them, so Qt deletes them
// with the window.
TFrmLaucher::TFrmLaucher()
    : TFrmSkin(LauncherWindowOptions()),
      FPanel(new QWidget(this)),
      FPages(new QStackedWidget(FPanel)),
      FWaitLabel(new QLabel(QStringLiteral("잠시만 기다려주세요."))),
      FBusy(new QProgressBar),
      FStatus(new QLabel),
      FWorkBar(NewBar(this)),
      FTotalBar(NewBar(this)),
      FPercent(new QLabel),
      FCancel(new QLabel) {
    setFixedSize(300, 200);

    auto* waitPage = new QWidget;
    auto* waitLayout = new QVBoxLayout(waitPage);
    FWaitLabel->setAlignment(Qt::AlignCenter);
    // A minimum and maximum of 0 make the bar show a moving busy sign instead of a value.
    FBusy->setRange(0, 0);
    FBusy->setTextVisible(false);
    FBusy->setFixedHeight(6);
    waitLayout->addStretch();
    waitLayout->addWidget(FWaitLabel);
    waitLayout->addWidget(FBusy);
    waitLayout->addStretch();

    auto* progressPage = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPage);
    FStatus->setWordWrap(true);
    FPercent->setAlignment(Qt::AlignRight);
    FCancel->setAlignment(Qt::AlignCenter);
    FCancel->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so the mouse events are caught in eventFilter.
    FCancel->installEventFilter(this);
    FCancel->setAttribute(Qt::WA_Hover);
    progressLayout->addWidget(FStatus);
    progressLayout->addWidget(FWorkBar);
    progressLayout->addWidget(FTotalBar);
    progressLayout->addWidget(FPercent);
    progressLayout->addStretch();
    progressLayout->addWidget(FCancel);

    // The order sets the indexes that ShowWaitPage (0) and ShowProgressPage (1) use.
    FPages->addWidget(waitPage);
    FPages->addWidget(progressPage);
    auto* layout = new QVBoxLayout(FPanel);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(FPages);
    SetSkin(true, Options().FormKeyName, Options().DirectName);
    SetTexts();
}

void TFrmLaucher::DoSkinResize() {
    FPanel->setGeometry(SkinClientArea());
}

// Also puts the percentage back to 0% and the cancel label back to its first text, so after a call
// during a run the percentage is wrong until the next SetProgress.
void TFrmLaucher::SetTexts() {
    SetCaptionText(LauncherText(1000) + " " + LauncherText(1200));
    FCancel->setText(LauncherText(3001));
    FPercent->setText(LauncherText(4040) + " : 0%");
}

void TFrmLaucher::MakeTopmost() {
    SetStayOnTop(true);
    show();
}

void TFrmLaucher::ShowWaitPage() {
    FPages->setCurrentIndex(0);
    show();
}

void TFrmLaucher::ShowProgressPage() {
    FPages->setCurrentIndex(1);
    show();
}

void TFrmLaucher::SetStatus(const QString& text) {
    FStatus->setText(text);
}

void TFrmLaucher::SetProgress(const TUpdateProgress& progress) {
    FWorkBar->setValue(progress.Work);
    // The maximum goes first because QProgressBar ignores a value outside its range: with 100
    // still set, a total of 150 out of 300 would be lost.
    FTotalBar->setMaximum(progress.TotalMaximum);
    FTotalBar->setValue(progress.Total);
    FPercent->setText(LauncherText(4040) + " : " + QString::number(progress.Percent()) + "%");
}

void TFrmLaucher::ShowCompleteNotice() {
    FCancel->setText(LauncherText(5009));
    // A disabled label is passed over by eventFilter, so a click on it no longer closes the
    // window.
    FCancel->setEnabled(false);
}

// Hiding sends no close event, so Closed is not emitted.
void TFrmLaucher::HideWindow() {
    hide();
}

void TFrmLaucher::closeEvent(QCloseEvent* event) {
    TFrmSkin::closeEvent(event);
    // Emitted after the base class has handled the event, whether it accepted the event or not.
    emit Closed();
}

// The cancel label closes the window; it takes the hover colour while the mouse is over it.
bool TFrmLaucher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FCancel && FCancel->isEnabled()) {
        switch (event->type()) {
            case QEvent::Enter:
                FCancel->setStyleSheet(QStringLiteral("color: #1e5bd7;"));
                break;
            case QEvent::Leave:
                FCancel->setStyleSheet(QString());
                break;
            case QEvent::MouseButtonRelease:
                close();
                // True ends the handling of the release here, while the hover events go on to the
                // base class.
                return true;
            default:
                break;
        }
    }
    return TFrmSkin::eventFilter(watched, event);
}
