// Showing, activation and closing: the window shows itself after placing, tells the main page
// when it becomes active, keeps the focus in its page and re-activates the right window when it
// closes.

#include "uFrmBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include <exception>

#include "JsString.h"
#include "uCommon_window.h"
#include "uFrmBaseSupport.h"
#include "uFrmFoo.h"

using frm_base::ErrorText;
using frm_base::IsToastKind;

void TFrmBase::DoShowFormStart(bool) {
    // AfterCreatedBrowserByBrowserHWnd and LoadEndBrowserByBrowserHWnd can both ask the same
    // window to start, and the first call does the work. The flag is set before the try block, so
    // a start that threw is logged but not repeated.
    if (FShowStarted) {
        return;
    }
    FShowStarted = true;
    try {
        SetupFormBounds(true);
        DoBeforeShowForm();
        if (!Options().Caption.isEmpty()) {
            SetSkinCaption(Options().Caption);
        }
        OnHitTestGap();
        if (QWidget* view = BrowserView()) {
            view->show();
        }
        FTimerShow.start();
    } catch (const std::exception& error) {
        LogError(QStringLiteral("DoShowFormStart Error > ") + ErrorText(error));
    }
}

void TFrmBase::DoShowForm() {
    try {
        const WindowOptions& o = Options();
        if (o.Minimized) {
            setAttribute(Qt::WA_ShowWithoutActivating);
            showMinimized();
        } else if (o.Activate) {
            TCommonClass::BringFormToFront(this);
        } else {
            TCommonClass::ShowFormNoActivate(this);
        }
        DoAfterShowForm();
        if (o.Activate && !o.Minimized && BrowserView() != nullptr) {
            BrowserView()->setFocus();
        }
        AppLock();
        // Set last on purpose: resizeEvent and moveEvent record FSized and FMoved only when this
        // is true, so placing and showing the window do not count as changes worth saving.
        FShown = true;
    } catch (const std::exception& error) {
        LogError(QStringLiteral("DoShowForm Error > ") + ErrorText(error));
    }
}

void TFrmBase::DoShow() {
    TFrmSkin::DoShow();
}

bool TFrmBase::CountsActive() const {
    // A hidden or minimised window is inactive whatever its flag says. Otherwise either sign is
    // enough, Qt's active window or IsActive(), which makes this looser than the plain foreground
    // test the flash code passes beside it.
    if (isMinimized() || !isVisible()) {
        return false;
    }
    const QWidget* active = QApplication::activeWindow();
    return active == this || IsActive();
}

void TFrmBase::ActiveChanged(bool Active) {
    const int kind = WindowKind();
    // These windows get the base class handling and nothing more: no flash change, no recoloured
    // caption and no call to the page.
    if (kind == WindowKindContextMenu || IsToastKind(kind) || !FInitialised || FClosing) {
        TFrmSkin::ActiveChanged(Active);
        return;
    }
    SetActiveFlag(Active);
    ApplyFlashAction(FFlash.ActiveChanged(Active, QApplication::activeWindow() == this));
    FTimerFlash.setInterval(FFlash.Interval);
    // A change of activation can end the flashing or alter its pace, but the timer is not started
    // here; FlashAction does that.
    if (!FFlash.Running) {
        FTimerFlash.stop();
    }
    RecolourCaption();
    if (FBeforeShowDone) {
        // Starting a running timer restarts its wait, so a quick run of changes ends in one
        // DoActiveWindow, which reads the state as it is by then.
        FTimerActiveWindow.start();
    }
    TFrmSkin::ActiveChanged(Active);
}

void TFrmBase::DoActiveWindow() {
    FTimerActiveWindow.stop();
    if (FClosing || IsToastKind(WindowKind())) {
        return;
    }
    if (IsActive() && BrowserView() != nullptr) {
        BrowserView()->setFocus();
    }
    // The page hears of both states, so this is outside the IsActive() test above, which guards
    // only the focus.
    if (FBeforeShowDone && BrowserView() != nullptr) {
        RunPageCall(QStringLiteral("window.onActiveWindow(%1, %2);")
                        .arg(JsString(DirectName()), JsBool(IsActive())),
                    QStringLiteral(" DoActiveWindow onActiveWindow Error: "));
    }
}

void TFrmBase::keyPressEvent(QKeyEvent* event) {
    TFrmSkin::keyPressEvent(event);
    if (Options().KeyPreview && event->key() == Qt::Key_Escape) {
        CloseButtonClick();
    }
}

bool TFrmBase::focusNextPrevChild(bool next) {
    // The page gives the focus up past its last (or first) field: while the Tab key is down it
    // stays with the page, which starts over inside itself.
    const QWidget* view = BrowserView();
    if (FBrowserKeepsFocus && view != nullptr && view->isAncestorOf(focusWidget())) {
        // Returning true tells Qt that the move is done, so the focus stays where it is.
        // ChangeFormChildStyle switches FBrowserKeepsFocus.
        return true;
    }
    return TFrmSkin::focusNextPrevChild(next);
}

void TFrmBase::CloseButtonClick() {
    // A window with an opener and a live view is closed by asking its browser first; the others go
    // straight to close(), which leads through closeEvent to DoClose.
    if (FHasOpener && FBrowser && FBrowser->View() != nullptr) {
        FBrowser->RequestClose();
    } else {
        close();
    }
}

void TFrmBase::closeEvent(QCloseEvent* event) {
    TFrmSkin::closeEvent(event);
    // A close that was refused must not reach DoClose, because FClosing would then switch off
    // resizing, activation and saving in a window that stays open.
    if (event->isAccepted()) {
        DoClose();
    }
}

void TFrmBase::DoClose() {
    if (FClosing) {
        return;
    }
    // Set before the rest so that move, resize and activation events arriving during the close are
    // ignored, and a second close does not save or re-activate again.
    FClosing = true;
    const int kind = WindowKind();
    if (kind == WindowKindContextMenu || IsToastKind(kind)) {
        return;
    }
    try {
        SavePositionIfKept();
        TCloseFacts facts;
        const QWidget* owner = FOwnerMainForm.data();
        facts.OwnerExists = owner != nullptr;
        facts.OwnerUsable = owner != nullptr && owner->isVisible() && !owner->isMinimized();
        facts.OwnerModal = Options().OwnerModal;
        facts.Activate = Options().Activate;
        // The window that was active before counts only if it is another window that the user can
        // see.
        facts.PreviousUsable = FPreviousActiveWindow && FPreviousActiveWindow != this &&
                               FPreviousActiveWindow->isVisible() &&
                               !FPreviousActiveWindow->isMinimized();
        if (facts.OwnerModal && Options().Skinned) {
            NotifyShadowEnabled(qobject_cast<TFrmSkinBase*>(FOwnerMainForm.data()), true);
        }
        QWidget* target = nullptr;
        switch (ChooseReactivateTarget(facts)) {
            case TReactivateTarget::PreviousActive:
                target = FPreviousActiveWindow;
                break;
            case TReactivateTarget::Owner:
                target = FOwnerMainForm;
                break;
            case TReactivateTarget::None:
                break;
        }
        if (target != nullptr) {
            // The request names the top-level window, since the target may be a widget inside one.
            // If another close has already queued a target, that one is kept and this request is
            // dropped.
            TFrmFoo::Instance().ActivateWindowLater(target->window());
        }
    } catch (const std::exception& error) {
        LogError(QString::fromLatin1(metaObject()->className()) + QStringLiteral(".DoClose: ") +
                 ErrorText(error));
    }
}
