#include "uMessageViewFrm.h"

TFrmMessageView::TFrmMessageView(const QString& className, const WindowOptions& options,
                                 QWidget* owner)
    : TFrmWebView(className, options, owner) {
    FTimerFlashWindow.setSingleShot(true);
    FTimerFlashWindow.setInterval(FlashDelayMs);
    connect(&FTimerFlashWindow, &QTimer::timeout, this, [this] { FlashAction(true); });
}

void TFrmMessageView::DoAfterShowForm() {
    TFrmWebView::DoAfterShowForm();
    if (FShownOnce) {
        return;
    }
    FShownOnce = true;
    if (Options().Minimized) {
        FTimerFlashWindow.start();
    }
}
