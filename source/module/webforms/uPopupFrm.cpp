/*
 * Sets the flags before the first show, so the window neither takes focus nor activates.
 */
#include "uPopupFrm.h"

TFrmPopup::TFrmPopup(const WindowOptions& options, QWidget* owner)
    : TFrmWebView(QStringLiteral("TFrmPopup"), options, owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    setAttribute(Qt::WA_ShowWithoutActivating);
}
