/*
 * Limits how often a file drag may open a window and picks the window it belongs to.
 */
#include "DragGuard.h"

#include "PopupKinds.h"

bool TDragGuard::TryBegin(Clock::time_point now) {
    // A refused drag does not restart the span: after a start at 0 ms, one at 1400 ms is refused
    // and one at 1500 ms passes.
    if (FStarted && now - *FStarted < Span) {
        return false;
    }
    FStarted = now;
    return true;
}

TDragTarget DragTargetOf(TBrowserRole role, int popupKind, bool carriesFiles) {
    if (!carriesFiles) {
        return TDragTarget::None;
    }
    switch (role) {
        case TBrowserRole::Main:
            return TDragTarget::MainWindow;
        case TBrowserRole::Popup:
            if (popupKind == popup_kind::ContextMenu || popupKind == popup_kind::MainBottom) {
                return TDragTarget::None;
            }
            return TDragTarget::WebViewWindow;
        case TBrowserRole::Other:
            break;
    }
    return TDragTarget::None;
}
