// The window's own events: placing, showing, hiding, activation, moves and size or state changes
// lay the skin out again and reach the shadow.

#include "uFrmSkinBase.h"

#include <QEvent>
#include <QPointer>
#include <QShowEvent>

#include "uFrmShadow.h"

// Creates the band at most once, and only for a window the user may size on a display that
// supports it. Elsewhere FShadow stays null, which is why its users test it first.
void TFrmSkinBase::SetupFormBounds(bool) {
    if (FSkinEnabled && FOptions.Sizeable && !FOptions.FixedSize && FShadow == nullptr &&
        TFrmShadow::Supported()) {
        FShadow = new TFrmShadow(this);
    }
}

// Queued, so the shadow reacts after the activation event has been handled. The lambda carries the
// Active of its own event, and the QPointer covers a shadow deleted in the meantime.
void TFrmSkinBase::ActiveChanged(bool Active) {
    if (FSkinEnabled && FShadow != nullptr) {
        QPointer<TFrmShadow> shadow = FShadow;
        QMetaObject::invokeMethod(
            FShadow,
            [shadow, Active] {
                if (shadow)
                    shadow->OwnerActivated(Active);
            },
            Qt::QueuedConnection);
    }
}

void TFrmSkinBase::DoShow() {
    if (FSkinEnabled && FShadow != nullptr) {
        QMetaObject::invokeMethod(FShadow, &TFrmShadow::OwnerShown, Qt::QueuedConnection);
    }
}

// Queued like DoShow and to the same object, so a hide followed by a show reaches the shadow in
// that order.
void TFrmSkinBase::DoHide() {
    if (FSkinEnabled && FShadow != nullptr) {
        QMetaObject::invokeMethod(FShadow, &TFrmShadow::HideShadow, Qt::QueuedConnection);
    }
}

void TFrmSkinBase::NotifyShadowEnabled(TFrmSkinBase* Form, bool Enabled) {
    if (Form != nullptr && Form->FShadow != nullptr) {
        QPointer<TFrmShadow> shadow = Form->FShadow;
        QMetaObject::invokeMethod(
            shadow,
            [shadow, Enabled] {
                if (shadow)
                    shadow->setEnabled(Enabled);
            },
            Qt::QueuedConnection);
    }
}

void TFrmSkinBase::NotifyShadowConstraints() {
    if (FSkinEnabled && FShadow != nullptr) {
        QMetaObject::invokeMethod(FShadow, &TFrmShadow::TakeConstraints, Qt::QueuedConnection);
    }
}

// The cast gives both branches a common type, since the shadow and the form are related only
// through QWidget.
QWidget* TFrmSkinBase::GetShadowOrSelf() {
    return FShadow != nullptr ? static_cast<QWidget*>(FShadow) : this;
}

// With Rebuild false, ApplySkin does not call DoSkinResize, so it is called here, after the
// buttons have their new places. The shadow is told directly, not queued, to keep up with the
// owner.
void TFrmSkinBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FSkinEnabled && FSkinBuilt) {
        ApplySkin(false, true);
        DoSkinResize();
    }
    if (FShadow != nullptr) {
        FShadow->OwnerGeometryChanged();
    }
}

void TFrmSkinBase::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (FShadow != nullptr) {
        FShadow->OwnerGeometryChanged();
    }
}

void TFrmSkinBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system; only a show made by the program is passed on
    // to the shadow.
    if (!event->spontaneous()) {
        DoShow();
    }
}

void TFrmSkinBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        DoHide();
    }
}

void TFrmSkinBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && FSkinEnabled && FOptions.FixedSize &&
        isMaximized()) {
        // A window that must keep its size is never maximised, whoever asks.
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
        // No layout for the rejected state: the queued showNormal brings another state change, and
        // that one lays out the skin.
        return;
    }
    if (event->type() == QEvent::WindowStateChange && FSkinEnabled && FSkinBuilt) {
        // Reaches CheckMaximizedBounds, which swaps the maximise and restore pictures.
        ApplySkin(false, true);
        if (FShadow != nullptr) {
            FShadow->OwnerGeometryChanged();
        }
    }
}

bool TFrmSkinBase::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const bool active = event->type() == QEvent::WindowActivate;
        // Set before ActiveChanged, so an override that recolours the caption already sees the new
        // state.
        FIsActive = active;
        ActiveChanged(active);
    }
    return QWidget::event(event);
}
