/*
 * Builds a client window around one panel, lays out the header line and the hosted browser in it,
 * and keeps it in step with the application's lock, zoom and border style. The constructor creates
 * the panel first, then the timers, the skin and last the registry entry, and the destructor
 * leaves the registry before it lets go of the browser. Size changes of the skin end in
 * OnHitTestGap, the one place that positions the panel's contents. Calls into a page go to the
 * main window's browser, shared by all windows through one pointer.
 */
#include "uFrmBase.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <exception>

#include "JsString.h"
#include "uFrmBaseSupport.h"
#include "uFrmFoo.h"
#include "uGlobal.h"
#include "uProductInfo.h"

using frm_base::ErrorText;
using frm_base::IsToastKind;

namespace {

constexpr int ShowDelayMs = 100;
constexpr int ActiveWindowDelayMs = 100;
constexpr int DragGuardMs = 1500;
constexpr int SizeMoveSettleMs = 300;

// Not owned. While it is null, RunPageCall silently does nothing.
THostedBrowser* ChromiumMain = nullptr;

}  // namespace

// The pointer does not notice when the browser is destroyed, so the caller has to set another one
// or nullptr before that happens.
void TFrmBase::SetChromiumMain(THostedBrowser* browser) {
    ChromiumMain = browser;
}

// Only an owner-modal window becomes a child of its owner. The owner is remembered in either case,
// in a QPointer that turns null when the owner is destroyed.
TFrmBase::TFrmBase(const WindowOptions& options, QWidget* OwnerMainForm)
    : TFrmSkin(options, options.OwnerModal ? OwnerMainForm : nullptr),
      FOwnerMainForm(OwnerMainForm) {
    if (options.OwnerModal && OwnerMainForm != nullptr) {
        setWindowModality(Qt::WindowModal);
    }
    FPanelBase = new QWidget(this);
    FPanelBase->setObjectName(QStringLiteral("FPanelBase"));
    FPanelBase->setAutoFillBackground(true);
    FHeaderLine = new QWidget(FPanelBase);
    FHeaderLine->setAutoFillBackground(true);
    FHiddenButton = new QPushButton(FPanelBase);
    FHiddenButton->setGeometry(0, 0, 10, 10);
    FHiddenButton->setFocusPolicy(Qt::NoFocus);
    FHiddenButton->hide();
    if (options.FormKeyName == u"postit") {
        // The note's own colours, stored under its name once the name is known.
        SetColorScheme(options.ColorScheme, false, false);
    }
    QPalette palette = FPanelBase->palette();
    palette.setColor(QPalette::Window, SchemeColors()[FormBgColor]);
    FPanelBase->setPalette(palette);
    InitBaseTimers();
    // The panel and timers exist by now, because virtual calls made while the skin is set already
    // reach this class's overrides. Overrides of a derived class are not reached until its own
    // constructor runs.
    SetSkin(options.Skinned, options.FormKeyName, options.DirectName);
    InitBaseState();
    if (!options.Caption.isEmpty()) {
        SetSkinCaption(options.Caption);
    }
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] {
        // Queued, so the position is checked from the event loop after the other handlers of the
        // signal have run. A window destroyed in the meantime gets no call.
        QMetaObject::invokeMethod(this, &TFrmBase::EnsureOnScreen, Qt::QueuedConnection);
    });
}

TFrmBase::~TFrmBase() {
    // Done first, so that a search of the registry cannot find a window that is being torn down.
    // It has no effect for a window that was never registered.
    Registry().removeAll(this);
    // A view still parented here would be deleted with the panel by Qt, and the browser host would
    // then hold a dead widget. It must be detached before FBrowser is reset, since the view is
    // reached through it.
    if (FBrowser && FBrowser->View() != nullptr && FBrowser->View()->parent() != nullptr) {
        // The browser host destroys the browser; the window only lets go of it.
        FBrowser->View()->setParent(nullptr);
        FBrowser->View()->hide();
    }
    FBrowser.reset();
    // Undoes the call with false that InitBaseState made under the same condition. The cast gives
    // null when the owner is already gone or is not a skin window.
    if (Options().OwnerModal && Options().Skinned) {
        NotifyShadowEnabled(qobject_cast<TFrmSkinBase*>(FOwnerMainForm.data()), true);
    }
}

void TFrmBase::LogError(const QString& text) const {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void TFrmBase::InitBaseTimers() {
    // The flash and shake timers are left out because they repeat until stopped.
    for (QTimer* timer : {&FTimerShow, &FTimerActiveWindow, &FTimerDragGuard, &FTimerSizeMove}) {
        timer->setSingleShot(true);
    }
    FTimerShow.setInterval(ShowDelayMs);
    FTimerActiveWindow.setInterval(ActiveWindowDelayMs);
    // The drag guard has no slot connected here; other code starts or tests it through
    // DragGuardTimer.
    FTimerDragGuard.setInterval(DragGuardMs);
    FTimerSizeMove.setInterval(SizeMoveSettleMs);
    FTimerShake.setInterval(ShakeIntervalMs);
    FTimerFlash.setInterval(TFlashSchedule::FirstInterval);
    connect(&FTimerShow, &QTimer::timeout, this, &TFrmBase::DoShowForm);
    connect(&FTimerActiveWindow, &QTimer::timeout, this, &TFrmBase::DoActiveWindow);
    connect(&FTimerSizeMove, &QTimer::timeout, this, &TFrmBase::SaveFormPositionAfter);
    connect(&FTimerFlash, &QTimer::timeout, this, &TFrmBase::OnTimerFlash);
    connect(&FTimerShake, &QTimer::timeout, this, &TFrmBase::OnTimerShake);
    if (Options().Activate) {
        // Taken during construction, before this window is shown and can become the active one
        // itself.
        FPreviousActiveWindow = QApplication::activeWindow();
    }
    TFrmFoo::Instance().CancelActivateWindow();
}

void TFrmBase::InitBaseState() {
    FZoomPercent = 100;
    FInitialised = true;
    // Registered only after the skin is set, so searches meet a window whose panel and skin exist.
    if (Options().Registered) {
        Registry().append(this);
    }
    if (Options().OwnerModal && Options().Skinned) {
        NotifyShadowEnabled(qobject_cast<TFrmSkinBase*>(FOwnerMainForm.data()), false);
    }
}

void TFrmBase::HostBrowser(std::unique_ptr<THostedBrowser> browser, bool hasOpener) {
    // Takes ownership and destroys a browser hosted before. The view then moves into the panel and
    // gets its geometry at once from OnHitTestGap.
    FBrowser = std::move(browser);
    FHasOpener = hasOpener;
    if (QWidget* view = BrowserView()) {
        view->setParent(FPanelBase);
        view->setWindowTitle(QString());
        OnHitTestGap();
    }
}

QWidget* TFrmBase::BrowserView() const {
    return FBrowser ? FBrowser->View() : nullptr;
}

QColor TFrmBase::SchemeColor(int index) const {
    if (index < 0 || index >= SchemeColorCount) {
        LogError(QStringLiteral("SchemeColor: no colour scheme entry ") + QString::number(index));
        return SchemeColors()[0];
    }
    return SchemeColors()[index];
}

void TFrmBase::SetSkinCaption(const QString& Text) {
    // A skinned window draws its own caption; without the skin the text goes into the system's
    // title bar.
    if (Options().Skinned) {
        SetCaptionText(Text);
    } else {
        setWindowTitle(Text);
    }
}

// The client panel fills the area inside the skin; the browser fills the panel below the
// header line.
void TFrmBase::OnHitTestGap() {
    if (FClosing || FPanelBase == nullptr) {
        return;
    }
    // A window with its own layout keeps its panel geometry, but the header line and the browser
    // below still follow the panel's size.
    if (!FOwnPanelLayout) {
        FPanelBase->setGeometry(SkinClientArea());
    }
    const QColor inner = SchemeColors()[BorderInnerColor];
    // The line is needed only where the caption's colour differs from the inner border; with equal
    // colours it has height 0 and is hidden.
    const bool headerShown = Options().Skinned && SchemeColors()[CaptionBgColor] != inner;
    FHeaderLine->setGeometry(0, 0, FPanelBase->width(), headerShown ? 1 : 0);
    FHeaderLine->setVisible(headerShown);
    QPalette palette = FHeaderLine->palette();
    palette.setColor(QPalette::Window, inner);
    FHeaderLine->setPalette(palette);
    if (QWidget* view = BrowserView()) {
        // With the line visible, a panel of 800 by 600 gives the view top 1 and height 599.
        // isVisible is also false while the window itself is hidden, and the view then starts at
        // 0.
        const int top = FHeaderLine->isVisible() ? FHeaderLine->height() : 0;
        view->setGeometry(0, top, FPanelBase->width(), FPanelBase->height() - top);
    }
}

void TFrmBase::DoSkinResize() {
    OnHitTestGap();
}

// The script runs in the main window's page, not in the browser this window hosts. Exceptions end
// here as a log entry with the class name, so callers carry on.
void TFrmBase::RunPageCall(const QString& script, const QString& failureText) {
    try {
        if (ChromiumMain != nullptr && ChromiumMain->View() != nullptr) {
            ChromiumMain->RunScript(script);
        }
    } catch (const std::exception& error) {
        LogError(QString::fromLatin1(metaObject()->className()) + failureText + ErrorText(error));
    }
}

void TFrmBase::setVisible(bool visible) {
    // show() arrives here too, so a locked application cannot be bypassed by showing a registered
    // window. The flag records the wish for AppLock to fulfil later and limits the log to one
    // entry; hiding passes through at all times.
    if (visible && MyInfo.IsAppLocked && Options().Registered) {
        if (!FAppLockHidden) {
            FAppLockHidden = true;
            LogError(FormClassName() + QStringLiteral(" AppLock : hidden until the unlock"));
        }
        return;
    }
    TFrmSkin::setVisible(visible);
}

// MyInfo.IsAppLocked must be changed before this is called, since it decides the direction and
// setVisible would refuse show() while it is still set. Toast kinds lose the flag at the unlock
// but are not shown again.
void TFrmBase::AppLock() {
    try {
        if (MyInfo.IsAppLocked && !FAppLockHidden) {
            FAppLockHidden = true;
            hide();
        } else if (!MyInfo.IsAppLocked && FAppLockHidden) {
            FAppLockHidden = false;
            if (!IsToastKind(WindowKind())) {
                show();
            }
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("AppLock Error > ") + ErrorText(error));
    }
}

void TFrmBase::SetZoom() {
    try {
        const int percent = ValidZoomPercent(MyInfo.ZoomLevel);
        if (percent != MyInfo.ZoomLevel) {
            MyInfo.ZoomLevel = percent;
        }
        // Set even when the percentage is unchanged, because the browser may have been hosted
        // after the last zoom.
        if (FBrowser && FBrowser->View() != nullptr) {
            FBrowser->SetZoomPercent(percent);
        }
        if (percent == FZoomPercent) {
            return;
        }
        // Relative to the present zoom, not to 100: from 100 to 125 the factor is 1.25 and a width
        // of 800 becomes 1000; back to 100 it is 0.8 and gives 800 again. FZoomPercent must
        // therefore change only after everything is scaled.
        const double factor = double(percent) / FZoomPercent;
        const QSize min = minimumSize();
        // The minimum goes first, otherwise the old, larger one would stop resize from shrinking
        // the window.
        setMinimumSize(int(std::lround(min.width() * factor)),
                       int(std::lround(min.height() * factor)));
        resize(int(std::lround(width() * factor)), int(std::lround(height() * factor)));
        ScaleContents(factor);
        FZoomPercent = percent;
        ApplySkin(true, true);
    } catch (const std::exception& error) {
        LogError(QStringLiteral("SetZoom Error > ") + ErrorText(error));
    }
}

bool TFrmBase::IsMainDirectName(const QString& Name) {
    return Name == u"NEMRIX" || Name == u"app-main:0";
}

void TFrmBase::ChangeOnlyBorderForm(bool On) {
    // Any skinned window except the main one may be switched to the bare border, but switching
    // back needs BorderSwitchable.
    if (!Options().Skinned || IsMainDirectName(DirectName()) ||
        !(On || Options().BorderSwitchable)) {
        return;
    }
    SetOnlyBorder(On);
    RebuildSkin();
    ApplyDefaultColors();
    // Comes after the rebuild, so the panel is fitted to the client area of the new skin.
    OnHitTestGap();
    // The main page is told only about windows that host a browser and have passed
    // DoBeforeShowForm. JsString turns the name into a script literal, so quotes in it cannot
    // break the call.
    if (FBeforeShowDone && BrowserView() != nullptr) {
        RunPageCall(QStringLiteral("window.onChangeOnlyBorderForm(%1, %2, %3);")
                        .arg(JsString(DirectName()), JsBool(OnlyBorder()),
                             JsBool(Options().BorderSwitchable)),
                    QStringLiteral(" ChangeOnlyBorderForm onChangeOnlyBorderForm Error: "));
    }
}

void TFrmBase::ChangeEnabled(bool Enabled) {
    try {
        // Qt disables child widgets along with their parent, so the panel and a hosted view inside
        // it follow.
        setEnabled(Enabled);
    } catch (const std::exception& error) {
        LogError(QStringLiteral("ChangeEnabled Error > ") + ErrorText(error));
    }
}

void TFrmBase::UIPI_MessageFilter(unsigned Message, bool) {
    LogError(QStringLiteral("UIPI_MessageFilter : ") + QString::number(Message) +
             QStringLiteral(" (not supported on this platform)"));
}
