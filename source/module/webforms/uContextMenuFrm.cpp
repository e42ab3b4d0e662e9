/*
 * Shows a web view as a pop-up menu and decides when it ends. Mouse presses and loss of activation
 * are each turned into a set of facts, ContextMenuCheck gives a verdict on them, and Apply carries
 * it out. Closing also deletes the window, because the base constructor sets WA_DeleteOnClose.
 */
#include "uContextMenuFrm.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

const QColor MenuBackground(241, 244, 244);

}  // namespace

TFrmContextMenu::TFrmContextMenu(const WindowOptions& options, QWidget* owner)
    : TFrmWebView(QStringLiteral("TFrmContextMenu"), options, owner) {
    // A pop-up window: the window manager leaves it alone and every press, also one outside
    // it, comes here first.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

void TFrmContextMenu::DoAfterShowForm() {
    TFrmWebView::DoAfterShowForm();
    QPalette palette = PanelBase()->palette();
    palette.setColor(QPalette::Window, MenuBackground);
    PanelBase()->setPalette(palette);
    raise();
    activateWindow();
    // The page view gets the focus, so that keys reach the menu's content.
    if (QWidget* view = BrowserView()) {
        view->setFocus(Qt::PopupFocusReason);
    }
}

// A Qt pop-up can hold the input without being the active window, so either state counts.
bool TFrmContextMenu::HasInput() const {
    return QApplication::activePopupWidget() == this || isActiveWindow();
}

void TFrmContextMenu::mousePressEvent(QMouseEvent* event) {
    TContextMenuFacts facts;
    facts.Showing = isVisible();
    facts.Active = HasInput();
    facts.ButtonDown = true;
    // The event position is relative to this window, as rect() is; a press outside falls beyond
    // it.
    facts.PressInside = rect().contains(event->position().toPoint());
    event->accept();
    Apply(ContextMenuCheck(facts));
}

bool TFrmContextMenu::event(QEvent* event) {
    const bool handled = TFrmWebView::event(event);
    if (event->type() == QEvent::WindowDeactivate && Shown()) {
        // ButtonDown stays false, so this path can only keep or close the menu, not activate it.
        TContextMenuFacts facts;
        facts.Showing = isVisible();
        facts.Active = HasInput();
        Apply(ContextMenuCheck(facts));
    }
    return handled;
}

void TFrmContextMenu::Apply(TContextMenuVerdict verdict) {
    switch (verdict) {
        case TContextMenuVerdict::Keep:
            return;
        case TContextMenuVerdict::Activate:
            activateWindow();
            return;
        case TContextMenuVerdict::Close:
            close();
            return;
    }
}
