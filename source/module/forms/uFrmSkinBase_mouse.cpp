// The mouse over the skin: what it is over, the cursor it shows there, and moving, sizing,
// maximising, minimising and closing from the caption, its buttons and the edges.

#include "uFrmSkinBase.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include "uFrmShadow.h"
#include "uMButtonImage.h"

namespace {

// The controls are direct children of the window, so geometry() is already in the client
// coordinates that the hit test uses.
std::optional<QRect> VisibleRect(const QWidget* control) {
    if (control == nullptr || control->isHidden()) {
        return std::nullopt;
    }
    return control->geometry();
}

}  // namespace

TSkinHitInput TFrmSkinBase::HitInput() const {
    TSkinHitInput in;
    in.ClientWidth = width();
    in.ClientHeight = height();
    in.OnlyBorder = FOptions.OnlyBorder;
    in.Sizeable = FOptions.Sizeable;
    in.Maximized = isMaximized();
    in.FixedSize = FOptions.FixedSize;
    in.Enabled = isEnabled();
    // Equal limits fix the size: minimum and maximum both 300 x 200 leave nothing to drag. An
    // empty minimum does not count, so 0 x 0 for both is still taken as free.
    const bool fixedByLimits = minimumSize() == maximumSize() && !minimumSize().isEmpty();
    in.SizeFree = !fixedByLimits;
    in.Controls.CaptionLabel = VisibleRect(FCaptionLabel);
    in.Controls.Close = VisibleRect(FCloseButton);
    in.Controls.MaxRestore = VisibleRect(FMaxRestoreButton);
    in.Controls.Minimize = VisibleRect(FMinimizeButton);
    in.Controls.StayOnTop = VisibleRect(FStayOnTopButton);
    in.Controls.MainMenu = VisibleRect(FMainMenuButton);
    in.Controls.TransparencyBar = VisibleRect(FTransparencyBar);
    in.Controls.TransparencyGrip = VisibleRect(FTransparencyGrip);
    return in;
}

// Gives no hit until ApplySkinReal has finished once, so a press before then is handled as on a
// plain widget.
std::optional<TSkinHit> TFrmSkinBase::HitTest(QPoint pos) const {
    if (!FSkinEnabled || !FSkinBuilt) {
        return std::nullopt;
    }
    return SkinHitTest(HitInput(), pos);
}

QRect TFrmSkinBase::SkinClientArea() const {
    return FSkinEnabled ? SkinClientRect(width(), height(), FOptions.OnlyBorder) : rect();
}

TMButtonImage* TFrmSkinBase::CaptionButton(TSkinHit hit) const {
    switch (hit) {
        case TSkinHit::Close:
            return FCloseButton;
        case TSkinHit::Maximize:
        case TSkinHit::Restore:
            return FMaxRestoreButton;
        case TSkinHit::Minimize:
            return FMinimizeButton;
        default:
            return nullptr;
    }
}

// Shared by the caption buttons and the double click. Maximize tests FixedSize here as well,
// because hiding the button does not stop other callers; Close goes through the virtual
// CloseButtonClick, so a descendant can replace it.
void TFrmSkinBase::SystemButtonAction(TSkinHit hit) {
    switch (hit) {
        case TSkinHit::Minimize:
            showMinimized();
            break;
        case TSkinHit::Maximize:
            if (!FOptions.FixedSize) {
                showMaximized();
            }
            break;
        case TSkinHit::Restore:
            showNormal();
            break;
        case TSkinHit::Close:
            CloseButtonClick();
            break;
        default:
            break;
    }
}

void TFrmSkinBase::CaptionMouseDown(Qt::MouseButton Button, QPoint) {
    // startSystemMove hands the drag over to the window system and returns false where the
    // platform cannot do it. UserSizeMoveStarted is thus called only for a move that has really
    // begun.
    if (Button == Qt::LeftButton && windowHandle() != nullptr &&
        windowHandle()->startSystemMove()) {
        UserSizeMoveStarted();
    }
}

// WA_DeleteOnClose is off, so the form object outlives the close and can be shown again.
void TFrmSkinBase::CloseButtonClick() {
    close();
}

void TFrmSkinBase::mousePressEvent(QMouseEvent* event) {
    const auto hit = HitTest(event->position().toPoint());
    if (!hit || event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    QWindow* window = windowHandle();
    // A sizing hit without a native window falls through to the default handling, as it is not a
    // caption hit either.
    if (IsSizingHit(*hit) && window != nullptr) {
        if (window->startSystemResize(EdgesOfHit(*hit))) {
            UserSizeMoveStarted();
        }
    } else if (*hit == TSkinHit::Caption) {
        CaptionMouseDown(event->button(), event->position().toPoint());
    } else {
        QWidget::mousePressEvent(event);
    }
}

void TFrmSkinBase::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto hit = HitTest(event->position().toPoint());
    // The button's visibility carries the rule from BuildSkinControls, so a double click maximises
    // only where ShowMaximize and Sizeable are set and FixedSize is not.
    const bool canMaximize = FMaxRestoreButton != nullptr && !FMaxRestoreButton->isHidden();
    if (hit == TSkinHit::Caption && event->button() == Qt::LeftButton && canMaximize) {
        SystemButtonAction(isMaximized() ? TSkinHit::Restore : TSkinHit::Maximize);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TFrmSkinBase::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (!isEnabled()) {
        return;
    }
    const auto hit = HitTest(event->position().toPoint());
    // The arrow is set back explicitly when there is no hit; otherwise a sizing cursor would
    // remain after the mouse leaves the edge.
    setCursor(hit ? CursorOfHit(*hit) : Qt::ArrowCursor);
    if (hit && IsSizingHit(*hit) && FShadow != nullptr) {
        FShadow->ShowShadow(true);
    }
}
