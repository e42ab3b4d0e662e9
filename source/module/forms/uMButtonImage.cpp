/*
 * An image widget that turns mouse events into a choice among three pictures and into press and
 * click signals. A strip is cut into its states while the mouse effect is on; the handlers then
 * pick a state and hand it to ShowImage, which sizes the widget and schedules the paint. The
 * handlers change the look only in the automatic type, while a fixed type holds its own look. One
 * file-wide pointer records which button the hover follows, so a new button taking over resets the
 * old one.
 */
#include "uMButtonImage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Shared by all the buttons. A QPointer turns null when its button is destroyed, so a deleted
// button leaves no dangling pointer here.
QPointer<TMButtonImage> Tracked;

}  // namespace

// A null strip gives three null images. Pixels left over by the division belong to no state: a
// vertical strip 14 wide and 44 high gives three 14x14 states and leaves its last two rows unused.
TButtonStates CutButtonStrip(const QImage& strip, TMouseDirection direction) {
    if (strip.isNull()) {
        return {};
    }
    const bool horizontal = direction == TMouseDirection::mdHorizontal;
    const int w = horizontal ? strip.width() / 3 : strip.width();
    const int h = horizontal ? strip.height() : strip.height() / 3;
    auto state = [&](int index) {
        return horizontal ? strip.copy(index * w, 0, w, h) : strip.copy(0, index * h, w, h);
    };
    return {state(0), state(1), state(2)};
}

TMButtonImage::TMButtonImage(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a mouse button is held, and mouseMoveEvent could
    // neither show the Over look nor call Track on a plain hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

TMButtonImage::~TMButtonImage() = default;

TMButtonImage* TMButtonImage::TrackedButton() {
    return Tracked.data();
}

void TMButtonImage::SetPicture(const QImage& strip) {
    FStrip = strip;
    if (FMouseEffect) {
        // The states are cut only while the effect is on; SetMouseEffect cuts them from FStrip
        // when it is switched on later.
        FStates = CutButtonStrip(FStrip, FDirection);
        ShowTypeState();
    } else {
        ShowImage(FStrip);
    }
}

void TMButtonImage::SetMouseEffect(bool value) {
    if (value == FMouseEffect) {
        return;
    }
    FMouseEffect = value;
    if (value) {
        FStates = CutButtonStrip(FStrip, FDirection);
        ShowTypeState();
    } else {
        ShowImage(FStrip);
    }
}

void TMButtonImage::SetMouseEffectType(TMouseType value) {
    FType = value;
    if (FMouseEffect) {
        ShowTypeState();
    }
}

void TMButtonImage::SetMouseEffectDirection(TMouseDirection value) {
    if (value == FDirection) {
        return;
    }
    FDirection = value;
    if (FMouseEffect) {
        FStates = CutButtonStrip(FStrip, FDirection);
        ShowTypeState();
    }
}

void TMButtonImage::ShowTypeState() {
    switch (FType) {
        case TMouseType::mtMouseOver:
            ShowImage(FStates.Over);
            break;
        case TMouseType::mtMouseDown:
            ShowImage(FStates.Down);
            break;
        // The automatic type lands here too, so it starts from Normal and changes with the next
        // mouse event.
        default:
            ShowImage(FStates.Normal);
    }
}

void TMButtonImage::ShowImage(const QImage& image) {
    FShown = image;
    // A null image keeps the previous size and paints nothing, so the layout does not collapse.
    if (!image.isNull()) {
        setFixedSize(image.size());
    }
    update();
}

void TMButtonImage::paintEvent(QPaintEvent*) {
    if (!FShown.isNull()) {
        QPainter(this).drawImage(0, 0, FShown);
    }
}

bool TMButtonImage::FollowsMouse() const {
    return FMouseEffect && FType == TMouseType::mtAuto;
}

void TMButtonImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons go to QWidget, which ignores the event so that the parent can have it; a
        // left press is kept here.
        return QWidget::mousePressEvent(event);
    }
    FLeftDown = true;
    if (FollowsMouse()) {
        ShowImage(FStates.Down);
    }
    emit Pressed();
}

void TMButtonImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mouseReleaseEvent(event);
    }
    // Read before the flag is cleared: a release counts as a click only if the press began here,
    // and Leave may have cancelled that press meanwhile.
    const bool wasDown = FLeftDown;
    FLeftDown = false;
    // Normal, not Over, even with the cursor still on the button.
    if (FollowsMouse()) {
        ShowImage(FStates.Normal);
    }
    if (wasDown && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

void TMButtonImage::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    Track();
    // FLeftDown keeps the Down look while the button is held. After a release has shown Normal,
    // the next move brings Over back.
    if (FollowsMouse() && !FLeftDown && FMouseInside) {
        ShowImage(FStates.Over);
    }
}

// The mouse enters: the Over look shows even while another program is active; only the hover
// tracking waits for an active window.
void TMButtonImage::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    FLeftDown = false;
    if (FollowsMouse()) {
        ShowImage(FStates.Over);
    }
    Track();
    emit MouseEnter();
}

// This button under the mouse becomes the tracked one, the previous one being left; a button of
// an application without an active window is not tracked.
void TMButtonImage::Track() {
    if (Tracked == this) {
        return;
    }
    if (Tracked) {
        // Leave also empties Tracked, so if the active-window test below returns early, no button
        // stays tracked.
        Tracked->Leave();
    }
    if (QApplication::activeWindow() == nullptr) {
        return;
    }
    Tracked = this;
    if (isEnabled() && !FMouseInside) {
        FMouseInside = true;
        update();
    }
}

void TMButtonImage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    Leave();
    emit MouseLeave();
}

// Reached when the mouse leaves, when another button takes over the tracking and when this one is
// disabled. It also drops a pending press, so a later release emits no Clicked.
void TMButtonImage::Leave() {
    FLeftDown = false;
    FMouseInside = false;
    if (FollowsMouse()) {
        ShowImage(FStates.Normal);
    }
    // Only its own entry is cleared; a late leave must not erase another button that is already
    // tracked.
    if (Tracked == this) {
        Tracked = nullptr;
    }
    update();
}

void TMButtonImage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A disabled widget gets no more mouse input, so the hover and press state has to be reset at
    // this moment.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        Leave();
    }
}
