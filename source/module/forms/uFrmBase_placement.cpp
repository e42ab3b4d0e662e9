// Where a window goes: its bounds on showing, the cascade, keeping its position and coming back
// onto a screen.

#include "uFrmBase.h"

#include "uCommon_window.h"
#include "uRegInfo.h"

#include <utility>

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

void TFrmBase::SavePositionIfKept() {
    const WindowOptions& o = Options();
    if (FInitialised && o.KeepPosition && o.Width > 0 && o.Height > 0 && (FMoved || FSized)) {
        TRegInfo::SetFormPosition(this, o.FormKeyName, o.DirectName);
    }
}

// The wait starts with the press too, so a press that moves nothing does not leave the mark
// for a later move the program makes.
void TFrmBase::UserSizeMoveStarted() {
    FUserSizeMove = true;
    FTimerSizeMove.start();
}

// The move or size has settled (no change for the size/move interval).
void TFrmBase::SaveFormPositionAfter() {
    if (FClosing || WindowKind() == WindowKindContextMenu || !FInitialised) {
        return;
    }
    SavePositionIfKept();
    if (std::exchange(FUserSizeMove, false)) {
        ReactivateAfterSizeMove();
    }
}

// After the user let go, the window takes the activation back and its page the keyboard focus
// (the window manager's move or size loop may have taken them), and the main page hears of it.
// Moves the program makes (shaking, zoom, placing) re-activate nothing.
void TFrmBase::ReactivateAfterSizeMove() {
    if (BrowserView() == nullptr || !Options().Activate || !FShown || !FBrowserGotFocus) {
        return;
    }
    activateWindow();
    FTimerActiveWindow.start();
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
