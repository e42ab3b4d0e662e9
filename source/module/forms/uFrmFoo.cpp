/*
 * Brings one chosen window to the front after a short delay. A request stores the target and
 * starts a single-shot timer; when it fires, the target is raised and activated if it can still be
 * used, and then forgotten. Requests made while the timer runs are dropped, so of two made 100 ms
 * apart the first wins.
 */
#include "uFrmFoo.h"

#include <exception>

#include "uGlobal.h"

TFrmFoo& TFrmFoo::Instance() {
    static TFrmFoo* instance = new TFrmFoo();  // lives as long as the application's windows
    return *instance;
}

TFrmFoo::TFrmFoo() {
    FTimerActiveWindow.setSingleShot(true);
    FTimerActiveWindow.setInterval(DelayMs);
    connect(&FTimerActiveWindow, &QTimer::timeout, this, &TFrmFoo::DoActiveWindow);
}

void TFrmFoo::ActivateWindowLater(QWidget* Target) {
    if (Target == nullptr || Target->isMinimized() || FTimerActiveWindow.isActive()) {
        return;
    }
    FTarget = Target;
    FTimerActiveWindow.start();
}

void TFrmFoo::CancelActivateWindow() {
    FTimerActiveWindow.stop();
    FTarget = nullptr;
}

void TFrmFoo::DoActiveWindow() {
    try {
        // Checked again because the target may have been destroyed, hidden or minimised during the
        // wait.
        if (FTarget && FTarget->isVisible() && !FTarget->isMinimized()) {
            FTarget->raise();
            FTarget->activateWindow();
        }
    } catch (const std::exception& error) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("DoActiveWindow Foo: ") + QString::fromUtf8(error.what()));
    }
    FTarget = nullptr;
}
