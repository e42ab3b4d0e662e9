/*
 * Keeps an almost invisible band window around an owner window, so that the user can resize the
 * owner by dragging the band. Control runs both ways: a change of the owner moves the band through
 * FollowOwner, and a dragged band resizes the owner through SizeOwnerToBand. FFollowing keeps one
 * direction from setting off the other, and FDragging lets band changes reach the owner only
 * during a drag. The band has no Qt parent and can outlive its owner, so the guarded owner pointer
 * is tested before use.
 */
#include "uFrmShadow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include "DesktopCompositor.h"
#include "uFrmSkinBase.h"
#include "uShadowGeometry.h"

namespace {

bool forcedForTests = false;
constexpr int ShowLiftMs = 500;

}  // namespace

bool TFrmShadow::Supported() {
    // The compositor is looked for once per process, at the first call, and a later change goes
    // unnoticed. The test switch is read at every call.
    static const bool compositor =
        QGuiApplication::platformName() == u"xcb" && platform::display::compositorRunning();
    return forcedForTests || compositor;
}

void TFrmShadow::SetForcedForTests(bool forced) {
    forcedForTests = forced;
}

TFrmShadow::TFrmShadow(TFrmSkinBase* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FOwner(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    // One part in 255 is the lowest opacity above zero in 8 bits, so the grey fill is all but
    // invisible.
    setWindowOpacity(1.0 / 255.0);
    resize(0, 0);
    FTimerShow.setSingleShot(true);
    FTimerShow.setInterval(ShowLiftMs);
    connect(&FTimerShow, &QTimer::timeout, this, &TFrmShadow::LiftIfOwnerActive);
}

TFrmShadow::~TFrmShadow() = default;

bool TFrmShadow::OwnerLinked() const {
    return !FOwner.isNull();
}

void TFrmShadow::FollowOwner() {
    if (!OwnerLinked()) {
        return;
    }
    if (FOwner->isMaximized() || FOwner->isMinimized() || FOwner->isFullScreen()) {
        hide();
        return;
    }
    // The owner's minimum size is taken once here, at the first follow; later changes of its
    // limits come through TakeConstraints.
    if (!FConstraintsTaken) {
        FConstraintsTaken = true;
        setMinimumSize(ShadowBandLimit(FOwner->minimumWidth()),
                       ShadowBandLimit(FOwner->minimumHeight()));
    }
    // setGeometry can deliver resize and move events before it returns. The flag makes
    // SizeOwnerToBand ignore them, so the band does not push its rectangle back onto the owner.
    FFollowing = true;
    setGeometry(ShadowBandRect(FOwner->geometry()));
    setMask(ShadowBandRegion(FOwner->size()));
    FFollowing = false;
}

void TFrmShadow::ShowShadow(bool Follow) {
    if (!OwnerLinked() || !FOwner->isVisible()) {
        return;
    }
    if (Follow) {
        FollowOwner();
    }
    // FollowOwner may just have hidden the band for such an owner, and show() would bring it back.
    if (FOwner->isMaximized() || FOwner->isMinimized()) {
        return;
    }
    show();
    // Each showing restarts the wait, so LiftIfOwnerActive runs once, 500 ms after the last one.
    FTimerShow.start();
}

void TFrmShadow::HideShadow() {
    if (OwnerLinked()) {
        hide();
    }
}

void TFrmShadow::OwnerActivated(bool Active) {
    if (OwnerLinked() && FOwner->isVisible() && Active) {
        ShowShadow(false);
    }
    setWindowOpacity(1.0 / 255.0);
}

void TFrmShadow::OwnerGeometryChanged() {
    // The FFollowing test drops the changes that SizeOwnerToBand itself makes to the owner.
    if (!OwnerLinked() || !FOwner->isVisible() || FFollowing) {
        return;
    }
    if (FOwner->isMaximized() || FOwner->isMinimized()) {
        hide();
    } else if (isVisible()) {
        FollowOwner();
    } else {
        ShowShadow(true);
    }
}

void TFrmShadow::TakeConstraints() {
    if (!OwnerLinked()) {
        return;
    }
    setMinimumSize(ShadowBandLimit(FOwner->minimumWidth()),
                   ShadowBandLimit(FOwner->minimumHeight()));
    const QSize max = FOwner->maximumSize();
    setMaximumSize(
        max.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : ShadowBandLimit(max.width()),
        max.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : ShadowBandLimit(max.height()));
    FConstraintsTaken = true;
    FollowOwner();
}

// Above other normal windows while the owner is the active one.
void TFrmShadow::LiftIfOwnerActive() {
    if (OwnerLinked() && isVisible() && FOwner->isVisible() && FOwner->isActiveWindow()) {
        // The order matters: the owner is raised second and ends up above its band.
        raise();
        FOwner->raise();
    }
}

void TFrmShadow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0xc0, 0xc0, 0xc0));
}

std::optional<TSkinHit> TFrmShadow::HitTest(QPoint pos) const {
    if (!OwnerLinked()) {
        return std::nullopt;
    }
    TShadowHitInput in;
    in.OwnerSize = FOwner->size();
    in.OwnerEnabled = FOwner->isEnabled();
    in.OwnerSizeable = FOwner->Options().Sizeable;
    in.OwnerFixedSize = FOwner->Options().FixedSize;
    in.BandEnabled = isEnabled();
    // Equal limits mean a fixed size: 400 x 300 as both minimum and maximum gives false. A minimum
    // with a zero side counts as no limit and gives true.
    in.SizeFree = !(minimumSize() == maximumSize() && !minimumSize().isEmpty());
    return ShadowHitTest(in, pos);
}

void TFrmShadow::mousePressEvent(QMouseEvent* event) {
    if (!OwnerLinked() || event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    const auto hit = HitTest(event->position().toPoint());
    if (hit && windowHandle() != nullptr) {
        // False when the platform cannot start a system resize; FDragging then stays false and the
        // owner keeps its size.
        FDragging = windowHandle()->startSystemResize(EdgesOfHit(*hit));
        if (FDragging) {
            // Marks the coming change as the user's own. In TFrmBase this is what lets the window
            // take its activation back once the size has settled.
            FOwner->UserSizeMoveStarted();
        }
    }
}

// The window manager's sizing loop has the pointer while the user drags; the next plain move
// over the band means it has ended. Over an edge the band shows its sizing cursor.
void TFrmShadow::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton) {
        FDragging = false;
        const auto hit = HitTest(event->position().toPoint());
        setCursor(hit ? CursorOfHit(*hit) : Qt::ArrowCursor);
    }
}

void TFrmShadow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SizeOwnerToBand();
}

void TFrmShadow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    SizeOwnerToBand();
}

// The band was dragged: the owner takes the band's rectangle less the band.
void TFrmShadow::SizeOwnerToBand() {
    if (!OwnerLinked() || FFollowing || !FDragging || !isVisible()) {
        return;
    }
    const QRect target = OwnerRectFromBand(geometry());
    // A band dragged too small would leave the owner no width or height, so such a rectangle is
    // ignored, as is one that changes nothing.
    if (target != FOwner->geometry() && target.width() > 0 && target.height() > 0) {
        FFollowing = true;
        FOwner->setGeometry(target);
        // The band has a new size, so its mask is cut again; FollowOwner does not do it while
        // FFollowing is set.
        setMask(ShadowBandRegion(target.size()));
        FFollowing = false;
    }
}

void TFrmShadow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && OwnerLinked()) {
        // The owner gets a fresh Escape without modifiers, so Shift+Escape arrives as plain
        // Escape.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(FOwner, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmShadow::DragBandTo(const QRect& band) {
    FDragging = true;
    setGeometry(band);
    // The events from setGeometry may already have resized the owner, and then this call finds
    // nothing left to change. A hidden band leaves the owner as it is.
    SizeOwnerToBand();
    FDragging = false;
}
