#pragma once
// TFrmScreenShare: the screen-share window, whose caption can be hidden (only-border mode) and
// shown again; its caption menu offers hiding it.

#include "uFrmWebView.h"

class QMenu;

class TFrmScreenShare : public TFrmWebView {
    Q_OBJECT
public:
    TFrmScreenShare(const WindowOptions& options, QWidget* owner);

    QMenu* PopupMenu() const { return FPopupMenu; }

private:
    QMenu* FPopupMenu;
};
