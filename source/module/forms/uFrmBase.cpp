#include "uFrmBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <exception>

#include "JsString.h"
#include "uCommon_window.h"
#include "uFrmFoo.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uSoundInfo.h"

namespace {

constexpr int ShowDelayMs = 100;
constexpr int ActiveWindowDelayMs = 100;
constexpr int DragGuardMs = 1500;
constexpr int SizeMoveSettleMs = 300;

THostedBrowser* ChromiumMain = nullptr;

QString ErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

bool IsToastKind(int kind) {
    return kind == WindowKindAlarm || kind == WindowKindAlarmNotice;
}

}  // namespace

void TFrmBase::SetChromiumMain(THostedBrowser* browser) {
    ChromiumMain = browser;
}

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
    SetSkin(options.Skinned, options.FormKeyName, options.DirectName);
    InitBaseState();
    if (!options.Caption.isEmpty()) {
        SetSkinCaption(options.Caption);
    }
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] {
        QMetaObject::invokeMethod(this, &TFrmBase::EnsureOnScreen, Qt::QueuedConnection);
    });
}

TFrmBase::~TFrmBase() {
    Registry().removeAll(this);
    if (FBrowser && FBrowser->View() != nullptr && FBrowser->View()->parent() != nullptr) {
        // The browser host destroys the browser; the window only lets go of it.
        FBrowser->View()->setParent(nullptr);
        FBrowser->View()->hide();
    }
    FBrowser.reset();
    if (Options().OwnerModal && Options().Skinned) {
        NotifyShadowEnabled(qobject_cast<TFrmSkinBase*>(FOwnerMainForm.data()), true);
    }
}

void TFrmBase::LogError(const QString& text) const {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void TFrmBase::InitBaseTimers() {
    for (QTimer* timer : {&FTimerShow, &FTimerActiveWindow, &FTimerDragGuard, &FTimerSizeMove}) {
        timer->setSingleShot(true);
    }
    FTimerShow.setInterval(ShowDelayMs);
    FTimerActiveWindow.setInterval(ActiveWindowDelayMs);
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
        FPreviousActiveWindow = QApplication::activeWindow();
    }
    TFrmFoo::Instance().CancelActivateWindow();
}

void TFrmBase::InitBaseState() {
    FZoomPercent = 100;
    FInitialised = true;
    if (Options().Registered) {
        Registry().append(this);
    }
    if (Options().OwnerModal && Options().Skinned) {
        NotifyShadowEnabled(qobject_cast<TFrmSkinBase*>(FOwnerMainForm.data()), false);
    }
}

void TFrmBase::HostBrowser(std::unique_ptr<THostedBrowser> browser, bool hasOpener) {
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
    if (!FOwnPanelLayout) {
        FPanelBase->setGeometry(SkinClientArea());
    }
    const QColor inner = SchemeColors()[BorderInnerColor];
    const bool headerShown = Options().Skinned && SchemeColors()[CaptionBgColor] != inner;
    FHeaderLine->setGeometry(0, 0, FPanelBase->width(), headerShown ? 1 : 0);
    FHeaderLine->setVisible(headerShown);
    QPalette palette = FHeaderLine->palette();
    palette.setColor(QPalette::Window, inner);
    FHeaderLine->setPalette(palette);
    if (QWidget* view = BrowserView()) {
        const int top = FHeaderLine->isVisible() ? FHeaderLine->height() : 0;
        view->setGeometry(0, top, FPanelBase->width(), FPanelBase->height() - top);
    }
}

void TFrmBase::DoSkinResize() {
    OnHitTestGap();
}

void TFrmBase::resizeEvent(QResizeEvent* event) {
    TFrmSkin::resizeEvent(event);
    if (FClosing) {
        return;
    }
    OnHitTestGap();
    if (FShown) {
        FSized = true;
        FTimerSizeMove.start();
    }
}

void TFrmBase::moveEvent(QMoveEvent* event) {
    TFrmSkin::moveEvent(event);
    if (!FClosing && FShown) {
        FMoved = true;
        FTimerSizeMove.start();
    }
}

void TFrmBase::SetupFormBounds(bool ApplyZoom) {
    const WindowOptions& o = Options();
    const QRect workArea = TCommonClass::GetMonitorWorkArea(this);
    bool maximizedRestored = false;
    TBoundsInput in;
    in.WorkArea = workArea;
    if (!o.PlaceWindow) {
        in.Width = o.Width;
        in.Height = o.Height;
    } else if (o.KeepPosition && o.Width > 0 && o.Height > 0) {
        bool found = false;
        int width = 0, height = 0;
        TRegInfo::GetFormPosition(this, o.FormKeyName, o.DirectName, o.Width, o.Height, found,
                                  width, height);
        FPositionRestored = found;
        maximizedRestored = isMaximized() || (windowState() & Qt::WindowMaximized);
        in.Restored = true;
    } else {
        in.Width = o.Width;
        in.Height = o.Height;
        in.Place = true;
    }
    in.Current = geometry();
    if (ApplyZoom) {
        SetZoom();
    }
    if (!maximizedRestored) {
        if (in.Restored) {
            in.Current = geometry();
        }
        const TBoundsResult fitted = FitWindowBounds(in);
        if (fitted.SizeCorrected) {
            LogError(QStringLiteral("SetupFormBounds: size %1 x %2 of %3 corrected to %4 x %5")
                         .arg(o.Width)
                         .arg(o.Height)
                         .arg(o.FormKeyName)
                         .arg(fitted.Geometry.width())
                         .arg(fitted.Geometry.height()));
        }
        setGeometry(fitted.Geometry);
    }
    const int minWidth = std::min(o.MinWidth * FZoomPercent / 100, workArea.width());
    const int minHeight = std::min(o.MinHeight * FZoomPercent / 100, workArea.height());
    if (o.MinWidth > 0 || o.MinHeight > 0) {
        setMinimumSize(std::max(0, minWidth), std::max(0, minHeight));
        NotifyShadowConstraints();
    }
    OnHitTestGap();
    Cascade();
    TFrmSkin::SetupFormBounds(ApplyZoom);
}

void TFrmBase::Cascade() {
    if (!Options().Cascade) {
        return;
    }
    QList<TCascadeCandidate> others;
    const auto forms = OpenForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        TFrmBase* other = *it;
        TCascadeCandidate c;
        c.SameClass = other->FormClassName() == FormClassName();
        c.IsSelf = other == this;
        c.Maximized = other->isMaximized();
        c.MovedOrRestored = other->FMoved || other->FPositionRestored;
        c.Geometry = other->geometry();
        c.WorkArea = TCommonClass::GetMonitorWorkArea(other);
        others.append(c);
    }
    if (const auto rect = CascadeRect(FormKeyName(), FPositionRestored, geometry(), others)) {
        setGeometry(*rect);
    }
}

void TFrmBase::DoShowFormStart(bool) {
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
        FShown = true;
    } catch (const std::exception& error) {
        LogError(QStringLiteral("DoShowForm Error > ") + ErrorText(error));
    }
}

void TFrmBase::DoShow() {
    TFrmSkin::DoShow();
}

bool TFrmBase::CountsActive() const {
    if (isMinimized() || !isVisible()) {
        return false;
    }
    const QWidget* active = QApplication::activeWindow();
    return active == this || IsActive();
}

void TFrmBase::ActiveChanged(bool Active) {
    const int kind = WindowKind();
    if (kind == WindowKindContextMenu || IsToastKind(kind) || !FInitialised || FClosing) {
        TFrmSkin::ActiveChanged(Active);
        return;
    }
    SetActiveFlag(Active);
    ApplyFlashAction(FFlash.ActiveChanged(Active, QApplication::activeWindow() == this));
    FTimerFlash.setInterval(FFlash.Interval);
    if (!FFlash.Running) {
        FTimerFlash.stop();
    }
    RecolourCaption();
    if (FBeforeShowDone) {
        FTimerActiveWindow.start();
    }
    TFrmSkin::ActiveChanged(Active);
}

void TFrmBase::RunPageCall(const QString& script, const QString& failureText) {
    try {
        if (ChromiumMain != nullptr && ChromiumMain->View() != nullptr) {
            ChromiumMain->RunScript(script);
        }
    } catch (const std::exception& error) {
        LogError(QString::fromLatin1(metaObject()->className()) + failureText + ErrorText(error));
    }
}

void TFrmBase::DoActiveWindow() {
    FTimerActiveWindow.stop();
    if (FClosing || IsToastKind(WindowKind())) {
        return;
    }
    if (IsActive() && BrowserView() != nullptr) {
        BrowserView()->setFocus();
    }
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
        return true;
    }
    return TFrmSkin::focusNextPrevChild(next);
}

void TFrmBase::CloseButtonClick() {
    if (FHasOpener && FBrowser && FBrowser->View() != nullptr) {
        FBrowser->RequestClose();
    } else {
        close();
    }
}

void TFrmBase::closeEvent(QCloseEvent* event) {
    TFrmSkin::closeEvent(event);
    if (event->isAccepted()) {
        DoClose();
    }
}

void TFrmBase::SavePositionIfKept() {
    const WindowOptions& o = Options();
    if (FInitialised && o.KeepPosition && o.Width > 0 && o.Height > 0 && (FMoved || FSized)) {
        TRegInfo::SetFormPosition(this, o.FormKeyName, o.DirectName);
    }
}

void TFrmBase::SaveFormPositionAfter() {
    if (FClosing || WindowKind() == WindowKindContextMenu || !FInitialised) {
        return;
    }
    SavePositionIfKept();
}

void TFrmBase::DoClose() {
    if (FClosing) {
        return;
    }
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
            TFrmFoo::Instance().ActivateWindowLater(target->window());
        }
    } catch (const std::exception& error) {
        LogError(QString::fromLatin1(metaObject()->className()) + QStringLiteral(".DoClose: ") +
                 ErrorText(error));
    }
}

void TFrmBase::ApplyFlashAction(const TFlashSchedule::TAction& action) {
    if (action.Flash) {
        QApplication::alert(this, 0);
    }
    if (action.PlaySound) {
        PlayNotifySound();
    }
    if (action.BringToForeground) {
        TCommonClass::BringFormToFront(this);
    }
}

void TFrmBase::FlashAction(bool On) {
    try {
        const bool foreground = QApplication::activeWindow() == this;
        const auto action = On ? FFlash.Start(CountsActive(), foreground) : FFlash.Off(foreground);
        ApplyFlashAction(action);
        if (FFlash.Running) {
            FTimerFlash.start(FFlash.Interval);
        } else {
            FTimerFlash.stop();
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("FlashAction Error > ") + ErrorText(error) + QStringLiteral(" - ") +
                 (On ? QStringLiteral("True") : QStringLiteral("False")));
    }
}

void TFrmBase::StopFlashAction(const QString&) {
    ApplyFlashAction(FFlash.Stop(QApplication::activeWindow() == this));
    FTimerFlash.stop();
}

void TFrmBase::OnTimerFlash() {
    try {
        ApplyFlashAction(FFlash.Tick(CountsActive(), QApplication::activeWindow() == this));
        if (FFlash.Running) {
            FTimerFlash.setInterval(FFlash.Interval);
        } else {
            FTimerFlash.stop();
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("OnTimerFlashTimer Error > ") + ErrorText(error));
    }
}

void TFrmBase::PlayNotifySound() {
    try {
        if (MyInfo.IsAppLocked) {
            return;
        }
        if (!FNotifySoundDecided) {
            FNotifySoundDecided = true;
            if (Options().Minimized || !Options().Activate) {
                return;
            }
        }
        if (MyInfo.UseNotify && (MyInfo.NotifyType == 0 || MyInfo.NotifyType == 2)) {
            SoundInfo.Play(SoundInfo.NotiSound);
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("PlayNotifySound Error > ") + ErrorText(error));
    }
}

void TFrmBase::PlayShakeSound() {
    try {
        if (!MyInfo.IsAppLocked) {
            SoundInfo.Play(SoundInfo.ShakeSound);
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("PlayShakeSound Error > ") + ErrorText(error));
    }
}

void TFrmBase::StartShake(TFrmBase* Window, bool WithSound) {
    if (Window == nullptr || MyInfo.IsAppLocked || !Window->isVisible() || Window->Shaking()) {
        return;
    }
    TCommonClass::RefreshZOrder(Window);
    Window->FShakeStart = Window->pos();
    Window->FShakeStep = 0;
    Window->FShakeWithSound = WithSound;
    Window->FTimerShake.start();
}

void TFrmBase::OnTimerShake() {
    if (FShakeStep == 0 && FShakeWithSound) {
        PlayShakeSound();
    }
    if (FShakeStep >= ShakeSteps) {
        FTimerShake.stop();
        move(FShakeStart);
        return;
    }
    move(FShakeStart + ShakeOffset(FShakeStep));
    ++FShakeStep;
}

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
        if (FBrowser && FBrowser->View() != nullptr) {
            FBrowser->SetZoomPercent(percent);
        }
        if (percent == FZoomPercent) {
            return;
        }
        const double factor = double(percent) / FZoomPercent;
        const QSize min = minimumSize();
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
    if (!Options().Skinned || IsMainDirectName(DirectName()) ||
        !(On || Options().BorderSwitchable)) {
        return;
    }
    SetOnlyBorder(On);
    RebuildSkin();
    ApplyDefaultColors();
    OnHitTestGap();
    if (FBeforeShowDone && BrowserView() != nullptr) {
        RunPageCall(QStringLiteral("window.onChangeOnlyBorderForm(%1, %2, %3);")
                        .arg(JsString(DirectName()), JsBool(OnlyBorder()),
                             JsBool(Options().BorderSwitchable)),
                    QStringLiteral(" ChangeOnlyBorderForm onChangeOnlyBorderForm Error: "));
    }
}

void TFrmBase::ChangeEnabled(bool Enabled) {
    try {
        setEnabled(Enabled);
    } catch (const std::exception& error) {
        LogError(QStringLiteral("ChangeEnabled Error > ") + ErrorText(error));
    }
}

// A screen went away: a window left outside every screen comes back onto the nearest one.
void TFrmBase::EnsureOnScreen() {
    if (FClosing || TCommonClass::IsRectOnScreen(frameGeometry()) || isMaximized()) {
        return;
    }
    const QRect area = TCommonClass::GetMonitorWorkArea(this);
    TBoundsInput in;
    in.Current = geometry();
    in.WorkArea = area;
    setGeometry(FitWindowBounds(in).Geometry);
    LogError(QString::fromLatin1(metaObject()->className()) +
             QStringLiteral(" EnsureOnScreen: moved back onto a screen"));
}

void TFrmBase::UIPI_MessageFilter(unsigned Message, bool) {
    LogError(QStringLiteral("UIPI_MessageFilter : ") + QString::number(Message) +
             QStringLiteral(" (not supported on this platform)"));
}
