// Translucency: the caption's transparency grip, its stored value and the window's opacity.

#include "uFrmSkinBase.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>

#include "DesktopCompositor.h"
#include "uGlobal.h"
#include "uMButtonImage.h"
#include "uRegInfo.h"
#include "uWindowRules.h"

// Worked out once, at the first call, and kept: a compositor started later is not noticed. On
// platforms other than xcb the display is not asked and the answer is false.
bool TFrmSkinBase::CompositorPresent() {
    static const bool present =
        QGuiApplication::platformName() == u"xcb" && platform::display::compositorRunning();
    return present;
}

void TFrmSkinBase::ApplyAlpha(int alpha) {
    static bool told = false;
    if (alpha < 255 && !CompositorPresent() && !told) {
        told = true;
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("SetWindowAlpha: no compositing window manager, window "
                                      "translucency has no effect"));
    }
    setWindowOpacity(alpha / 255.0);
}

// The value is clamped first, because the layout places the grip from FTransparency and the same
// value is stored.
void TFrmSkinBase::SetTransparency(int Value) {
    FTransparency = ClampTransparency(Value);
    LayoutSkinControls();
    ApplyAlpha(RestoredTransparencyAlpha(FTransparency));
    TRegInfo::SetFormTransparent(this, FOptions.FormKeyName, FTransparency, FOptions.DirectName);
}

bool TFrmSkinBase::eventFilter(QObject* watched, QEvent* event) {
    // DeleteAndClear removes the bar before the grip, so events during the grip's own deletion
    // find a null bar and pass through.
    if (watched != FTransparencyGrip || FTransparencyBar == nullptr) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                FGripDragging = true;
                FGripDragX = int(mouse->globalPosition().x());
            }
            break;
        case QEvent::MouseMove:
            if (FGripDragging) {
                const int x = int(mouse->globalPosition().x());
                const int half = FTransparencyGrip->width() / 2;
                const int barLeft = FTransparencyBar->x();
                const int start = barLeft - half;
                // Global positions are used because the grip moves under the mouse. With the bar
                // at 100, 50 wide, and a grip 10 wide, start is 95 and left stays within 95 to
                // 145: from 120, a move of 30 gives 150, cut to 145.
                const int left = std::clamp(FTransparencyGrip->x() + x - FGripDragX, start,
                                            start + FTransparencyBar->width());
                FGripDragX = x;
                FTransparencyGrip->move(left, FTransparencyGrip->y());
                FTransparency = TransparencyValueAt(barLeft, FTransparencyBar->width(), half, left);
                ApplyAlpha(DraggedTransparencyAlpha(FTransparency));
            }
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton && FGripDragging) {
                FGripDragging = false;
                // Stored once at the release rather than at each move of the drag.
                TRegInfo::SetFormTransparent(this, FOptions.FormKeyName, FTransparency,
                                             FOptions.DirectName);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
